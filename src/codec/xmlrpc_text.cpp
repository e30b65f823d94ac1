/*
 * Reads and writes the text forms of XML-RPC scalars: integers, decimals, booleans and date-times.
 * readInteger accepts parentheses, a minus sign and decimal, hex, octal or exponent forms,
 * wrapping the magnitude modulo 2^32 into an int32. readDecimal hands the digits to
 * std::from_chars and decides overflow versus underflow itself. parseDateTime finds the fields by
 * code point and reads each one with readInteger. It then counts days and seconds and rebuilds the
 * result with utcDateTime, so out-of-range days, hours, minutes and seconds roll over. White space
 * means bytes 9 to 13, space, and the UTF-8 no-break space.
 */
#include "codec/xmlrpc_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace qm {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctal(char c) { return c >= '0' && c <= '7'; }
// Gives -1 for any byte that is not a hex digit, which callers test for.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Advances by the one or two bytes spaceAt reports, until it reports none.
std::size_t skipSpace(std::string_view s, std::size_t i) {
    while (std::size_t n = spaceAt(s, i)) i += n;
    return i;
}

// Returns '\0' past the end, so lookahead needs no bounds checks; a NUL byte inside s reads the
// same as the end.
char at(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

// Digits in a radix from s[i], accumulated modulo 2^32; returns the end position.
std::size_t accumulate(std::string_view s, std::size_t i, unsigned radix, std::uint32_t& m) {
    // Wraps silently: decimal "4294967297" accumulates to 1.
    for (; i < s.size(); ++i) {
        // Octal reuses the decimal digit test, and the radix check then stops at '8' or '9', so
        // "0o78" reads 7.
        int d = radix == 16 ? hexValue(s[i]) : (isDigit(s[i]) ? s[i] - '0' : -1);
        if (d < 0 || d >= static_cast<int>(radix)) break;
        m = m * radix + static_cast<std::uint32_t>(d);
    }
    return i;
}

// The magnitude of one number form at s[i], modulo 2^32; nullopt when the number is not an
// integer (a fraction or a negative exponent) or there is no number.
std::optional<Reading<std::uint32_t>> readMagnitude(std::string_view s, std::size_t i) {
    if (!isDigit(at(s, i))) return std::nullopt;
    std::uint32_t m = 0;
    char marker = at(s, i + 1);
    // Hex is taken only when a hex digit follows the marker. Plain "0x" therefore reads as decimal
    // 0 and leaves the "x" unread.
    if (s[i] == '0' && (marker == 'x' || marker == 'X') && hexValue(at(s, i + 2)) >= 0)
    {
        std::size_t end = accumulate(s, i + 2, 16, m);
        return Reading<std::uint32_t>{m, end};
    }
    if (s[i] == '0' && (marker == 'o' || marker == 'O') && isOctal(at(s, i + 2))) {
        std::size_t end = accumulate(s, i + 2, 8, m);
        return Reading<std::uint32_t>{m, end};
    }
    std::size_t end = accumulate(s, i, 10, m);
    // "5.5" is rejected as a fraction, while "5." reads 5 and leaves the '.' unread.
    if (at(s, end) == '.' && isDigit(at(s, end + 1))) return std::nullopt;
    char e = at(s, end);
    if (e != 'e' && e != 'E') return Reading<std::uint32_t>{m, end};
    std::size_t j = end + 1;
    bool negative = false;
    if (at(s, j) == '+' || at(s, j) == '-') negative = s[j++] == '-';
    // "3e" and "3e+" read 3 and leave the 'e' unread.
    if (!isDigit(at(s, j))) return Reading<std::uint32_t>{m, end};  // the "e" is left over
    // 10^k is 0 modulo 2^32 from k = 32 on, so the exponent saturates there.
    std::uint32_t exponent = 0;
    for (; isDigit(at(s, j)); ++j) {
        exponent = exponent * 10 + static_cast<std::uint32_t>(s[j] - '0');
        if (exponent > 32) exponent = 32;
    }
    // "1e-0" passes because its exponent is zero, but any negative exponent is rejected, even in
    // "10e-1".
    if (negative && exponent != 0) return std::nullopt;
    // "2e3" gives 2000; "1e40" saturates to 32 multiplications and gives 0.
    for (std::uint32_t k = 0; k < exponent; ++k) m *= 10;
    return Reading<std::uint32_t>{m, j};
}

// Byte offsets of the first n+1 code points of s (the last one may be s.size()); fewer when s
// holds fewer than n code points.
template <std::size_t N>
std::size_t codePointOffsets(std::string_view s, std::array<std::size_t, N>& offsets) {
    // A byte starts a code point unless it matches 10xxxxxx. The end offset is counted as a start
    // so that neighbouring offsets give each code point's length: "a" followed by the two-byte "é"
    // gives 0, 1, 3.
    std::size_t count = 0;
    for (std::size_t i = 0; i <= s.size() && count < N; ++i) {
        if (i == s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) offsets[count++] = i;
    }
    return count;
}

// Rounds toward negative infinity: floorDiv(-1, 7) is -1, where -1 / 7 is 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date; month 1-12, any day.
std::int64_t daysFromCivil(std::int64_t y, int m, std::int64_t d) {
    // Counts years from March, putting the leap day last. Traced for month 1, day 1 of 1970: y
    // 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    std::int64_t era = floorDiv(y, 400);
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (m + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil, with floor division: seconds 86399 give 23:59:59 on day 0, and -1
// gives 23:59:59 on the day before.
DateTime utcDateTime(std::int64_t seconds) {
    std::int64_t days = floorDiv(seconds, 86400);
    std::int64_t sod = seconds - days * 86400;
    std::int64_t z = days + 719468;
    std::int64_t era = floorDiv(z, 146097);
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    DateTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = yoe + era * 400 + (t.month <= 2);
    t.hour = static_cast<int>(sod / 3600);
    t.minute = static_cast<int>(sod / 60 % 60);
    t.second = static_cast<int>(sod % 60);
    // (days + 4) modulo 7, floored, so the result is always 0 to 6; day 0 gives 4.
    t.weekday = static_cast<int>(floorDiv(days + 4, 7) * -7 + days + 4);
    // Zero-based: the first day of a year gives 0.
    t.yearDay = static_cast<int>(days - daysFromCivil(t.year, 1, 1));
    return t;
}

void twoDigits(std::string& out, std::int64_t v) {
    // Keeps the last two digits and folds negatives into 0 to 99: 123 gives "23" and -5 gives
    // "95".
    v = ((v % 100) + 100) % 100;
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

}  // namespace

// Length of the space at i: 1 for tab, LF, VT, FF, CR or space, 2 for the bytes C2 A0, and 0
// otherwise or at the end.
std::size_t spaceAt(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c >= 9 && c <= 13) || c == 32) return 1;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) return 2;
    return 0;
}

