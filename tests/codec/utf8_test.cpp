/*
 * Checks encodeUTF8 and decodeUTF8 on boundary code points, the encoder's longer forms above
 * 0x10FFFF up to 31 bits, and the exact failure text for each kind of malformed input. The
 * incremental Utf8Decoder is tested too: it appends each character once its last byte arrives,
 * reports truncation only at finish, and keeps returning its first failure.
 */
#include "codec/utf8.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm {
namespace {

struct CodeCase {
    char32_t code;
    std::string bytes;
};

// The 0x00 row is built with an explicit length, since a literal "\0" would give an empty string.
// The 0xD800 row shows that a surrogate code is encoded and decoded without being refused.
const CodeCase codeCases[] = {
    {0x00, std::string(1, '\0')},
    {0x7F, "\x7F"},
    {0x80, "\xC2\x80"},
    {0x7FF, "\xDF\xBF"},
    {0x800, "\xE0\xA0\x80"},
    {0xFFFF, "\xEF\xBF\xBF"},
    {0xD800, "\xED\xA0\x80"},
    {0x10000, "\xF0\x90\x80\x80"},
    {0x10FFFF, "\xF4\x8F\xBF\xBF"},
};

TEST(Utf8, EncodesAndDecodesBoundaryCodes) {
    for (const auto& c : codeCases) {
        EXPECT_EQ(encodeUTF8(std::u32string(1, c.code)), c.bytes) << std::hex << unsigned(c.code);
        const auto decoded = decodeUTF8(c.bytes);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, std::u32string(1, c.code)) << std::hex << unsigned(c.code);
    }
}

// The encoder continues the same pattern to five and six bytes, up to 0x7FFFFFFF. 0x80000000 needs
// 32 bits, so it throws std::range_error. The decoder refuses these longer forms, as the table
// below shows.
TEST(Utf8, EncodesLongSequencesUpTo31Bits) {
    EXPECT_EQ(encodeUTF8(std::u32string(1, char32_t(0x1FFFFF))), "\xF7\xBF\xBF\xBF");
    EXPECT_EQ(encodeUTF8(std::u32string(1, char32_t(0x3FFFFFF))), "\xFB\xBF\xBF\xBF\xBF");
    EXPECT_EQ(encodeUTF8(std::u32string(1, char32_t(0x7FFFFFFF))), "\xFD\xBF\xBF\xBF\xBF\xBF");
    EXPECT_THROW(encodeUTF8(std::u32string(1, char32_t(0x80000000))), std::range_error);
}

TEST(Utf8, EmptyAndMixedTextRoundTrip) {
    EXPECT_EQ(encodeUTF8(U""), "");
    EXPECT_EQ(*decodeUTF8(""), U"");
    const std::u32string text = U"a\u00E9\u20AC\U0001F600z";
    EXPECT_EQ(*decodeUTF8(encodeUTF8(text)), text);
}

struct BadCase {
    std::string bytes;
    std::string failure;
};

// Each kind of fault has a fixed message, and the overlong check covers every length from two to
// five bytes. A well-formed five- or six-byte form decodes to a value above 0x10FFFF and is
// refused with its own text.
TEST(Utf8, RefusesMalformedInputWithItsText) {
    const std::string overlong = "UTF8 escape sequence contains character not optimally encoded";
    const std::string continuing =
        "UTF8 escape sequence contains continuing character not of form 10xxxxxx";
    const std::string truncated = "UTF8 string ends in middle of escape sequence";
    const BadCase cases[] = {
        {"\xC0\x80", overlong},
        {"\xC1\xBF", overlong},
        {"\xE0\x80\x80", overlong},
        {"\xE0\x9F\xBF", overlong},
        {"\xF0\x8F\xBF\xBF", overlong},
        {"\xF8\x87\xBF\xBF\xBF", overlong},
        {"\x80", "UTF8 escape sequence starts 10xxxxxx"},
        {"\xFE", "UTF8 escape sequence starts 11111110"},
        {"\xFF", "UTF8 escape sequence starts 11111111"},
        {"\xE2\x82", truncated},
        {"\x41\xC3", truncated},
        {"\xC3\x41", continuing},
        {"\xC3\xC3", continuing},
        // The continuation check comes before the end-of-input check.
        {"\xE2\x41", continuing},
        // Well-formed sequences beyond the largest code a text holds.
        {"\xF4\x90\x80\x80", "UTF8 escape sequence encodes a code above 0x10FFFF"},
        {"\xFD\xBF\xBF\xBF\xBF\xBF", "UTF8 escape sequence encodes a code above 0x10FFFF"},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeUTF8(c.bytes);
        ASSERT_FALSE(decoded.ok()) << testing::PrintToString(c.bytes);
        EXPECT_EQ(decoded.error(), c.failure) << testing::PrintToString(c.bytes);
    }
}

// feed returns an empty failure while the input is fine. E2 82 stays pending, without output,
// until AC completes the character in the second call.
TEST(Utf8, IncrementalDecoderDeliversEachCharacterOnItsLastByte) {
    Utf8Decoder decoder;
    std::u32string out;
    EXPECT_FALSE(decoder.feed("A\xE2\x82", out));
    EXPECT_EQ(out, U"A");
    EXPECT_FALSE(decoder.feed("\xAC", out));
    EXPECT_EQ(out, U"A\u20AC");
    EXPECT_FALSE(decoder.finish());
}

// Characters before the bad byte stay in out. After that, feed and finish return the same failure
// and append nothing, so "fine" is dropped.
TEST(Utf8, IncrementalDecoderStaysFailed) {
    Utf8Decoder decoder;
    std::u32string out;
    const auto failure = decoder.feed("ok\x80more", out);
    ASSERT_TRUE(failure);
    EXPECT_EQ(out, U"ok");
    EXPECT_EQ(decoder.feed("fine", out), failure);
    EXPECT_EQ(decoder.finish(), failure);
    EXPECT_EQ(out, U"ok");
}

// feed alone cannot tell a cut sequence from one still arriving, so only finish reports the
// truncation.
TEST(Utf8, EndOfInputInsideSequenceFails) {
    Utf8Decoder decoder;
    std::u32string out;
    EXPECT_FALSE(decoder.feed("\xF0\x9F", out));
    const auto failure = decoder.finish();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text, "UTF8 string ends in middle of escape sequence");
}

}  // namespace
}  // namespace qm
