#include "bills/bill_text.h"

#include <charconv>
#include <cmath>

namespace qm {
namespace {

// The length of the white-space character that starts at `at`, or 0. In well-formed UTF-8 the
// pair C2 A0 is always the whole of U+00A0: C2 cannot be the continuation of another sequence.
std::size_t spaceAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == ' ' || (byte >= '\t' && byte <= '\r')) return 1;
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xA0)
        return 2;
    return 0;
}

// The length of the white-space character that ends just before `end`, or 0.
std::size_t spaceBefore(std::string_view text, std::size_t end) {
    if (end >= 1 && spaceAt(text, end - 1) == 1) return 1;
    if (end >= 2 && spaceAt(text, end - 2) == 2) return 2;
    return 0;
}

}  // namespace

bool isBillSpace(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == U'\u00A0';
}

std::string trimSpaces(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = spaceAt(text, begin);
        if (n == 0) break;
        begin += n;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t n = spaceBefore(text, end);
        if (n == 0 || n > end - begin) break;
        end -= n;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string printfDouble(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Grown until it holds the whole text: a large double has hundreds of integer digits.
    std::string out(32, '\0');
    for (;;) {
        auto [end, ec] = std::to_chars(out.data(), out.data() + out.size(), value,
                                       std::chars_format::fixed, decimals);
        if (ec == std::errc()) {
            out.resize(static_cast<std::size_t>(end - out.data()));
            return out;
        }
        out.resize(out.size() * 2);
    }
}

}  // namespace qm
