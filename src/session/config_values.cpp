#include "session/config_values.h"

#include <algorithm>

namespace qm {
namespace {

// Reads an integer text left to right; every step either advances or reports a failure.
class IntegerReader {
public:
    explicit IntegerReader(std::string_view text) : s_(text) {}

    bool read(std::uint32_t& value) {
        skipSpace();
        int opened = 0;
        while (take('(')) {
            ++opened;
            skipSpace();
        }
        const bool negative = take('-');
        if (negative) skipSpace();
        if (!number(value)) return false;
        if (negative) value = 0u - value;
        skipSpace();
        for (; opened > 0; --opened) {
            if (!take(')')) return false;
            skipSpace();
        }
        return i_ == s_.size();
    }

private:
    // White space: codes 9 to 13, 32 and 160 (the latter as its UTF-8 bytes).
    void skipSpace() {
        for (;;) {
            if (i_ < s_.size() && (s_[i_] == ' ' || (s_[i_] >= '\t' && s_[i_] <= '\r'))) {
                ++i_;
            } else if (s_.substr(i_, 2) == "\xC2\xA0") {
                i_ += 2;
            } else {
                return;
            }
        }
    }

    bool take(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    static int digitValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 99;
    }

    // Digits of `base` (at least one), wrapping modulo 2^32.
    bool digits(unsigned base, std::uint32_t& value) {
        std::size_t start = i_;
        value = 0;
        while (i_ < s_.size() && static_cast<unsigned>(digitValue(s_[i_])) < base)
            value = value * base + static_cast<std::uint32_t>(digitValue(s_[i_++]));
        return i_ > start;
    }

    bool number(std::uint32_t& value) {
        if (s_.substr(i_, 2) == "0x" || s_.substr(i_, 2) == "0X" || s_.substr(i_, 2) == "0o" ||
            s_.substr(i_, 2) == "0O") {
            unsigned base = (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X') ? 16 : 8;
            i_ += 2;
            return digits(base, value);
        }
        if (!digits(10, value)) return false;
        if (!take('e') && !take('E')) return true;
        const bool negative = take('-');
        if (!negative) take('+');
        // Only the exponent's size matters: 10^e is 0 modulo 2^32 from e = 32 on.
        std::size_t start = i_;
        unsigned exponent = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            exponent = std::min(exponent * 10 + static_cast<unsigned>(s_[i_] - '0'), 32u);
            ++i_;
        }
        if (i_ == start || (negative && exponent != 0)) return false;
        for (unsigned k = 0; k < exponent; ++k) value *= 10;
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

Result<std::int32_t> readInteger(std::string_view text) {
    std::uint32_t value = 0;
    if (!IntegerReader(text).read(value)) return fail("not an integer: '" + std::string(text) + "'");
    return static_cast<std::int32_t>(value);
}

Result<std::uint16_t> readPort(std::string_view text) {
    auto value = readInteger(text);
    if (!value) return value.failure();
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value) & 0xFFFFu);
}

Result<Colour> parseColour(std::string_view text) {
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    auto value = readInteger("0x" + std::string(digits));
    if (!value) return fail("not a colour: '" + std::string(text) + "'");
    return static_cast<Colour>(*value) & 0xFFFFFFu;
}

std::string exeFileNameOf(std::string_view url) {
    auto slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace qm
