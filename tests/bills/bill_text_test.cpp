/*
 * Checks the bill text helpers against fixed tables: the payment-type columns and lookups by key,
 * which status strings count as closed, trimming of surrounding spaces, and two-decimal price
 * formatting. Each test walks a table of inputs and expected outputs and tags any failure with its
 * input. The price table sits in one function, so the same cases run again under a decimal-comma
 * locale.
 */
#include "bills/bill_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "bills/bill_status.h"
#include "bills/payment_types.h"
#include "support/comma_locale.h"

namespace qm {
namespace {

// The three lists are parallel: position i in each belongs to the same payment type, so reordering
// one list without the others fails here.
TEST(PaymentTypes, ColumnsKeepTheTableOrder) {
    EXPECT_EQ(paymentTypeLabels(),
              (std::vector<std::string>{"Credit card", "PayPal", "Moneybookers", "Other"}));
    EXPECT_EQ(paymentTypeKeys(),
              (std::vector<std::string>{"cc", "paypal", "moneybookers", "other"}));
    EXPECT_EQ(
        paymentTypeInfoLabels(),
        (std::vector<std::string>{"Info", "Transaction ID", "Payment comment", "Payment comment"}));
}

// Keys match exactly and with letter case counted, as the "PayPal" row shows. A key outside the
// table, including the empty one, gets no index, is shown as its own label and falls back to the
// "Payment comment" info label.
TEST(PaymentTypes, TheBillViewLabelsOfAKeyIncludingOnesTheTableLacks) {
    struct Case {
        std::string key;
        std::optional<std::size_t> index;
        std::string label, infoLabel;
    } cases[] = {
        {"cc", 0, "Credit card", "Info"},
        {"paypal", 1, "PayPal", "Transaction ID"},
        {"moneybookers", 2, "Moneybookers", "Payment comment"},
        {"other", 3, "Other", "Payment comment"},
        // Keys the server may send that the table does not hold: shown as they are.
        {"PayPal", std::nullopt, "PayPal", "Payment comment"},
        {"wire", std::nullopt, "wire", "Payment comment"},
        {"", std::nullopt, "", "Payment comment"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paymentTypeIndex(c.key), c.index) << c.key;
        EXPECT_EQ(paymentTypeLabelOf(c.key), c.label) << c.key;
        EXPECT_EQ(paymentInfoLabelOf(c.key), c.infoLabel) << c.key;
    }
}

// Only an exact match counts, so letter case, a trailing space or any other status leaves the bill
// open.
TEST(BillStatus, OnlyDoneAndCancelledAreClosed) {
    const std::pair<const char*, bool> cases[] = {
        {"done", true},     {"cancelled", true}, {"new", false},
        {"claimed", false}, {"Done", false},     {"CANCELLED", false},
        {"done ", false},   {"", false},         {"refunded", false},
    };
    for (auto [status, closed] : cases) EXPECT_EQ(billIsClosed(status), closed) << status;
}

// Only the whole no-break space sequence is trimmed, so a character whose last byte equals that
// sequence's second byte survives. Other Unicode spaces and whitespace between words are left
// alone.
TEST(TrimSpaces, DropsTheSevenSpacesAtBothEndsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"  two words\t", "two words"},
        {" \t\r\n\v\f ", ""},
        {"", ""},
        {"x", "x"},
        {"\xC2\xA0"
         "caf\xC3\xA9\xC2\xA0",
         "caf\xC3\xA9"},  // no-break spaces around
        {"a\xC2\xA0"
         "b",
         "a\xC2\xA0"
         "b"},                             // one inside stays
        {"voil\xC3\xA0", "voil\xC3\xA0"},  // "à" ends in the byte A0
        {"\xC3\xA0 ", "\xC3\xA0"},
        {" \xE2\x80\x83x\xE2\x80\x83 ", "\xE2\x80\x83x\xE2\x80\x83"},  // em space is not one
        {"line\nbreak", "line\nbreak"},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trimSpaces(text), trimmed) << text;
}

// Both the plain test and the comma-locale test use this table. Values are rounded to two places,
// so 0.004 gives "0.00". NaN prints as "nan" whatever its sign bit, while negative infinity keeps
// its minus.
void expectPrices() {
    const std::pair<double, std::string> cases[] = {
        {12.5, "12.50"},
        {3, "3.00"},
        {100, "100.00"},
        {0.004, "0.00"},
        {1234567.891, "1234567.89"},
        {-5.5, "-5.50"},
        {9.99e9, "9990000000.00"},
        {0, "0.00"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(printfDouble(value), text) << value;
}

TEST(PrintfDouble, TwoDecimalsAndFixedTextsForNanAndInfinities) {
    expectPrices();
}

// The largest double has 309 digits before the point, so its text is 309 digits plus ".00", which
// is 312 characters. The minus of -1e308 adds one more, which shows that no exponent form is ever
// used.
TEST(PrintfDouble, HugeValuesAreWrittenWhole) {
    const std::string max = printfDouble(std::numeric_limits<double>::max());
    EXPECT_EQ(max.size(), 309u + 3u);
    EXPECT_EQ(max.substr(0, 6), "179769");
    EXPECT_EQ(max.substr(max.size() - 3), ".00");
    EXPECT_EQ(printfDouble(1e308).size(), 309u + 3u);
    EXPECT_EQ(printfDouble(-1e308).size(), 1u + 309u + 3u);
}

// A process-wide decimal-comma locale must not turn the point into a comma.
TEST(PrintfDouble, IgnoresADecimalCommaLocale) {
    // Where no such locale is installed the test is skipped rather than failed. localeconv then
    // confirms that the comma really took effect before the table runs again.
    test::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale installed";
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    expectPrices();
}

}  // namespace
}  // namespace qm
