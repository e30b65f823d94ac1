/*
 * Makes chat text safe for an HTML view, wraps web addresses in links and checks a clicked link's
 * target. Every function walks its text one character at a time with `charAt`, so a multi-byte
 * UTF-8 sequence is never split and malformed bytes are copied through one by one. `linkify`
 * expects a line that `escapeHtml` has already escaped, which is why it also stops at escaped
 * quotes and angle brackets. `linkAddress` accepts only targets that `linkify` could have made.
 */
#include "rooms/chat_line.h"

#include <array>

namespace qm {
namespace {

struct Char {
    char32_t code;
    std::size_t size;  // bytes of its UTF-8 sequence
};

// The character at byte `i`. A byte that starts no well-formed sequence counts as one character
// of its own, U+FFFD, so malformed input is copied through unchanged, is never read past its end,
// and a stray byte 0xA0 is not taken for a no-break space.
Char charAt(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    // Example: the lead 0xC3 gives 2. A continuation byte 0x80–0xBF gives 0, so on its own it
    // becomes one replacement character.
    std::size_t size = lead < 0x80                   ? 1
                       : lead >= 0xF0 && lead < 0xF8 ? 4
                       : lead >= 0xE0                ? 3
                       : lead >= 0xC0                ? 2
                                                     : 0;
    if (size == 1) return {lead, 1};
    // A sequence cut off by the end of the text also counts as a single byte, so each following
    // byte is looked at on its own.
    if (size == 0 || i + size > s.size()) return {U'\uFFFD', 1};
    // The mask keeps only the lead's payload bits. For "à" (C3 A0) it is 0x7F >> 2 = 0x1F, so 0x03
    // << 6 | 0x20 = U+00E0.
    char32_t code = lead & (0x7F >> size);
    for (std::size_t k = 1; k < size; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {U'\uFFFD', 1};
        code = code << 6 | (b & 0x3F);
    }
    return {code, size};
}

bool startsWith(std::string_view s, std::size_t i, std::string_view prefix) {
    // `substr` clamps at the end of `s`, so a prefix that would run past the end compares short
    // and fails.
    return s.substr(i, prefix.size()) == prefix;
}

bool isStopChar(char32_t c) {
    switch (c) {
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case U' ':
        case U'\u00A0':
        case U'<':
        case U'>':
        case U'"':
            return true;
        default:
            return false;
    }
}

constexpr std::array<std::string_view, 3> kSchemes{"https://", "http://", "www."};
// The escaped forms of stop characters: an address typed between quotes or angle brackets ends
// before the escaped closing mark.
constexpr std::array<std::string_view, 3> kStopEntities{"&quot;", "&lt;", "&gt;"};

bool startsAddress(std::string_view s, std::size_t i) {
    for (std::string_view scheme : kSchemes)
        if (startsWith(s, i, scheme)) return true;
    return false;
}

// The escaped form of a stop mark ends the run as well, because by now the line holds "&quot;"
// where a quote was typed.
bool endsRun(std::string_view s, std::size_t i) {
    if (isStopChar(charAt(s, i).code)) return true;
    for (std::string_view entity : kStopEntities)
        if (startsWith(s, i, entity)) return true;
    return false;
}

}  // namespace

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Char c = charAt(text, i);
        switch (c.code) {
            case U'&':
                out += "&amp;";
                break;
            case U'<':
                out += "&lt;";
                break;
            case U'>':
                out += "&gt;";
                break;
            case U'"':
                out += "&quot;";
                break;
            case U'\n':
                out += "<br>";
                break;
            default:
                // Every other character, a replacement character included, is copied as its
                // original bytes.
                out += text.substr(i, c.size);
        }
        i += c.size;
    }
    return out;
}

std::string linkify(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        if (startsAddress(line, i)) {
            std::size_t end = i;
            while (end < line.size() && !endsRun(line, end)) end += charAt(line, end).size;
            const std::string_view run = line.substr(i, end - i);
            out.append("<a href=\"").append(run).append("\">").append(run).append("</a>");
            // Scanning goes on at the stop character itself, so the next branch copies it.
            i = end;
            continue;
        }
        const std::size_t size = charAt(line, i).size;
        out += line.substr(i, size);
        i += size;
    }
    return out;
}

std::optional<std::string> linkAddress(std::string_view href) {
    // A stop character anywhere in the target rejects it, since no run made by `linkify` can hold
    // one.
    for (std::size_t i = 0; i < href.size(); i += charAt(href, i).size)
        if (isStopChar(charAt(href, i).code)) return std::nullopt;
    if (startsWith(href, 0, "www.")) return "http://" + std::string(href);
    if (startsWith(href, 0, "https://") || startsWith(href, 0, "http://")) return std::string(href);
    return std::nullopt;
}

}  // namespace qm
