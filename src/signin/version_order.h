#pragma once
// The order of version texts such as "0.2.1" and the decision an update check takes from the
// server's version file.

#include <compare>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "codec/result.h"

namespace qm {

// Compares two version texts part by part at each "."; a missing part counts as 0. A part is a
// decimal signed 32-bit integer with optional surrounding blanks; a part that is not one fails,
// but only when the walk reaches it (1.x against 2.0 is less).
Result<std::strong_ordering> compareVersions(std::string_view a, std::string_view b);

// The words of a version file: split at the bytes 9 to 13, 32 and 160.
std::vector<std::string> versionWords(std::string_view body);

struct NoUpdate {
    bool operator==(const NoUpdate&) const = default;
};
struct OptionalUpdate {
    std::string latest;
    bool operator==(const OptionalUpdate&) const = default;
};
struct CriticalUpdate {
    bool operator==(const CriticalUpdate&) const = default;
};
using UpdateOffer = std::variant<NoUpdate, OptionalUpdate, CriticalUpdate>;

// Reads the version file (latest version, then the lowest version still allowed) against the
// program's own version. The minimum is tested first. A file without exactly two words, or with a
// version the order cannot read, fails.
Result<UpdateOffer> decideUpdate(std::string_view body, std::string_view own);

}  // namespace qm
