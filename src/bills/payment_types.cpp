/*
 * Reads the fixed payment-type table. Each column list is copied out of the table once, on its
 * first call, and then shared. Keys are found by a linear search, and the two look-ups used by the
 * bill view fall back to fixed text for keys the table does not hold.
 */
#include "bills/payment_types.h"

namespace qm {
namespace {

// Copies one member of every row into a new vector, in table order, so index i of each column is
// row i.
std::vector<std::string> column(std::string_view PaymentType::*field) {
    std::vector<std::string> out;
    for (const PaymentType& row : paymentTypes) out.emplace_back(row.*field);
    return out;
}

}  // namespace

const std::vector<std::string>& paymentTypeLabels() {
    // A function-local static is built on the first call only, and the returned reference stays
    // valid for the rest of the program.
    static const std::vector<std::string> labels = column(&PaymentType::label);
    return labels;
}

const std::vector<std::string>& paymentTypeKeys() {
    static const std::vector<std::string> keys = column(&PaymentType::key);
    return keys;
}

const std::vector<std::string>& paymentTypeInfoLabels() {
    static const std::vector<std::string> infoLabels = column(&PaymentType::infoLabel);
    return infoLabels;
}

std::optional<std::size_t> paymentTypeIndex(std::string_view key) {
    // This is a linear scan over the four rows, and the first matching key wins.
    for (std::size_t i = 0; i < paymentTypes.size(); ++i)
        if (paymentTypes[i].key == key) return i;
    return std::nullopt;
}

std::string paymentTypeLabelOf(std::string_view key) {
    if (auto i = paymentTypeIndex(key)) return std::string(paymentTypes[*i].label);
    return std::string(key);
}

std::string paymentInfoLabelOf(std::string_view key) {
    if (auto i = paymentTypeIndex(key)) return std::string(paymentTypes[*i].infoLabel);
    // A key the table does not hold gets the same information label as the "moneybookers" and
    // "other" rows.
    return "Payment comment";
}

}  // namespace qm
