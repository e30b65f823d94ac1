#pragma once
// The number and date-time texts of XML-RPC values, written and read without the C locale.
// White space, wherever a reader allows it, is one of the characters 9-13, 32 and U+00A0.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/result.h"
#include "codec/xmlrpc.h"

namespace qm {

// Writing.
std::string intText(std::int32_t n);       // "-7", "0", "-2147483648"
std::string doubleText(double d);          // "0.0", "100.0", "0.00000015", "NaN", "-Infinity"
std::string dateTimeText(const DateTime& t);  // "20060616T09:05:03", the first six fields only

// One reading of a value at the start of a text: the value and how many bytes it took.
template <class T>
struct Reading {
    T value;
    std::size_t used;
};

// Byte length of the white-space character at s[i], or 0 when there is none.
std::size_t spaceAt(std::string_view s, std::size_t i);
bool isAllSpace(std::string_view s);

// Accepts a reading only when nothing but white space follows it; otherwise fails with
// "<message>: '<text>'".
template <class T, class Reader>
Result<T> readOrFail(Reader reader, std::string_view message, std::string_view text) {
    std::optional<Reading<T>> r = reader(text);
    if (r && isAllSpace(text.substr(r->used))) return std::move(r->value);
    return fail(std::string(message) + ": '" + std::string(text) + "'");
}

// The integer reader: white space, parentheses, a minus sign, decimal digits with an optional
// non-negative exponent, 0x hexadecimal or 0o octal; the magnitude is taken modulo 2^32.
std::optional<Reading<std::int32_t>> readInteger(std::string_view s);
// The decimal number reader: optional white space and minus, digits with an optional fraction and
// exponent, or "NaN" / "Infinity". A plus sign, "2.", ".5" and "2,5" are refused.
std::optional<Reading<double>> readDecimal(std::string_view s);
// Exactly "0", "1", "false" or "true".
std::optional<Reading<bool>> readBool(std::string_view s);

// Failure: "Error parsing integer: '<s>'".
Result<std::int32_t> parseInt(std::string_view s);
// Failure: "Error parsing double: '<s>'".
Result<double> parseDouble(std::string_view s);
// The %Y%m%dT%H:%M:%S text, read as UTC and normalised (out-of-range fields carry over).
// Failures: "Error parsing dateTime '<s without leading white space>'", "Error parsing year: '..'"
// (and month, day, hour, minute, second), "Bad month number: <n>".
Result<DateTime> parseDateTime(std::string_view s);

}  // namespace qm
