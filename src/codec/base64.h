#pragma once
// Base64 (the standard alphabet with "=" padding) between byte texts and their one-line encoding.

#include <string>
#include <string_view>

namespace qm {

// One line, no breaks; four characters for every started group of three bytes.
std::string base64Encode(std::string_view bytes);

// Lenient: characters outside the alphabet are skipped, everything from the first "=" on is
// ignored, padding is optional and unused low bits are not checked. A lone leftover character
// (one past a whole group of four) carries no whole byte and is dropped. Never fails.
std::string base64Decode(std::string_view text);

}  // namespace qm
