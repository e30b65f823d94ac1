/*
 * Converts between code points and UTF-8 bytes and shortens byte texts at a character boundary.
 * Encoding builds each sequence from its last byte backwards. Decoding goes through Utf8Decoder,
 * whose fields carry a partly read sequence from one feed call to the next, so chunks must be fed
 * in order with one finish at the end; decodeUTF8 is that pattern over a single chunk.
 */
#include "codec/utf8.h"

#include <bit>
#include <stdexcept>

namespace qm {

void appendUTF8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
        return;
    }
    // The six-byte form holds 31 bits, one in the lead and six in each of five continuations, so
    // no form exists from 2^31 up.
    if (code >= 0x80000000u) {
        throw std::range_error("Huge character with code " + std::to_string(code) +
                               " detected in string being converted to UTF8.");
    }
    char tail[6];
    int n = 0;
    // limit is what the remaining code must be under to fit in the lead; each extra continuation
    // adds a prefix bit and halves it. E.g. 0x20AC: tail AC, code 0x82 is not under 0x20, so
    // prefix E0 and limit 0x10; tail 82, code 2 fits, giving E2 82 AC.
    unsigned prefix = 0xC0, limit = 0x20;
    for (;;) {
        tail[n++] = char(0x80 | (code & 63));
        code >>= 6;
        if (code < limit) break;
        prefix |= limit;
        limit >>= 1;
    }
    out += char(prefix | code);
    while (n > 0) out += tail[--n];
}

std::string encodeUTF8(std::u32string_view text) {
    std::string out;
    // Each code takes at least one byte, so the input size is a lower bound.
    out.reserve(text.size());
    for (const char32_t c : text) appendUTF8(out, c);
    return out;
}

namespace {

// The smallest code a sequence with this many continuation bytes may carry.
char32_t smallestCode(int continuations) {
    // Below this the code would fit with one continuation fewer; e.g. 2 gives 0x800 and 3 gives
    // 0x10000.
    return continuations == 1 ? 0x80 : char32_t(1) << (5 * continuations + 1);
}

}  // namespace

std::optional<Failure> Utf8Decoder::feed(std::string_view bytes, std::u32string& out) {
    if (failed_) return failed_;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (pending_ == 0) {
            // The leading ones of a lead byte give the sequence length: 0 is ASCII, 1 is a stray
            // continuation, 2 to 6 start k-1 continuations.
            const int k = std::countl_one(b);
            switch (k) {
                case 0:
                    out += char32_t(b);
                    continue;
                case 1:
                    return failed_ = fail("UTF8 escape sequence starts 10xxxxxx");
                case 7:
                    return failed_ = fail("UTF8 escape sequence starts 11111110");
                case 8:
                    return failed_ = fail("UTF8 escape sequence starts 11111111");
                default:
                    length_ = pending_ = k - 1;
                    // The lead keeps its low 7-k bits; e.g. E2 (k=3) leaves 2, with two bytes to
                    // follow.
                    value_ = b & ((1u << (7 - k)) - 1);
                    continue;
            }
        }
        if ((b & 0xC0) != 0x80) {
            return failed_ = fail(
                       "UTF8 escape sequence contains continuing character not of form 10xxxxxx");
        }
        value_ = value_ << 6 | (b & 63);
        // A sequence split between feed calls waits in value_ and pending_ and completes on the
        // next call.
        if (--pending_ > 0) continue;
        if (value_ < smallestCode(length_)) {
            return failed_ = fail("UTF8 escape sequence contains character not optimally encoded");
        }
        // Texts hold codes up to 0x10FFFF; a longer sequence cannot become a character.
        if (value_ > 0x10FFFF) {
            return failed_ = fail("UTF8 escape sequence encodes a code above 0x10FFFF");
        }
        out += value_;
    }
    return std::nullopt;
}

std::optional<Failure> Utf8Decoder::finish() {
    if (failed_) return failed_;
    if (pending_ > 0) return failed_ = fail("UTF8 string ends in middle of escape sequence");
    return std::nullopt;
}

Result<std::u32string> decodeUTF8(std::string_view bytes) {
    Utf8Decoder decoder;
    std::u32string out;
    out.reserve(bytes.size());
    if (auto failure = decoder.feed(bytes, out)) return *failure;
    if (auto failure = decoder.finish()) return *failure;
    return out;
}

void cutText(std::string& text, std::size_t limit) {
    if (text.size() <= limit) return;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
}

}  // namespace qm
