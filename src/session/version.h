#pragma once

namespace qm {

// The program's own version: shown in the about box, sent at sign-in, compared by the update check.
inline constexpr char version[] = "0.2.1";

}  // namespace qm
