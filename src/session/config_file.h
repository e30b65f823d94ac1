#pragma once
// The configuration file: its textual form, reading it, and laying it over the defaults.
//
//   [Key "interface" (Sub [Key "blink-period" (Val "250")])]
//
// Words Key, Val and Sub; texts in double quotes with backslash escapes (or as a bracketed list of
// single-quoted characters); sections in brackets; any form may sit in balanced parentheses, and
// the node after a name must. The file is bytes, one character each; texts come out as UTF-8.

#include <string>
#include <string_view>

#include "codec/result.h"
#include "session/config_tree.h"

namespace qm {

// The whole text as one configuration, or where and why it does not parse.
Result<Config> parseConfig(std::string_view bytes);

// `over` laid over `base` entry by entry: an entry replaces the first of its name in place
// (sections of both merge recursively), or is appended when its name is new.
Config mergeConfig(const Config& base, const Config& over);

// The entries of the file at `path`: none when it cannot be opened (missing, a folder, not
// readable). A file that opens but cannot be read through, or does not parse (an empty one
// included), is a ConfigError.
Config readConfigFile(const std::string& path);

}  // namespace qm
