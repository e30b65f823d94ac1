#pragma once
// The check of the new-bill dialog's values when the seller presses OK: only the first fault is
// reported, the title before the price; the description and the payment type are never refused.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace qm {

// A new bill as the seller confirmed it.
struct NewBillInput {
    std::string shortdescr;   // the title, trimmed, never empty
    double price = 0;         // above 0 and below 1e10
    std::string descr;        // trimmed, may be empty
    std::string paymentType;  // a key of the payment-type table
    bool operator==(const NewBillInput&) const = default;
};

enum class BillField { Title, Price };

// What is wrong, as the message box says it, and the entry that takes the focus after it.
struct BillRefusal {
    std::string message;
    BillField focus;
    bool operator==(const BillRefusal&) const = default;
};

inline constexpr const char* kBillCaption = "Bill";
inline constexpr const char* kNoTitleText = "Please enter bill title.";
inline constexpr const char* kBadPriceText = "This is not a valid price.";

// `paymentIndex` is the selected item of the payment-type choice, which always has one; an index
// outside the table takes the first key rather than reading past it.
std::variant<NewBillInput, BillRefusal> checkNewBill(std::string_view title,
                                                     std::string_view priceText,
                                                     std::string_view descr,
                                                     std::size_t paymentIndex);

}  // namespace qm
