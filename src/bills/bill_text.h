#pragma once
// The text helpers of the bill dialogs and the bills list: trimming what the seller typed and
// writing prices.

#include <string>
#include <string_view>

namespace qm {

// White space of the bill texts: tab, line feed, vertical tab, form feed, carriage return,
// space and no-break space (U+00A0).
bool isBillSpace(char32_t c);

// The UTF-8 text without white space at its start and its end; white space inside stays. Works
// on characters: U+00A0 is white space, while the byte 0xA0 inside another character's sequence
// (as in "à") is not.
std::string trimSpaces(std::string_view text);

// The value as printf's "%.Nf" writes it with N = `decimals`, with "." whatever the locale:
// 12.5 gives "12.50", -0.004 "-0.00", 1e308 all of its 309 digits. NaN gives "nan", the
// infinities "inf" and "-inf".
std::string printfDouble(double value, int decimals = 2);

}  // namespace qm