bool isAllSpace(std::string_view s) { return skipSpace(s, 0) == s.size(); }

std::string intText(std::int32_t n) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

// Negative values print as "-" plus the positive form, so negative zero gives "-0.0" and negative
// infinity gives "-Infinity".
std::string doubleText(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::signbit(d)) return "-" + doubleText(-d);
    if (std::isinf(d)) return "Infinity";
    if (d == 0) return "0.0";
    // Shortest round-trip digits d1.d2...dn e E, i.e. 0.d1...dn times 10^(E+1).
    char buf[64];
    // Without a precision, scientific to_chars gives the shortest digits that round-trip. 1234.5
    // gives "1.2345e+03", so digits "12345", e 4 and "1234.5"; 0.001 gives e -2 and "0.001"; 1e20
    // gives "1", twenty zeros and ".0".
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    std::size_t epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (c != '.') digits += c;
    int exp10 = 0;
    std::string_view es = sci.substr(epos + 1);
    if (es.front() == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp10);
    long e = exp10 + 1;
    std::string out;
    if (e <= 0) {
        out = "0.";
        out.append(static_cast<std::size_t>(-e), '0');
        out += digits;
    } else {
        auto whole = static_cast<std::size_t>(e);
        if (digits.size() <= whole) {
            out = digits;
            out.append(whole - digits.size(), '0');
            out += ".0";
        } else {
            out = digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return out;
}

// The year is printed in full with no padding, and the date fields have no separators. The
// parser's fixed 'T' position therefore fits only four-digit years.
std::string dateTimeText(const DateTime& t) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, t.year);
    std::string out(buf, r.ptr);
    twoDigits(out, t.month);
    twoDigits(out, t.day);
    out += 'T';
    twoDigits(out, t.hour);
    out += ':';
    twoDigits(out, t.minute);
    out += ':';
    twoDigits(out, t.second);
    return out;
}

// "( -0x1F )" gives -31. A minus sign is allowed only inside the parentheses, so "-(5)" fails. The
// returned position follows the last byte consumed, and what comes after it is left to the caller.
std::optional<Reading<std::int32_t>> readInteger(std::string_view s) {
    std::size_t i = skipSpace(s, 0);
    std::size_t parens = 0;
    while (at(s, i) == '(') {
        ++parens;
        i = skipSpace(s, i + 1);
    }
    bool negative = at(s, i) == '-';
    if (negative) i = skipSpace(s, i + 1);
    auto magnitude = readMagnitude(s, i);
    if (!magnitude) return std::nullopt;
    i = magnitude->used;
    for (; parens > 0; --parens) {
        i = skipSpace(s, i);
        if (at(s, i) != ')') return std::nullopt;
        ++i;
    }
    // Negation wraps modulo 2^32 before the cast: "4294967295" gives -1, and both "2147483648" and
    // "-2147483648" give the int32 minimum.
    std::uint32_t m = negative ? 0u - magnitude->value : magnitude->value;
    return Reading<std::int32_t>{static_cast<std::int32_t>(m), i};
}

