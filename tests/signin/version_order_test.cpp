/*
 * Checks version comparison, splitting of the version file into words, and the update decision
 * against a fixed own version of "0.2.1", each as a table of cases run in a loop that keeps going
 * after a failed expectation.
 */
#include "signin/version_order.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using std::strong_ordering;

// One comparison case: `expected` is the order of `a` against `b`, and the loop also checks the
// reverse.
struct OrderCase {
    const char* a;
    const char* b;
    strong_ordering expected;
};

// Parts compare as numbers, so "0.10" is greater than "0.9". "1.x" is still less than "2.0",
// because the first parts already differ and the bad "x" is never read.
TEST(VersionOrder, ComparesPartByPartBothWays) {
    const OrderCase cases[] = {
        {"0.2.1", "0.2.1", strong_ordering::equal},
        {"0.2.2", "0.2.1", strong_ordering::greater},
        {"0.10", "0.9", strong_ordering::greater},
        {"2", "10", strong_ordering::less},
        {"1.2", "1.02", strong_ordering::equal},
        {"1.0", "1.0.0", strong_ordering::equal},
        {"1.0", "1.0.1", strong_ordering::less},
        {"1.0.0.5", "1", strong_ordering::greater},
        {"1", "1.-1", strong_ordering::less},
        {"1.x", "2.0", strong_ordering::less},
        {" 1 . 2 ", "1.2", strong_ordering::equal},
        {"-3", "-2", strong_ordering::less},
    };
    for (const auto& c : cases) {
        auto ab = compareVersions(c.a, c.b);
        auto ba = compareVersions(c.b, c.a);
        ASSERT_TRUE(ab.ok()) << c.a << " vs " << c.b << ": " << ab.error();
        ASSERT_TRUE(ba.ok()) << c.b << " vs " << c.a << ": " << ba.error();
        EXPECT_EQ(*ab, c.expected) << c.a << " vs " << c.b;
        // Reverses the expected order: for greater, `greater <=> 0` is greater and `0 <=> greater`
        // is less; equal stays equal.
        EXPECT_EQ(*ba, 0 <=> (c.expected <=> 0)) << c.b << " vs " << c.a;
    }
}

// Each pair either reaches a part that cannot be read or holds no version at all, so the walk
// can't finish without an error in either order.
TEST(VersionOrder, FailsOnlyWhenTheWalkReachesABadPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.x", "1.0"},  {"1.0", "1.x"}, {"", "0.2.1"}, {"0.2.1", ""},
        {"1..2", "1.0.2"}, {"1.", "1.0"}, {"+1", "1"},   {"1a", "1"},
        {"-", "0"},       {"99999999999", "1"},
    };
    for (const auto& [a, b] : cases)
        EXPECT_FALSE(compareVersions(a, b).ok()) << a << " vs " << b;
}

TEST(VersionWords, SplitsAtEveryBlankByte) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(versionWords("0.3 0.1"), (Words{"0.3", "0.1"}));
    EXPECT_EQ(versionWords("0.3\r\n0.1\r\n"), (Words{"0.3", "0.1"}));
    EXPECT_EQ(versionWords("\t0.3\t\v0.1\f"), (Words{"0.3", "0.1"}));
    // The literal is split so that the hex escape ends after two digits; written as one literal,
    // "\xA00" would be read as a single escape.
    EXPECT_EQ(versionWords("0.3\xA0" "0.1"), (Words{"0.3", "0.1"}));
    EXPECT_EQ(versionWords("   "), Words{});
}

struct DecisionCase {
    const char* body;
    UpdateOffer expected;
};

TEST(UpdateDecision, MinimumFirstThenLatestAgainstOwnVersion) {
    const DecisionCase cases[] = {
        {"0.2.1 0.2.1", NoUpdate{}},
        {"0.2.1.0 0.2", NoUpdate{}},
        {"0.2.0 0.1", NoUpdate{}},
        {"0.3 0.1", OptionalUpdate{"0.3"}},
        {"0.3\r\n0.2.1\r\n", OptionalUpdate{"0.3"}},
        {"0.3 0.3", CriticalUpdate{}},
        {"0.1 0.3", CriticalUpdate{}},
    };
    for (const auto& c : cases) {
        auto offer = decideUpdate(c.body, "0.2.1");
        ASSERT_TRUE(offer.ok()) << c.body;
        EXPECT_EQ(*offer, c.expected) << c.body;
    }
}

// A body must hold exactly two words and both must be versions, so one word or three words fail.
TEST(UpdateDecision, MalformedFileFails) {
    for (const char* body : {"", "0.3", "0.3 0.2 0.1", "0.x 0.1", "0.3 zero", "<html>error</html>"})
        EXPECT_FALSE(decideUpdate(body, "0.2.1").ok()) << body;
}

}  // namespace
}  // namespace qm
