/*
 * Tests the text forms of XML-RPC integers, doubles and dateTime.iso8601 values. For each, it
 * checks the grammar the parser accepts, its exact error texts, and that the writer's output reads
 * back. Integers may carry surrounding white space, hex, octal, parentheses and an exponent, and
 * they wrap modulo 2^32. Doubles print as positional shortest digits and read back bit for bit,
 * also under a decimal-comma locale. Date-times read as UTC, and out-of-range fields normalise
 * into a full date with its weekday and year day.
 */
#include "codec/xmlrpc_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace qm {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct IntRow {
    const char* text;
    std::int32_t value;
};

TEST(XmlRpcIntegerText, ReadsEveryFormTheGrammarAllows) {
    // Worked wraps: 4294967295 is 2^32 - 1, which reads as -1 in signed 32 bits. 3e31 is 2^31
    // times an odd number, so modulo 2^32 it leaves 2^31, read as INT32_MIN. 3e32 has 2^32 as a
    // factor and gives 0. For 99999999999999999999, 10^20 mod 2^32 is 1661992960, less one.
    const IntRow rows[] = {
        {"42", 42},           {" 42 ", 42},        {"-7", -7},          {"- 7", -7},
        {"007", 7},           {"0x1F", 31},        {"0XfF", 255},       {"0o17", 15},
        {"(5)", 5},           {"( ( 5 ) )", 5},    {"(- 5)", -5},       {"1e3", 1000},
        {"1E+2", 100},        {"7e0", 7},          {"\xC2\xA0" "8\t", 8},
        // The magnitude wraps modulo 2^32, the exponent too, so no text overflows or hangs.
        {"4294967296", 0},    {"4294967295", -1},  {"2147483648", INT32_MIN},
        {"-2147483648", INT32_MIN},                {"1e99999999999999999999999999999", 0},
        {"3e31", INT32_MIN}, {"3e32", 0},    {"99999999999999999999", 1661992959},
    };
    for (const auto& row : rows) {
        auto r = parseInt(row.text);
        // ASSERT stops at the first unreadable row, so the EXPECT below never dereferences a
        // failed result.
        ASSERT_TRUE(r.ok()) << row.text << ": " << r.error();
        EXPECT_EQ(*r, row.value) << row.text;
    }
}

TEST(XmlRpcIntegerText, RefusesWhatIsNotOneInteger) {
    // These all fail: a leading plus, any fraction or negative exponent, a sign outside the
    // parentheses, unbalanced parentheses and trailing text. So does a lone lead byte of a
    // two-byte character.
    for (const char* text : {"+7", "7.0", "1.5e3", "1e-3", "12abc", "--7", "-(5)", "0x", "0o8", "NaN", "(5",
                             "5)", "2.", "1e", "1e+", "5 5", "\xC2" "5"}) {
        auto r = parseInt(text);
        ASSERT_FALSE(r.ok()) << text;
        // The error quotes the input exactly as given, without trimming it.
        EXPECT_EQ(r.error(), std::string("Error parsing integer: '") + text + "'");
    }
    // The empty text fails like any other, shown as empty quotes.
    EXPECT_EQ(parseInt("").error(), "Error parsing integer: ''");
}

TEST(XmlRpcIntegerText, WritesPlainDecimal) {
    EXPECT_EQ(intText(0), "0");
    EXPECT_EQ(intText(-7), "-7");
    // INT32_MIN prints in full, with its minus sign and every digit.
    EXPECT_EQ(intText(INT32_MIN), "-2147483648");
    EXPECT_EQ(intText(INT32_MAX), "2147483647");
}

struct DoubleRow {
    double value;
    const char* text;
};

// Shared by the plain test and the locale test. Each value must print to its text, and that text
// must read back to the same bits; checking bits is what tells 0.0 apart from -0.0.
const DoubleRow doubleRows[] = {
    {0.0, "0.0"},     {-0.0, "-0.0"},   {1.0, "1.0"},   {2.5, "2.5"},     {12.34, "12.34"},
    {100.0, "100.0"}, {0.05, "0.05"},   {1.5e-7, "0.00000015"},           {-3.25, "-3.25"},
    {1e21, "1000000000000000000000.0"}, {0.1 + 0.2, "0.30000000000000004"},
    {inf, "Infinity"}, {-inf, "-Infinity"},
};

