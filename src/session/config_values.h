#pragma once
// Conversions of configuration texts (integers are read by parseInt): port numbers, colours, the installer's file name.

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/result.h"

namespace qm {

// 0xRRGGBB: bits 16-23 red, 8-15 green, 0-7 blue.
using Colour = std::uint32_t;

// An integer text (as parseInt of the XML-RPC texts reads it), its low 16 bits: "70000" gives 4464.
Result<std::uint16_t> readPort(std::string_view text);
// Leading '#' characters dropped, the rest read as hexadecimal: "#C0C0C0", "##c0c0c0 ". Digits are
// not expanded: "#FFF" is 0x000FFF.
Result<Colour> parseColour(std::string_view text);
// The part of a URL after its last '/': the whole text without one, "" when it ends with one.
std::string exeFileNameOf(std::string_view url);

}  // namespace qm
