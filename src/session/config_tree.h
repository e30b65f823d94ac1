#pragma once
// The configuration tree: an ordered list of named entries, each a text value or a section of
// further entries. Every value is a text; it is converted where it is read.

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qm {

struct Key;

struct Val {
    std::string text;
    bool operator==(const Val&) const = default;
};
struct Sub {
    std::vector<Key> keys;
    bool operator==(const Sub&) const = default;
};
using ConfigNode = std::variant<Val, Sub>;

struct Key {
    std::string name;
    ConfigNode node;
    bool operator==(const Key&) const = default;
};

using Config = std::vector<Key>;

// An unrecoverable failure: at start-up the program shows its text and ends; on the session
// thread it ends the session as a lost connection.
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A configuration look-up, conversion or file that cannot be used.
class ConfigError : public FatalError {
public:
    using FatalError::FatalError;
};

// The entries of the first section named `name` (values of that name are skipped), or
// ConfigError.
const Config& getSub(const Config& config, const std::string& name);
// The text of the first value named `name` (sections of that name are skipped), or ConfigError.
const std::string& getVal(const Config& section, const std::string& name);

// The built-in defaults: every key the program reads, in four sections.
const Config& defaultConfig();

}  // namespace qm
