// The two "Bill" dialogs on screen: the new-bill dialog with its checks, and the bill view with
// its rows and buttons for each status and payment type.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/sizer.h>

#include <functional>

#include "bills/bill_view.h"
#include "bills/new_bill_dialog.h"
#include "gui_test.h"
#include "screen_shot.h"
#include "signin/widgets.h"

namespace qm {
namespace {

using test::answerNextDialog;
using test::click;
using test::driveNextDialog;
using test::shownDialogs;
using test::widgetsOf;

// The new-bill dialog's controls: title, price and description entries, the payment-type choice
// and OK.
struct NewBillWidgets {
    wxTextCtrl* title;
    wxTextCtrl* price;
    wxTextCtrl* descr;
    wxChoice* paymentType;
    wxButton* ok;
};

// Takes the entries in the order widgetsOf gives them; at() throws if fewer are found than the
// EXPECTs want.
NewBillWidgets newBillWidgets(wxDialog& dialog) {
    auto entries = widgetsOf<wxTextCtrl>(dialog);
    auto choices = widgetsOf<wxChoice>(dialog);
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(choices.size(), 1u);
    return {entries.at(0), entries.at(1), entries.at(2), choices.at(0),
            test::buttonWithId(dialog, wxID_OK)};
}

// ChangeValue sets the text without sending a text-change event.
void fill(const NewBillWidgets& w, const char* title, const char* price, const char* descr,
          int paymentType) {
    w.title->ChangeValue(wxString::FromUTF8(title));
    w.price->ChangeValue(wxString::FromUTF8(price));
    w.descr->ChangeValue(wxString::FromUTF8(descr));
    w.paymentType->SetSelection(paymentType);
}

// Searches depth-first for the first wxFlexGridSizer under the sizers of top's direct children
// (top's own sizer is not searched) and gives nullptr if there is none; std::function lets the
// lambda call itself.
wxFlexGridSizer* formGrid(wxWindow& top) {
    std::function<wxFlexGridSizer*(wxSizer*)> find = [&](wxSizer* sizer) -> wxFlexGridSizer* {
        if (auto* grid = dynamic_cast<wxFlexGridSizer*>(sizer)) return grid;
        for (wxSizerItem* item : sizer->GetChildren())
            if (item->IsSizer())
                if (auto* grid = find(item->GetSizer())) return grid;
        return nullptr;
    };
    for (wxWindow* child : top.GetChildren())
        if (child->GetSizer())
            if (auto* grid = find(child->GetSizer())) return grid;
    return nullptr;
}

// Each round fills the dialog and confirms, so a second round that opens empty with selection 0
// shows that nothing carries over between dialogs.
TEST(NewBillDialog, OpensEmptyWithCreditCardSelectedEveryTime) {
    for (int round = 0; round < 2; ++round) {
        driveNextDialog([&](wxDialog& dialog) {
            auto w = newBillWidgets(dialog);
            EXPECT_EQ(dialog.GetTitle(), "Bill");
            EXPECT_EQ(test::texts(dialog), "Title|Price|USD|Description|Payment type|");
            EXPECT_EQ(w.title->GetValue(), "");
            EXPECT_EQ(w.price->GetValue(), "");
            EXPECT_EQ(w.descr->GetValue(), "");
            EXPECT_TRUE(w.descr->IsMultiLine());
            EXPECT_FALSE(w.title->HasFlag(wxTE_PROCESS_ENTER));
            EXPECT_FALSE(w.price->HasFlag(wxTE_PROCESS_ENTER));
            ASSERT_EQ(w.paymentType->GetCount(), 4u);
            EXPECT_EQ(w.paymentType->GetString(1), "PayPal");
            EXPECT_EQ(w.paymentType->GetSelection(), 0);
            EXPECT_EQ(wxWindow::FindFocus(), w.title);
            EXPECT_EQ(dialog.GetDefaultItem(), nullptr);  // Enter confirms nothing
            EXPECT_NE(test::buttonWithId(dialog, wxID_CANCEL), nullptr);
            // The grid's second column grows with the dialog.
            EXPECT_TRUE(formGrid(dialog)->IsColGrowable(1));
            // What the first round leaves behind must not reach the second.
            fill(w, "left over", "5", "text", 3);
            if (round == 0) {
                test::keepShot(dialog, "new-bill");
            }
            click(*w.ok);
        });
        // The driver is queued before this call, because newBillDialog returns only once the
        // dialog ends; price "5" gives 5 and choice 3 gives "other".
        std::optional<NewBillInput> result = newBillDialog(nullptr);
        EXPECT_EQ(result, (NewBillInput{"left over", 5, "text", "other"}));
    }
}

// Every ending, with or without a refused OK before it, gives nothing.
TEST(NewBillDialog, CancelEscapeAndTheCloseBoxGiveNothingAlsoAfterARefusal) {
    const std::pair<const char*, std::function<void(wxDialog&)>> ways[] = {
        {"Cancel", [](wxDialog& d) { click(*test::buttonWithId(d, wxID_CANCEL)); }},
        {"Escape", [](wxDialog& d) { test::pressEscape(d); }},
        {"close box", [](wxDialog& d) { d.Close(); }},
    };
    for (const auto& [how, end] : ways) {
        for (bool refusedFirst : {false, true}) {
            driveNextDialog([&, end = end](wxDialog& dialog) {
                auto w = newBillWidgets(dialog);
                fill(w, "A", "12.5", "", 1);
                if (refusedFirst) {
                    w.price->ChangeValue("abc");
                    // Answers the refusal box that the bad price "abc" brings up; a pending count
                    // of 0 afterwards shows that the box did come and took the answer.
                    answerNextDialog(wxID_OK);
                    click(*w.ok);
                }
                end(dialog);
            });
            EXPECT_EQ(newBillDialog(nullptr), std::nullopt) << how;
            EXPECT_EQ(test::pendingDialogReplies(), 0u) << how;
        }
    }
}

// A blank title ("  ") counts as empty, and the title is checked before the price, so "abc" still
// gets the title message; a comma decimal, 0 and 1e10 are refused as prices.
TEST(NewBillDialog, ARefusedOkShowsItsMessageFocusesTheEntryAndKeepsTheInput) {
    struct Case {
        const char* title;
        const char* price;
        const char* message;
        bool focusOnPrice;
    } cases[] = {
        {"  ", "12.5", "Please enter bill title.", false},
        {"", "abc", "Please enter bill title.", false},
        {"A", "12,50", "This is not a valid price.", true},
        {"A", "0", "This is not a valid price.", true},
        {"A", "1e10", "This is not a valid price.", true},
    };
    for (const Case& c : cases) {
        // Cleared so that this case's dialog is the first shown and its refusal box the second.
        test::clearDialogs();
        driveNextDialog([&](wxDialog& dialog) {
            auto w = newBillWidgets(dialog);
            fill(w, c.title, c.price, " note ", 2);
            // Focus is moved away first, so the check below shows that the refusal moves it to the
            // faulty entry.
            w.descr->SetFocus();
            answerNextDialog(wxID_OK);
            click(*w.ok);
            ASSERT_EQ(shownDialogs().size(), 2u);
            EXPECT_EQ(shownDialogs()[1].title, "Bill");
            EXPECT_EQ(shownDialogs()[1].message, c.message);
            EXPECT_TRUE(dialog.IsModal());
            EXPECT_EQ(wxWindow::FindFocus(), c.focusOnPrice ? w.price : w.title) << c.message;
            EXPECT_EQ(w.title->GetValue().utf8_string(), c.title);
            EXPECT_EQ(w.price->GetValue().utf8_string(), c.price);
            // Corrected, the same dialog accepts.
            fill(w, "Fixed", "7", " note ", 2);
            click(*w.ok);
        });
        // The description " note " comes back trimmed, and choice 2 gives "moneybookers".
        EXPECT_EQ(newBillDialog(nullptr), (NewBillInput{"Fixed", 7, "note", "moneybookers"}));
    }
}

// The label texts and entry values the view should show, and whether it offers "Confirm payment".
struct ViewCase {
    const char* name;
    BillEntry bill;
    std::vector<std::string> labels;
    std::vector<std::string> values;
    bool confirmOffered;
};

// Prices show two decimals. With information present, even empty, there is an extra row:
// "Transaction ID" for PayPal and "Payment comment" otherwise. Credit card shows neither a payment
// type nor information. Confirm is left out for exactly "done" and "cancelled" and for credit
// card, so "Done" and "refunded" count as open. An unknown key shows as it stands.
const ViewCase viewCases[] = {
    {"paypal new",
     {12.5, "paypal", "Shoes", "Red ones", "new", std::nullopt},
     {"Title", "Price", "Description", "Payment type"},
     {"Shoes", "12.50", "Red ones", "PayPal"},
     true},
    {"paypal claimed with information",
     {100, "paypal", "T", "D", "claimed", "TX-9"},
     {"Title", "Price", "Description", "Payment type", "Transaction ID"},
     {"T", "100.00", "D", "PayPal", "TX-9"},
     true},
    {"empty information still has its row",
     {1, "paypal", "T", "D", "new", ""},
     {"Title", "Price", "Description", "Payment type", "Transaction ID"},
     {"T", "1.00", "D", "PayPal", ""},
     true},
    {"moneybookers",
     {1, "moneybookers", "T", "D", "claimed", "note"},
     {"Title", "Price", "Description", "Payment type", "Payment comment"},
     {"T", "1.00", "D", "Moneybookers", "note"},
     true},
    {"other, done",
     {5, "other", "T", "D", "done", "x"},
     {"Title", "Price", "Description", "Payment type", "Payment comment"},
     {"T", "5.00", "D", "Other", "x"},
     false},
    {"cancelled",
     {5, "paypal", "T", "D", "cancelled", std::nullopt},
     {"Title", "Price", "Description", "Payment type"},
     {"T", "5.00", "D", "PayPal"},
     false},
    {"credit card, open, with information",
     {5, "cc", "T", "D", "claimed", "x"},
     {"Title", "Price", "Description"},
     {"T", "5.00", "D"},
     false},
    {"credit card, done",
     {5, "cc", "T", "D", "done", std::nullopt},
     {"Title", "Price", "Description"},
     {"T", "5.00", "D"},
     false},
    {"status in other letter case is open",
     {5, "paypal", "T", "D", "Done", std::nullopt},
     {"Title", "Price", "Description", "Payment type"},
     {"T", "5.00", "D", "PayPal"},
     true},
    {"unknown status is open",
     {5, "other", "T", "D", "refunded", std::nullopt},
     {"Title", "Price", "Description", "Payment type"},
     {"T", "5.00", "D", "Other"},
     true},
    {"key the table lacks",
     {5, "wire", "T", "D", "claimed", "ref 7"},
     {"Title", "Price", "Description", "Payment type", "Payment comment"},
     {"T", "5.00", "D", "wire", "ref 7"},
     true},
};

TEST(BillView, RowsAndButtonsForEachStatusAndPaymentType) {
    for (const ViewCase& c : viewCases) {
        driveNextDialog([&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "Bill") << c.name;
            std::vector<std::string> labels, values;
            for (wxStaticText* t : widgetsOf<wxStaticText>(dialog))
                labels.push_back(t->GetLabel().utf8_string());
            for (wxTextCtrl* e : widgetsOf<wxTextCtrl>(dialog)) {
                values.push_back(e->GetValue().utf8_string());
                // Every entry of the view is read-only.
                EXPECT_FALSE(e->IsEditable()) << c.name;
            }
            EXPECT_EQ(labels, c.labels) << c.name;
            EXPECT_EQ(values, c.values) << c.name;
            // The third entry, the description, is multi-line.
            EXPECT_TRUE(widgetsOf<wxTextCtrl>(dialog).at(2)->IsMultiLine()) << c.name;

            std::vector<std::string> buttons;
            for (wxButton* b : widgetsOf<wxButton>(dialog))
                buttons.push_back(b->GetLabel().utf8_string());
            auto* close = test::buttonWithId(dialog, wxID_CANCEL);
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(close->GetLabel(), "Close");
            auto* confirm = test::buttonWithId(dialog, wxID_OK);
            EXPECT_EQ(confirm != nullptr, c.confirmOffered) << c.name;
            if (confirm) {
                EXPECT_EQ(confirm->GetLabel(), "Confirm payment");
                EXPECT_LT(confirm->GetPosition().x, close->GetPosition().x) << c.name;
            }
            // The buttons stand at the right edge, inside the margin.
            wxWindow* panel = close->GetParent();
            // GetRight is the last pixel column, so +1 gives Close's right edge, which must lie 5
            // pixels inside its parent's client width.
            EXPECT_EQ(close->GetRect().GetRight() + 1, panel->GetClientSize().x - 5) << c.name;
            wxFlexGridSizer* grid = formGrid(dialog);
            ASSERT_NE(grid, nullptr);
            // Unlike the new-bill dialog, no column of the view's grid grows.
            EXPECT_FALSE(grid->IsColGrowable(0) || grid->IsColGrowable(1)) << c.name;
            // Only the claimed PayPal case is kept as a screenshot.
            if (&c == &viewCases[1]) {
                test::keepShot(dialog, "bill-view");
            }
            click(*close);
        });
        // Leaving with Close reports no confirmation.
        EXPECT_FALSE(billViewDialog(nullptr, c.bill)) << c.name;
    }
}

TEST(BillView, OnlyConfirmPaymentConfirms) {
    const BillEntry bill{12.5, "paypal", "T", "D", "claimed", "TX"};
    const std::pair<const char*, std::function<void(wxDialog&)>> ways[] = {
        {"Confirm payment",
         [](wxDialog& d) { click(*test::buttonLabelled(d, "Confirm payment")); }},
        {"Close", [](wxDialog& d) { click(*test::buttonWithId(d, wxID_CANCEL)); }},
        {"Escape", [](wxDialog& d) { test::pressEscape(d); }},
        {"close box", [](wxDialog& d) { d.Close(); }},
    };
    for (const auto& [how, end] : ways) {
        driveNextDialog([end = end](wxDialog& dialog) { end(dialog); });
        // Only "Confirm payment" gives true; Close, Escape and the close box give false.
        EXPECT_EQ(billViewDialog(nullptr, bill), std::string(how) == "Confirm payment") << how;
    }
}

}  // namespace
}  // namespace qm
