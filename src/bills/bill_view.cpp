#include "bills/bill_view.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bills/bill_status.h"
#include "bills/bill_text.h"
#include "bills/payment_types.h"
#include "shell/dialog_layout.h"

namespace qm {
namespace {

struct ViewRow {
    std::string label;
    wxTextCtrl* value;
};

wxTextCtrl* readOnlyEntry(wxPanel* panel, const std::string& text, long style = 0) {
    return new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition,
                          wxDefaultSize, style | wxTE_READONLY);
}

std::optional<ViewRow> paymentTypeRow(wxPanel* panel, const std::string& key) {
    if (key == kCreditCardKey) return std::nullopt;
    return ViewRow{"Payment type", readOnlyEntry(panel, paymentTypeLabelOf(key))};
}

// A present but empty information still gives its row.
std::optional<ViewRow> paymentInfoRow(wxPanel* panel, const std::string& key,
                                      const std::optional<std::string>& mInfo) {
    if (key == kCreditCardKey || !mInfo) return std::nullopt;
    return ViewRow{paymentInfoLabelOf(key), readOnlyEntry(panel, *mInfo)};
}

// Labels at the top left of their cells; the entries fill their cells' width, the description
// keeps its minimum size; no row or column of the grid grows. The buttons sit at the right.
void layoutBillView(wxDialog& dialog, wxPanel& panel, const std::vector<ViewRow>& rows,
                    wxTextCtrl* descr, const std::vector<wxButton*>& buttons) {
    auto* grid = new wxFlexGridSizer(2, 10, 10);
    for (const ViewRow& row : rows) {
        grid->Add(new wxStaticText(&panel, wxID_ANY, wxString::FromUTF8(row.label)), 0,
                  wxALIGN_LEFT | wxALIGN_TOP);
        if (row.value == descr) {
            descr->SetMinSize(wxSize(300, 150));
            grid->Add(descr, 0, wxALIGN_LEFT | wxALIGN_TOP);
        } else {
            grid->Add(row.value, 0, wxEXPAND);
        }
    }
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttonRow->Add(buttons[i], 0, i + 1 < buttons.size() ? wxRIGHT : 0, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxBOTTOM, 10);
    column->Add(buttonRow, 0, wxALIGN_RIGHT);
    fitDialogPanel(dialog, panel, column, 5);
}

}  // namespace

bool billViewDialog(wxWindow* parent, const BillEntry& bill) {
    auto* dialog = new wxDialog(parent, wxID_ANY, "Bill", wxDefaultPosition, wxDefaultSize,
                                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    auto* panel = new wxPanel(dialog);
    std::vector<ViewRow> rows{
        {"Title", readOnlyEntry(panel, bill.shortdescr)},
        {"Price", readOnlyEntry(panel, printfDouble(bill.price))},
        {"Description", readOnlyEntry(panel, bill.descr, wxTE_MULTILINE)},
    };
    wxTextCtrl* descr = rows.back().value;
    auto* close = new wxButton(panel, wxID_CANCEL, "Close");
    wxButton* confirm = nullptr;
    if (!billIsClosed(bill.status) && bill.paymentType != kCreditCardKey)
        confirm = new wxButton(panel, wxID_OK, "Confirm payment");
    for (auto row : {paymentTypeRow(panel, bill.paymentType),
                     paymentInfoRow(panel, bill.paymentType, bill.mInfo)})
        if (row) rows.push_back(*row);
    std::vector<wxButton*> buttons;
    if (confirm) buttons.push_back(confirm);
    buttons.push_back(close);
    layoutBillView(*dialog, *panel, rows, descr, buttons);

    // Close needs no handler: the toolkit ends the loop for the Cancel id, as for Escape and the
    // close box. The confirm handler is held by the button and does nothing once the loop is over.
    struct Run {
        bool confirmed = false;
        bool over = false;
    };
    auto run = std::make_shared<Run>();
    if (confirm)
        confirm->Bind(wxEVT_BUTTON, [dialog, run](wxCommandEvent&) {
            if (run->over) return;
            run->confirmed = true;
            run->over = true;
            dialog->EndModal(0);
        });

    dialog->ShowModal();
    run->over = true;
    dialog->Destroy();
    return run->confirmed;
}

}  // namespace qm
