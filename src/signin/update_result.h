#pragma once
// What an update check asks of its caller: carry on, start the downloaded installer and end the
// program, or end the program without starting anything.

#include <string>
#include <variant>

namespace qm {

struct Continue {
    bool operator==(const Continue&) const = default;
};
struct New {
    std::string path;  // full path of the downloaded installer
    bool operator==(const New&) const = default;
};
struct Abort {
    bool operator==(const Abort&) const = default;
};

using UpdateResult = std::variant<Continue, New, Abort>;

}  // namespace qm
