/*
 * Turns the typed price into a double in two stages. The UTF-8 text is first decoded to code
 * points. PriceText then walks them once with a cursor: it takes leading minus signs and opening
 * parentheses, then one number, then closing parentheses. It refuses the text unless the cursor
 * ends at the text's end with as many closings as openings. Only the accepted number's characters
 * reach std::from_chars: whole ones go through a 64-bit integer, the rest through the
 * floating-point parser.
 */
#include "bills/price_reader.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "bills/bill_text.h"
#include "codec/utf8.h"

namespace qm {
namespace {

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool isOctal(char32_t c) {
    return c >= U'0' && c <= U'7';
}
bool isHex(char32_t c) {
    return isDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// The characters of a number, all ASCII once the grammar has accepted them.
std::string ascii(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) out.push_back(static_cast<char>(c));
    return out;
}

// The integer parse must use up every character. A value above 64 bits reports an error and gives
// nothing, so "18446744073709551616" is refused. The cast to double rounds values above 2^53.
std::optional<double> wholeNumber(std::u32string_view digits, int base) {
    const std::string text = ascii(digits);
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<double>(value);
}

// The general format takes both fraction and exponent. A value too large or too small for a double
// reports result_out_of_range, so "1e400" is refused.
std::optional<double> decimalNumber(std::u32string_view chars) {
    const std::string text = ascii(chars);
    double value = 0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

class PriceText {
  public:
    explicit PriceText(std::u32string_view s) : s_(s) {}

    // Trace of "- (5)": the '-' is followed by a space, so negative becomes true; the '(' makes
    // opened 1; the number is 5; the ')' makes closed 1; the cursor is at the end, so the result
    // is -5.
    std::optional<double> read() {
        skipSpace();
        bool negative = false;
        std::size_t opened = 0;
        for (;;) {
            if (peek() == U'-') {
                const char32_t next = peek(1);
                // A minus must stand apart from the next sign: in "--5" the first '-' sees '-'
                // next, and "-" at the end sees 0, so both are refused.
                if (!(isBillSpace(next) || isDigit(next) || next == U'(')) return std::nullopt;
                negative = !negative;
            } else if (peek() == U'(') {
                ++opened;
            } else {
                break;
            }
            ++at_;
            skipSpace();
        }
        std::optional<double> value = number();
        if (!value) return std::nullopt;
        skipSpace();
        std::size_t closed = 0;
        while (peek() == U')') {
            ++closed;
            ++at_;
            skipSpace();
        }
        // Only the counts are compared, so "(5" and "5)" are refused, while "(-5)" and "-(5)" pass
        // alike.
        if (at_ != s_.size() || closed != opened) return std::nullopt;
        return negative ? -*value : *value;
    }

  private:
    // The character `ahead` places on, or 0 past the end (a 0 inside the text is refused too).
    char32_t peek(std::size_t ahead = 0) const {
        // Returning 0 here works as a stop, because none of isDigit, isBillSpace or the sign and
        // parenthesis tests accept it.
        return at_ + ahead < s_.size() ? s_[at_ + ahead] : U'\0';
    }
    void skipSpace() {
        while (at_ < s_.size() && isBillSpace(s_[at_])) ++at_;
    }
    template <class Pred>
    std::size_t skipWhile(Pred pred) {
        const std::size_t from = at_;
        while (at_ < s_.size() && pred(s_[at_])) ++at_;
        return at_ - from;
    }

    std::optional<double> number() {
        // The number must start with a digit, which is how ".5" is refused. "5." is refused
        // further on, because a '.' needs at least one digit after it.
        if (!isDigit(peek())) return std::nullopt;
        // In "0x" with no hex digits after it, prefixed finds none and refuses. In "0x1g", "1" is
        // read and read() then stops at the 'g'.
        if (peek() == U'0' && (peek(1) == U'x' || peek(1) == U'X')) return prefixed(16, isHex);
        if (peek() == U'0' && (peek(1) == U'o' || peek(1) == U'O')) return prefixed(8, isOctal);
        const std::size_t from = at_;
        skipWhile(isDigit);
        // whole stays true only without a fraction or exponent, so "017" is parsed in base 10 as
        // 17, not as octal.
        bool whole = true;
        if (peek() == U'.') {
            ++at_;
            if (skipWhile(isDigit) == 0) return std::nullopt;
            whole = false;
        }
        if (peek() == U'e' || peek() == U'E') {
            ++at_;
            if (peek() == U'+' || peek() == U'-') ++at_;
            if (skipWhile(isDigit) == 0) return std::nullopt;
            whole = false;
        }
        const std::u32string_view chars = s_.substr(from, at_ - from);
        return whole ? wholeNumber(chars, 10) : decimalNumber(chars);
    }

    template <class Pred>
    std::optional<double> prefixed(int base, Pred isDigitOfBase) {
        // Steps over the two prefix characters that number() has already checked.
        at_ += 2;
        const std::size_t from = at_;
        if (skipWhile(isDigitOfBase) == 0) return std::nullopt;
        return wholeNumber(s_.substr(from, at_ - from), base);
    }

    std::u32string_view s_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<double> readPrice(std::string_view text) {
    // Text that is not valid UTF-8 fails here and gives nothing.
    Result<std::u32string> chars = decodeUTF8(text);
    if (!chars) return std::nullopt;
    return PriceText(*chars).read();
}

}  // namespace qm
