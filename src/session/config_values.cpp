/*
 * Turns setting texts into ports, colours and the installer's file name, failing only where
 * parseInt does, with colours giving their own message.
 */
#include "session/config_values.h"

#include "codec/xmlrpc_text.h"

namespace qm {

Result<std::uint16_t> readPort(std::string_view text) {
    auto value = parseInt(text);
    if (!value) return value.failure();
    // Going through uint32 keeps the low 16 bits for a negative value too.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value) & 0xFFFFu);
}

Result<Colour> parseColour(std::string_view text) {
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    auto value = parseInt("0x" + std::string(digits));
    if (!value) return fail("not a colour: '" + std::string(text) + "'");
    return static_cast<Colour>(*value) & 0xFFFFFFu;
}

std::string exeFileNameOf(std::string_view url) {
    auto slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace qm
