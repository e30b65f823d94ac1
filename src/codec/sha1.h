#pragma once
#include <string>

namespace qm {

// SHA-1 (FIPS 180-1) of the text's UTF-8 bytes, as 40 lowercase hexadecimal digits.
std::string sha1(const std::string& text);

}  // namespace qm