// "-NaN" reads as NaN without the sign, and there is no leading '+'. The text handed to from_chars
// starts at the sign.
std::optional<Reading<double>> readDecimal(std::string_view s) {
    std::size_t i = skipSpace(s, 0);
    std::size_t start = i;
    bool negative = at(s, i) == '-';
    if (negative) ++i;
    double sign = negative ? -1.0 : 1.0;
    std::string_view rest = s.substr(i);
    if (rest.starts_with("NaN")) return Reading<double>{std::numeric_limits<double>::quiet_NaN(), i + 3};
    if (rest.starts_with("Infinity"))
        return Reading<double>{sign * std::numeric_limits<double>::infinity(), i + 8};
    if (!isDigit(at(s, i))) return std::nullopt;
    // Where the first significant digit stands relative to the point, to tell an overflow from
    // an underflow when the number is out of range.
    long long magnitude = 0;
    // Counts integer digits from the first nonzero one, and leading zeros after the point count as
    // negative. "0.001e400" gives -2 + 400 = 398, so infinity; "123e-400" gives 3 - 400, so zero.
    bool significant = false;
    for (; isDigit(at(s, i)); ++i) {
        significant = significant || s[i] != '0';
        if (significant) ++magnitude;
    }
    if (at(s, i) == '.' && isDigit(at(s, i + 1))) {
        for (++i; isDigit(at(s, i)); ++i) {
            if (!significant && s[i] == '0') --magnitude;
            significant = significant || s[i] != '0';
        }
    }
    if (at(s, i) == 'e' || at(s, i) == 'E') {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (at(s, j) == '+' || at(s, j) == '-') expNegative = s[j++] == '-';
        if (isDigit(at(s, j))) {
            long long exponent = 0;
            // Capping at 2^40 keeps the running exponent from overflowing on very long digit runs.
            for (; isDigit(at(s, j)); ++j) exponent = std::min(exponent * 10 + (s[j] - '0'), 1LL << 40);
            magnitude += expNegative ? -exponent : exponent;
            i = j;
        }
    }
    double value = 0;
    // Out of range becomes signed infinity or signed zero by the sign of magnitude; any other
    // error, or digits left unread by from_chars, fails.
    auto r = std::from_chars(s.data() + start, s.data() + i, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        value = sign * (magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0);
    else if (r.ec != std::errc() || r.ptr != s.data() + i)
        return std::nullopt;
    return Reading<double>{value, i};
}

// Compares the whole text, so surrounding space is not accepted.
std::optional<Reading<bool>> readBool(std::string_view s) {
    if (s == "0" || s == "false") return Reading<bool>{false, s.size()};
    if (s == "1" || s == "true") return Reading<bool>{true, s.size()};
    return std::nullopt;
}

Result<std::int32_t> parseInt(std::string_view s) {
    return readOrFail<std::int32_t>(readInteger, "Error parsing integer", s);
}

Result<double> parseDouble(std::string_view s) {
    return readOrFail<double>(readDecimal, "Error parsing double", s);
}

// After leading space, expects the 17 code points YYYYMMDDTHH:MM:SS, with 'T' 9th, ':' 12th and
// 15th, followed only by space. cp holds the starts of the first 17 code points plus the next
// offset, so a count below 18 means the text is too short.
Result<DateTime> parseDateTime(std::string_view s) {
    std::string_view t = s.substr(skipSpace(s, 0));
    std::array<std::size_t, 18> cp{};
    std::size_t count = codePointOffsets(t, cp);
    auto is = [&](std::size_t position, char c) {  // position counted from 1
        // Requires that code point to be the single byte c.
        return cp[position] - cp[position - 1] == 1 && t[cp[position - 1]] == c;
    };
    if (count < 18 || !is(9, 'T') || !is(12, ':') || !is(15, ':') || !isAllSpace(t.substr(cp[17])))
        return fail("Error parsing dateTime '" + std::string(t) + "'");
    auto field = [&](std::size_t from, std::size_t to) { return t.substr(cp[from - 1], cp[to] - cp[from - 1]); };
    auto year = readOrFail<std::int32_t>(readInteger, "Error parsing year", field(1, 4));
    if (!year) return year.failure();
    auto month = readOrFail<std::int32_t>(readInteger, "Error parsing month", field(5, 6));
    if (!month) return month.failure();
    // Only the month is range-checked, because daysFromCivil relies on it. Day, hour, minute and
    // second roll over through the seconds count, so hour 24 becomes 00 of the next day and day 0
    // the last day of the month before.
    if (*month < 1 || *month > 12) return fail("Bad month number: " + intText(*month));
    auto day = readOrFail<std::int32_t>(readInteger, "Error parsing day", field(7, 8));
    if (!day) return day.failure();
    auto hour = readOrFail<std::int32_t>(readInteger, "Error parsing hour", field(10, 11));
    if (!hour) return hour.failure();
    auto minute = readOrFail<std::int32_t>(readInteger, "Error parsing minute", field(13, 14));
    if (!minute) return minute.failure();
    auto second = readOrFail<std::int32_t>(readInteger, "Error parsing second", field(16, 17));
    if (!second) return second.failure();
    std::int64_t days = daysFromCivil(*year, *month, 1) + (std::int64_t{*day} - 1);
    return utcDateTime(days * 86400 + std::int64_t{*hour} * 3600 + std::int64_t{*minute} * 60 + *second);
}

}  // namespace qm
