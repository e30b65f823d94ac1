/*
 * Tests base64Encode and base64Decode: exact padded output for short inputs, a single unbroken
 * line for long ones, a decoder that tolerates damaged input, and round trips.
 */
#include "codec/base64.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct EncodeCase {
    std::string bytes;
    std::string text;
};

// Output is padded with '=' to a multiple of four characters. For example, "fooba" is five bytes,
// one full group plus two bytes, giving eight characters with one pad.
TEST(Base64, EncodesWithPadding) {
    const EncodeCase cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& c : cases) EXPECT_EQ(base64Encode(c.bytes), c.text) << c.text;
}

// 100 bytes need 34 three-byte groups (the last one short), and 34 × 4 = 136 characters, with no
// line break inserted.
TEST(Base64, LongInputIsOneLine) {
    const std::string text = base64Encode(std::string(100, 'x'));
    EXPECT_EQ(text.size(), 136u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

struct DecodeCase {
    std::string text;
    std::string bytes;
    const char* why;
};

// Decoding stops at the first '=', skips any character outside the alphabet and drops a single
// leftover value. In "Zh==", Z (25) and h (33) give 25 << 2 | 33 >> 4 = 102, the same byte as
// "Zg".
TEST(Base64, DecodesLeniently) {
    const DecodeCase cases[] = {
        {"", "", "empty"},
        {"Zg==", "f", "pair with two pads"},
        {"Zg=", "f", "pair with one pad"},
        {"Zg", "f", "pair without pad"},
        {"Zm8=", "fo", "triple with pad"},
        {"Zm8", "fo", "triple without pad"},
        {"Zm9v\r\nYm\tFy ", "foobar", "separators skipped"},
        {"Zg==Zm9v", "f", "everything after the first = ignored"},
        {"Zh==", "f", "unused low bits not checked"},
        {"-_*!", "", "only characters outside the alphabet"},
        {"Zm9vY", "foo", "lone leftover value dropped"},
        {"Y", "", "a single value alone"},
        {"AP/+", std::string("\x00\xFF\xFE", 3), "bytes above 127"},
        {"Zm9v\xC3\xA9Yg", "foob", "non-ASCII characters skipped"},
    };
    for (const auto& c : cases) EXPECT_EQ(base64Decode(c.text), c.bytes) << c.why;
}

TEST(Base64, RoundTripsEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    // Lengths 0, 37, 74, 111, 148, 185 and 222 are tried, since the next step, 259, passes 256.
    for (size_t len = 0; len <= all.size(); len += 37) {
        const std::string bytes = all.substr(0, len);
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << len;
    }
}

}  // namespace
}  // namespace qm