void expectDoubleTable() {
    for (const auto& row : doubleRows) {
        EXPECT_EQ(doubleText(row.value), row.text);
        auto back = parseDouble(row.text);
        ASSERT_TRUE(back.ok()) << row.text;
        // Bit patterns are compared instead of using ==, because 0.0 == -0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(row.value)) << row.text;
    }
    // NaN prints as "NaN", but its read-back is checked with isnan, because NaN never equals
    // itself.
    EXPECT_EQ(doubleText(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_TRUE(std::isnan(*parseDouble("NaN")));
    EXPECT_EQ(*parseDouble(" 2.5 "), 2.5);
    EXPECT_EQ(*parseDouble("1e3"), 1000.0);
    EXPECT_EQ(*parseDouble("-2.5E-1"), -0.25);
    // The comma is refused whatever the locale, which is why the locale test reuses this function.
    EXPECT_EQ(parseDouble("2,5").error(), "Error parsing double: '2,5'");
}

TEST(XmlRpcDoubleText, WritesPositionalShortestDigitsAndReadsThemBack) { expectDoubleTable(); }

TEST(XmlRpcDoubleText, TinyAndHugeValuesNeverUseAnExponent) {
    std::string tiny = doubleText(std::numeric_limits<double>::denorm_min());
    // The shortest digits of denorm_min are a single 5 in the 324th place after the point, so 323
    // zeros come first.
    EXPECT_EQ(tiny, "0." + std::string(323, '0') + "5");
    std::string huge = doubleText(std::numeric_limits<double>::max());
    EXPECT_EQ(huge.find_first_of("eE"), std::string::npos);
    EXPECT_EQ(huge.size(), 311u);  // 309 digits, ".0"
    // Reading the long text back must restore the exact maximum.
    EXPECT_EQ(*parseDouble(huge), std::numeric_limits<double>::max());
    // Out of range reads as infinity or zero, with the sign kept.
    EXPECT_EQ(*parseDouble("1e400"), inf);
    // An exponent far beyond any range still reads, giving an infinity with the sign kept.
    EXPECT_EQ(*parseDouble("-1e99999999999999999999"), -inf);
    EXPECT_EQ(*parseDouble("1e-400"), 0.0);
    // An underflow to zero keeps its minus sign.
    EXPECT_TRUE(std::signbit(*parseDouble("-0.0000001e-400")));
}

TEST(XmlRpcDoubleText, RefusesSpellingsOutsideTheGrammar) {
    // The double grammar is narrower than the integer one. It allows no space after the minus and
    // no bare point on either side, and it refuses hex, suffixes and the lowercase or long
    // spellings of the special values.
    for (const char* text : {"+2.5", "2.", ".5", "-.5", "2,5", "inf", "nan", "-nan", "infinity", "- 2.5", "",
                             "1e", "0x10", "2.5f", "1e+", "--1"}) {
        auto r = parseDouble(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error(), std::string("Error parsing double: '") + text + "'");
    }
}

TEST(XmlRpcDoubleText, EveryDoubleReadsBackBitForBit) {
    std::mt19937_64 random(20061);
    for (int i = 0; i < 20000; ++i) {
        // Any 64-bit pattern, covering subnormals and the largest exponents.
        double d = std::bit_cast<double>(random());
        // NaN is skipped, because its bits need not survive being printed as "NaN".
        if (std::isnan(d)) continue;
        std::string text = doubleText(d);
        ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        auto back = parseDouble(text);
        ASSERT_TRUE(back.ok()) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(d)) << text;
    }
}

// A process-wide decimal-comma locale must not change a single number text.
TEST(XmlRpcDoubleText, IgnoresADecimalCommaLocale) {
#if defined(__SANITIZE_ADDRESS__)
    // glibc keeps a composed locale name for the life of the process once LC_ALL changes.
    __lsan::ScopedDisabler keptByTheCLibrary;
#endif
    const char* name = nullptr;
    // Several spellings of one locale are tried, because installed names differ between systems.
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if (std::setlocale(LC_ALL, candidate)) {
            name = candidate;
            break;
        }
    }
    if (!name) GTEST_SKIP() << "no decimal-comma locale installed";
    // setlocale above switches the C library; this switches the C++ global locale too and keeps
    // the old one for restoring.
    std::locale previous = std::locale::global(std::locale(name));
    // Confirms the locale really uses a comma before the table is checked under it.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    // An ASSERT inside expectDoubleTable returns only from that function, so the restoring lines
    // below still run.
    expectDoubleTable();
    EXPECT_EQ(*parseInt("1e3"), 1000);
    std::locale::global(previous);
    // Both the C and C++ globals go back to the C locale, so later tests are unaffected.
    std::setlocale(LC_ALL, "C");
}

