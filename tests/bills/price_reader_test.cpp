/*
 * Checks readPrice, which turns a price entry into a double or refuses it, and checkNewBill, which
 * validates the new-bill dialog's fields in order. The accepted forms sit in one function, so they
 * can run again under a decimal-comma locale. One test measures wall-clock time on inputs millions
 * of characters long, to show that nesting and exponent length stay bounded.
 */
#include "bills/price_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <string>

#include "bills/new_bill_check.h"
#include "support/comma_locale.h"

namespace qm {
namespace {

const std::string nbsp = "\xC2\xA0";

// Accepted forms include decimal with any leading zeros, an exponent with optional sign, hex with
// 0x or 0X, and octal with 0o or 0O. The number may sit inside balanced parentheses, and minus
// signs separated by spaces each flip the sign, so "- -5" gives 5. Each value must compare exactly
// equal to the expected double.
void expectAccepted() {
    const std::pair<std::string, double> cases[] = {
        {"12", 12},
        {"12.5", 12.5},
        {"  12.50  ", 12.5},
        {"\t12.50\n", 12.5},
        {nbsp + "12.50" + nbsp, 12.5},
        {"0.01", 0.01},
        {"017", 17},
        {"1e3", 1000},
        {"1.5E-2", 0.015},
        {"2e+1", 20},
        {"9.99e9", 9.99e9},
        {"0x10", 16},
        {"0XfF", 255},
        {"0o17", 15},
        {"0O7", 7},
        {"(12.5)", 12.5},
        {"( (12.5) )", 12.5},
        {"-5", -5},
        {"- 5", -5},
        {"- -5", 5},
        {"-(5)", -5},
        {"(-5)", -5},
        {"-( - (0x10))", 16},
        {"0", 0},
        {"00000000000000000000000000000000042", 42},
        {"0.1", 0.1},
    };
    for (const auto& [text, value] : cases) {
        std::optional<double> read = readPrice(text);
        ASSERT_TRUE(read) << '"' << text << '"';
        EXPECT_EQ(*read, value) << '"' << text << '"';
    }
}

TEST(PriceReader, AcceptsTheNumberFormsWithSpacesSignsAndParentheses) {
    expectAccepted();
}

// Adjacent signs ("--5"), a plus, a bare point at either end, an empty exponent, NaN and infinity
// texts are all refused, as are binary and hex-float forms and any trailing text. Overflow is
// refused too: "0x1ffffffffffffffff" has 17 hex digits, 65 bits, and 23 significant decimal digits
// also fail, although 35 digits that are mostly leading zeros pass.
TEST(PriceReader, RefusesEverythingElse) {
    const std::string refused[] = {
        "",
        "   ",
        "abc",
        "12,50",
        "1 000",
        "$12",
        "12 USD",
        "+5",
        ".5",
        "5.",
        "1e",
        "1e+",
        "1E-",
        "--5",
        "-+5",
        "-",
        "()",
        "(12.5",
        "12.5)",
        "((12.5)",
        "(12.5))",
        ")12.5(",
        "NaN",
        "nan",
        "Infinity",
        "inf",
        "-inf",
        "0x",
        "0x1g",
        "0o8",
        "0o",
        "0b101",
        "0x1.8p3",
        "1.2.3",
        "12abc",
        "1e3.5",
        "5 5",
        "(5)(6)",
        "5-",
        "- ",
        "\xD9\xA3",        // Arabic-Indic three
        "12\xE2\x80\x83",  // em space after
        std::string("5\0", 2),
        "\xFF"
        "5",  // NUL, bad UTF-8
        "1e99999999999999999999",
        "99999999999999999999999",
        "0x1ffffffffffffffff",
    };
    for (const std::string& text : refused)
        EXPECT_EQ(readPrice(text), std::nullopt) << '"' << text << '"';
}

// The last case reads 10^-(n+1) written as a fraction, then scales it by 10^(n+1). It yields
// exactly 1.0 only if the digits and the exponent are combined before any scaling, instead of
// underflowing first. The ten-second bound catches quadratic work on the two-million-character
// inputs.
TEST(PriceReader, LongNestingsAndHugeExponentsEndQuicklyWithoutExhaustingTheStack) {
    const std::size_t n = 2'000'000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readPrice(std::string(n, '(')), std::nullopt);
    EXPECT_EQ(readPrice(std::string(n, '(') + "7" + std::string(n, ')')), 7.0);
    std::string minuses;
    for (std::size_t i = 0; i < n; ++i) minuses += "- ";
    EXPECT_EQ(readPrice(minuses + "3"), 3.0);  // an even count cancels out
    EXPECT_EQ(readPrice("1e" + std::string(n, '9')), std::nullopt);
    EXPECT_EQ(readPrice("1e-" + std::string(n, '9')), std::nullopt);
    EXPECT_EQ(readPrice("0." + std::string(n, '0') + "1e" + std::to_string(n + 1)), 1.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The number forms do not follow the locale, neither when reading nor after.
TEST(PriceReader, IgnoresADecimalCommaLocale) {
    // Besides rerunning the accepted table, this checks that a comma does not become the decimal
    // separator under the locale.
    test::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale installed";
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    expectAccepted();
    EXPECT_EQ(readPrice("12,50"), std::nullopt);
}

// The OK button's check: the first fault only, with its message and the entry to correct.
TEST(NewBillCheck, RefusesTheFirstFaultWithItsMessageAndFocus) {
    // Cases are checked in order, title first. A blank title is refused even when the price is
    // also bad. The price must be positive and below 1e10, so zero, negatives, "- -0", 1e10 and
    // values that underflow (1e-400) or overflow are all refused with the price field focused.
    const BillRefusal noTitle{kNoTitleText, BillField::Title};
    const BillRefusal badPrice{kBadPriceText, BillField::Price};
    struct Case {
        std::string title, price;
        BillRefusal refusal;
    } cases[] = {
        {"", "12.5", noTitle},
        {"   \t", "12.5", noTitle},
        {nbsp, "12.5", noTitle},
        {"", "not a price", noTitle},  // the price is not looked at
        {"A", "", badPrice},
        {"A", "abc", badPrice},
        {"A", "0", badPrice},
        {"A", "0.0", badPrice},
        {"A", "-5", badPrice},
        {"A", "-0.5", badPrice},
        {"A", "- -0", badPrice},
        {"A", "1e10", badPrice},
        {"A", "1.0e10", badPrice},
        {"A", "1e400", badPrice},
        {"A", "1e-400", badPrice},
        {"A", "12,50", badPrice},
        {"A", "NaN", badPrice},
        {"A", "Infinity", badPrice},
        {"A", "1e99999999999999999999", badPrice},
    };
    for (const Case& c : cases) {
        auto result = checkNewBill(c.title, c.price, "", 0);
        ASSERT_TRUE(std::holds_alternative<BillRefusal>(result)) << c.title << "/" << c.price;
        EXPECT_EQ(std::get<BillRefusal>(result), c.refusal) << c.title << "/" << c.price;
    }
}

// The title and the description are trimmed only at their ends, so inner newlines stay. The
// payment index selects a key from the table, and an index past its end, like 7, yields the first
// key, "cc".
TEST(NewBillCheck, GivesTheTrimmedValuesAndTheKeyOfTheChosenType) {
    struct Case {
        std::string title, price, descr;
        std::size_t index;
        NewBillInput input;
    } cases[] = {
        {"A", "12.5", "", 1, {"A", 12.5, "", "paypal"}},
        {"  two words\t",
         " 12.50 ",
         "\n line one\nline two \n",
         0,
         {"two words", 12.5, "line one\nline two", "cc"}},
        {"x", "9.99e9", "", 2, {"x", 9.99e9, "", "moneybookers"}},
        {"x", "- -5", "", 3, {"x", 5, "", "other"}},
        {"x", "0x10", "", 7, {"x", 16, "", "cc"}},  // no selection read past the table
    };
    for (const Case& c : cases) {
        auto result = checkNewBill(c.title, c.price, c.descr, c.index);
        ASSERT_TRUE(std::holds_alternative<NewBillInput>(result)) << c.title << "/" << c.price;
        EXPECT_EQ(std::get<NewBillInput>(result), c.input) << c.title << "/" << c.price;
    }
}

}  // namespace
}  // namespace qm
