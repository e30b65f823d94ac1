/*
 * Builds the new-bill dialog, runs it modally and returns what the seller accepted. OK's handler
 * reads the four controls through a NewBillForm and passes their text to checkNewBill. It either
 * shows the refusal and refocuses an entry, or hands the values to `stop`, which stores them in a
 * shared Run and ends the modal loop. After ShowModal the Run is marked over and the dialog
 * destroyed; the result is whatever `stop` stored, or nothing.
 */
#include "bills/new_bill_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "bills/payment_types.h"
#include "platform/platform.h"
#include "shell/dialog_layout.h"

namespace qm {
namespace {

// The form holds non-owning pointers to the dialog's child windows; it is copied into OK's handler
// and used only while the modal loop runs.
struct NewBillForm {
    wxDialog* dialog;
    wxTextCtrl* title;
    wxTextCtrl* price;
    wxTextCtrl* descr;
    wxChoice* paymentType;
};

// The OK button's command: either one message box and the focus on the entry to correct, or the
// accepted values handed to `stop`.
void newBillOkHandler(const NewBillForm& form, const std::function<void(NewBillInput)>& stop) {
    // GetSelection gives -1 when nothing is selected. That maps to paymentTypes.size(), an index
    // past the table, which checkNewBill turns into the first key.
    const int selected = form.paymentType->GetSelection();
    auto checked =
        checkNewBill(form.title->GetValue().utf8_string(), form.price->GetValue().utf8_string(),
                     form.descr->GetValue().utf8_string(),
                     selected < 0 ? paymentTypes.size() : std::size_t(selected));
    if (auto* refusal = std::get_if<BillRefusal>(&checked)) {
        platform().messageBox(form.dialog, refusal->message, kBillCaption, wxOK | wxICON_ERROR);
        (refusal->focus == BillField::Title ? form.title : form.price)->SetFocus();
        return;
    }
    stop(std::get<NewBillInput>(std::move(checked)));
}

wxSizer* layoutNewBill(wxPanel* panel, const NewBillForm& form, wxButton* ok, wxButton* cancel) {
    auto label = [panel](const char* text) { return new wxStaticText(panel, wxID_ANY, text); };
    auto* grid = new wxFlexGridSizer(4, 2, 10, 10);
    // Only column 1 grows with the dialog, so the title, the price row and the payment choice
    // widen. The description is added without wxEXPAND and keeps its minimum size.
    grid->AddGrowableCol(1);
    grid->Add(label("Title"), 0, wxALIGN_LEFT | wxALIGN_TOP);
    grid->Add(form.title, 0, wxEXPAND);
    grid->Add(label("Price"), 0, wxALIGN_LEFT | wxALIGN_TOP);
    auto* priceRow = new wxBoxSizer(wxHORIZONTAL);
    priceRow->Add(form.price, 1, wxEXPAND | wxRIGHT, 10);
    priceRow->Add(label("USD"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(priceRow, 0, wxEXPAND);
    grid->Add(label("Description"), 0, wxALIGN_LEFT | wxALIGN_TOP);
    form.descr->SetMinSize(wxSize(300, 150));
    grid->Add(form.descr, 0, wxALIGN_LEFT | wxALIGN_TOP);
    grid->Add(label("Payment type"), 0, wxALIGN_LEFT | wxALIGN_TOP);
    grid->Add(form.paymentType, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxRIGHT, 10);
    buttons->Add(cancel);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxBOTTOM, 10);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    return column;
}

}  // namespace

std::optional<NewBillInput> newBillDialog(wxWindow* parent) {
    auto* dialog = new wxDialog(parent, wxID_ANY, kBillCaption, wxDefaultPosition, wxDefaultSize,
                                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    auto* panel = new wxPanel(dialog);
    NewBillForm form{dialog, new wxTextCtrl(panel, wxID_ANY), new wxTextCtrl(panel, wxID_ANY),
                     new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxTE_MULTILINE),
                     new wxChoice(panel, wxID_ANY)};
    for (const std::string& label : paymentTypeLabels())
        form.paymentType->Append(wxString::FromUTF8(label));
    // Selecting the first item up front means the choice starts with a selection whenever the
    // table has any labels.
    form.paymentType->SetSelection(0);
    // With the stock ids the buttons take their standard labels, and the toolkit ends the modal
    // loop on Cancel without a handler.
    auto* ok = new wxButton(panel, wxID_OK);
    auto* cancel = new wxButton(panel, wxID_CANCEL);
    fitDialogPanel(*dialog, *panel, layoutNewBill(panel, form, ok, cancel), 5);
    form.title->SetFocus();

    // The OK handler may outlive this call until the toolkit deletes the dialog, so what it
    // shares is held by it, and it does nothing once the modal loop is over.
    struct Run {
        std::optional<NewBillInput> result;
        bool over = false;
    };
    auto run = std::make_shared<Run>();
    auto stop = [dialog, run](NewBillInput input) {
        run->result = std::move(input);
        run->over = true;
        dialog->EndModal(0);
    };
    // The handler captures the form by value and shares `run` with `stop`. Its check of `over`
    // keeps a second OK, arriving after EndModal, from checking or storing anything.
    ok->Bind(wxEVT_BUTTON, [form, run, stop](wxCommandEvent&) {
        if (!run->over) newBillOkHandler(form, stop);
    });

    dialog->ShowModal();
    // Set after the loop returns, so any OK event delivered before the toolkit deletes the dialog
    // does nothing.
    run->over = true;
    dialog->Destroy();
    return run->result;
}

}  // namespace qm
