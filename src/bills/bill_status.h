#pragma once
// Bill statuses: "new", "claimed", "cancelled" and "done". Any other text is kept as the server
// sent it and is coloured and announced as "new" (billColour and billTemplate of the settings).

#include <string_view>

namespace qm {

// A paid or cancelled bill: the bill view offers no payment confirmation for it. Exact,
// case-sensitive comparison; every other text is an open bill.
inline bool billIsClosed(std::string_view status) {
    return status == "done" || status == "cancelled";
}

}  // namespace qm
