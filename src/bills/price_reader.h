#pragma once
// Reads the price the seller typed into the new-bill dialog.
//
// Accepted, with white space (isBillSpace) allowed before, after and between the parts:
//   - decimal digits, optionally a fraction ("." and digits), optionally an exponent ("e" or "E",
//     an optional sign, digits): 12, 017, 12.5, 1e3, 1.5E-2, 2e+1;
//   - "0x"/"0X" and hexadecimal digits, "0o"/"0O" and octal digits, read as whole numbers:
//     0x10 is 16, 0o17 is 15;
//   - a minus sign standing as a part of its own (followed by white space, a digit or "(")
//     negates what follows: "- 5" is -5, "- -5" is 5, while "--5" and "-+5" are refused;
//   - any number of matching pairs of parentheses around the number and its signs: "( (12.5) )",
//     "-(5)".
// Nothing else: no "+" before the number, no ".5" or "5.", no comma, no words (NaN, Infinity),
// no second number, no other character.
//
// The grammar is checked on characters first; only then is the number converted, whole numbers
// as integers and the others with std::from_chars, so the locale plays no part. Signs and
// parentheses are counted in one pass: the time is linear in the text's length, however it nests.

#include <optional>
#include <string_view>

namespace qm {

// The double nearest to the number the UTF-8 text spells. Nothing when the text is not of the
// form above, and nothing for a number beyond the range of a double (too large, or too small to
// be told from zero) or a whole number beyond 64 bits: all of these lie far outside any price.
std::optional<double> readPrice(std::string_view text);

}  // namespace qm
