/*
 * Checks sha1 against fixed hex digests, from the empty string up to a million-byte input.
 */
#include "codec/sha1.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct Sha1Case {
    std::string text;
    std::string digest;
};

TEST(Sha1, KnownDigests) {
    const Sha1Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // Non-ASCII text is hashed as its UTF-8 bytes.
        {"\xC3\xA9", "bf15be717ac1b080b4f1c456692825891ff5073d"},
    };
    for (const auto& c : cases) {
        // Only the first 20 characters go into the failure message, which keeps the million-byte
        // case readable.
        EXPECT_EQ(sha1(c.text), c.digest) << c.text.substr(0, 20);
    }
}

}  // namespace
}  // namespace qm
