/*
 * Converts between bytes and base64. Encoding packs each three bytes into a 24-bit number and
 * emits its four 6-bit groups as alphabet characters, padding a last partial group. Decoding maps
 * characters back through sextet and gathers four 6-bit values into three bytes. It then flushes a
 * leftover of three or two values as two or one bytes.
 */
#include "codec/base64.h"

namespace qm {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for "=", -2 for any other character.
int sextet(unsigned char c) {
    // A–Z map to 0–25, a–z to 26–51 and 0–9 to 52–61, matching the positions in alphabet.
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return -1;
    return -2;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // This reserves four characters per started group of three: four bytes need 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The unsigned char casts keep bytes of 0x80 and above from sign-extending into the higher
        // bits.
        const unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                           unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
        out += alphabet[n & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 0) return out;
    // Trace of one leftover byte 0x4D: n is 0x4D0000, which emits 'T' (19) and 'Q' (16) followed
    // by "==", giving "TQ==".
    unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    if (rest == 2) {
        out += alphabet[n >> 6 & 63];
        out += '=';
    } else {
        out += "==";
    }
    return out;
}

std::string base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned n = 0;
    int count = 0;
    for (const char ch : text) {
        const int v = sextet(static_cast<unsigned char>(ch));
        // The first '=' ends decoding, and anything after it is ignored.
        if (v == -1) break;
        // Line breaks, spaces and other foreign characters are skipped without breaking a group.
        if (v == -2) continue;
        n = n << 6 | unsigned(v);
        if (++count == 4) {
            out += char(n >> 16 & 255);
            out += char(n >> 8 & 255);
            out += char(n & 255);
            n = 0;
            count = 0;
        }
    }
    // Three values hold 18 bits; shifting by 6 aligns them to 24 bits, giving two bytes. For "TQ",
    // n = 19<<6|16, and the shift by 12 gives 0x4D0000, which is one byte 0x4D.
    if (count == 3) {
        n <<= 6;
        out += char(n >> 16 & 255);
        out += char(n >> 8 & 255);
    } else if (count == 2) {
        n <<= 12;
        out += char(n >> 16 & 255);
    }
    return out;
}

}  // namespace qm