// Builds the expected normalised form. weekday counts from Sunday as 0, and yearDay counts from
// January 1 as 0. For example, 16 June 2006, a Friday, is weekday 5 and yearDay 151 + 15 = 166.
DateTime utc(std::int64_t y, int mo, int d, int h, int mi, int s, int weekday, int yearDay) {
    DateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.weekday = weekday;
    t.yearDay = yearDay;
    return t;
}

struct DateRow {
    const char* text;
    DateTime expected;
};

TEST(XmlRpcDateTimeText, ReadsAndNormalisesAsUtc) {
    // Fields have fixed widths: four characters of year, then two each for month, day, hour,
    // minute and second. Each field takes the same forms as an integer text, including spaces, hex
    // and a minus sign. Overflowing values carry: day 31 of February 2006 becomes 3 March, day 0
    // of March becomes 28 February, and second 60 moves on to the next minute.
    const DateRow rows[] = {
        {"20060616T09:05:03", utc(2006, 6, 16, 9, 5, 3, 5, 166)},
        {" \t20060616T09:05:03  ", utc(2006, 6, 16, 9, 5, 3, 5, 166)},
        {"19700101T00:00:00", utc(1970, 1, 1, 0, 0, 0, 4, 0)},
        {"20000229T23:59:59", utc(2000, 2, 29, 23, 59, 59, 2, 59)},
        {"20060631T00:00:00", utc(2006, 7, 1, 0, 0, 0, 6, 181)},   // day past the month's end
        {"20060231T00:00:00", utc(2006, 3, 3, 0, 0, 0, 5, 61)},
        {"20061231T24:00:00", utc(2007, 1, 1, 0, 0, 0, 1, 0)},     // hour 24
        {"20060616T09:05:60", utc(2006, 6, 16, 9, 6, 0, 5, 166)},  // second 60
        {"20060300T00:00:00", utc(2006, 2, 28, 0, 0, 0, 2, 58)},   // day 0 borrows
        {"200606-1T00:00:00", utc(2006, 5, 30, 0, 0, 0, 2, 149)},
        {"2006 6 1T 9: 5: 3", utc(2006, 6, 1, 9, 5, 3, 4, 151)},  // spaces for leading zeros
        {"0x1F0101T00:00:00", utc(31, 1, 1, 0, 0, 0, 3, 0)},
        {"-9990101T00:00:00", utc(-999, 1, 1, 0, 0, 0, 4, 0)},
    };
    for (const auto& row : rows) {
        auto r = parseDateTime(row.text);
        ASSERT_TRUE(r.ok()) << row.text << ": " << r.error();
        // On a mismatch, the message adds the written text and the two derived fields, which
        // dateTimeText does not show.
        EXPECT_EQ(*r, row.expected) << row.text << " gave " << dateTimeText(*r) << " weekday " << r->weekday
                                    << " yearDay " << r->yearDay;
    }
    // Years far outside any 32-bit time still normalise without overflow.
    auto far = parseDateTime("9e8 1231T23:59:60");
    ASSERT_TRUE(far.ok());
    // "9e8 " is a year field of 900000000, and 23:59:60 on 31 December carries into the next year,
    // giving year 900000001 in January.
    EXPECT_EQ(far->year, 900000001);
    EXPECT_EQ(far->month, 1);
}

