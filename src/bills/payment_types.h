#pragma once
// The payment types a bill can carry: the fixed table and how the bill dialogs read it. The
// new-bill dialog offers the labels and sends the key at the chosen index; the bill view shows
// the label and the information label of a bill's key.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct PaymentType {
    std::string_view label;      // shown to the seller
    std::string_view key;        // sent as "paymentType" and stored in the bill
    std::string_view infoLabel;  // the label of the bill view's payment-information row
};

inline constexpr std::array<PaymentType, 4> paymentTypes{{
    {"Credit card", "cc", "Info"},
    {"PayPal", "paypal", "Transaction ID"},
    {"Moneybookers", "moneybookers", "Payment comment"},
    {"Other", "other", "Payment comment"},
}};

// The table's three columns in table order: the same index is the same row in each.
const std::vector<std::string>& paymentTypeLabels();
const std::vector<std::string>& paymentTypeKeys();
const std::vector<std::string>& paymentTypeInfoLabels();

// The index of the first row with `key`; nothing for a key the table does not hold.
std::optional<std::size_t> paymentTypeIndex(std::string_view key);

// What the bill view shows for a key. The server may send any text as a bill's payment type: a
// key the table does not hold shows as itself, with "Payment comment" as its information label.
std::string paymentTypeLabelOf(std::string_view key);
std::string paymentInfoLabelOf(std::string_view key);

// The key of credit-card bills, which show no payment type, no information and no confirmation.
inline constexpr std::string_view kCreditCardKey = "cc";

}  // namespace qm
