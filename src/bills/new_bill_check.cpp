/*
 * Checks the new-bill dialog's entries in order. The trimmed title must not be empty, and the
 * price read from its text must lie strictly between 0 and 1e10. The payment index then picks a
 * payment-type key.
 */
#include "bills/new_bill_check.h"

#include "bills/bill_text.h"
#include "bills/payment_types.h"
#include "bills/price_reader.h"

namespace qm {

std::variant<NewBillInput, BillRefusal> checkNewBill(std::string_view title,
                                                     std::string_view priceText,
                                                     std::string_view descr,
                                                     std::size_t paymentIndex) {
    std::string shortdescr = trimSpaces(title);
    if (shortdescr.empty()) return BillRefusal{kNoTitleText, BillField::Title};
    const std::optional<double> price = readPrice(priceText);
    // The comparisons are negated so that a NaN price, for which both of them are false, is
    // refused as well.
    if (!price || !(*price > 0.0) || !(*price < 1.0e10))
        return BillRefusal{kBadPriceText, BillField::Price};
    const auto& keys = paymentTypeKeys();
    const std::string& key = paymentIndex < keys.size() ? keys[paymentIndex] : keys.front();
    return NewBillInput{std::move(shortdescr), *price, trimSpaces(descr), key};
}

}  // namespace qm