struct DateFailure {
    const char* text;
    const char* failure;
};

TEST(XmlRpcDateTimeText, FailuresNameTheFirstBadPart) {
    // A wrong shape fails with the whole trimmed text: wrong separators, a lowercase t, a zone, a
    // fraction or a missing field. Otherwise the fields are checked in order and the first bad one
    // is named. The month's range is checked before the day is read, so "200613xx" reports the
    // month.
    const DateFailure rows[] = {
        {"2006-06-16T09:05:03", "Error parsing dateTime '2006-06-16T09:05:03'"},
        {"20060616t09:05:03", "Error parsing dateTime '20060616t09:05:03'"},
        {"20060616T09:05:03Z", "Error parsing dateTime '20060616T09:05:03Z'"},
        {"20060616T09:05:03.5", "Error parsing dateTime '20060616T09:05:03.5'"},
        {"20060616T09:05:03+01:00", "Error parsing dateTime '20060616T09:05:03+01:00'"},
        {"   20060616T09:05", "Error parsing dateTime '20060616T09:05'"},
        {"", "Error parsing dateTime ''"},
        {"200a0616T09:05:03", "Error parsing year: '200a'"},
        {"200a1x16T09:05:03", "Error parsing year: '200a'"},
        {"20061x16T09:05:03", "Error parsing month: '1x'"},
        {"20061316T00:00:00", "Bad month number: 13"},
        {"20060016T00:00:00", "Bad month number: 0"},
        {"2006-116T00:00:00", "Bad month number: -1"},
        {"200613xxT00:00:00", "Bad month number: 13"},
        {"200606xxT09:05:03", "Error parsing day: 'xx'"},
        {"20060616T+1:05:03", "Error parsing hour: '+1'"},
        {"20060616T09:5.:03", "Error parsing minute: '5.'"},
        {"20060616T09:05: a", "Error parsing second: ' a'"},
        // Fields are counted in characters: a two-byte character is one field character.
        {"2006\xC3\xA9" "616T09:05:03", "Error parsing month: '\xC3\xA9" "6'"},
    };
    for (const auto& row : rows) {
        auto r = parseDateTime(row.text);
        ASSERT_FALSE(r.ok()) << row.text;
        EXPECT_EQ(r.error(), row.failure) << row.text;
    }
}

TEST(XmlRpcDateTimeText, WritesSixFieldsAndReadsFourDigitYearsBack) {
    EXPECT_EQ(dateTimeText(utc(2006, 6, 16, 9, 5, 3, 0, 0)), "20060616T09:05:03");
    // The year is written without padding, so year 999 gives a three-digit year whose text the
    // reader refuses.
    EXPECT_EQ(dateTimeText(utc(999, 6, 16, 9, 5, 3, 0, 0)), "9990616T09:05:03");
    EXPECT_FALSE(parseDateTime("9990616T09:05:03").ok());
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        // Any date between the years 1000 and 9999, through its text and back.
        DateTime t = utc(1000 + static_cast<int>(random() % 9000), 1 + static_cast<int>(random() % 12),
                         1 + static_cast<int>(random() % 28), static_cast<int>(random() % 24),
                         static_cast<int>(random() % 60), static_cast<int>(random() % 60), 0, 0);
        // Days stop at 28, so no date needs carrying and the text survives unchanged. Reading the
        // normalised form a second time must then give an equal value.
        auto normal = parseDateTime(dateTimeText(t));
        ASSERT_TRUE(normal.ok()) << dateTimeText(t);
        EXPECT_EQ(dateTimeText(*normal), dateTimeText(t));
        auto again = parseDateTime(dateTimeText(*normal));
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(*again, *normal);
    }
}

}  // namespace
}  // namespace qm
