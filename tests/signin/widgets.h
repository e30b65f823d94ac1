#pragma once
// Finding the widgets of a dialog under test and acting on them as the seller would.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace qm::test {

// Every descendant of `top` of class W, in creation order.
template <class W>
std::vector<W*> widgetsOf(wxWindow& top) {
    std::vector<W*> found;
    for (wxWindow* child : top.GetChildren()) {
        if (auto* w = dynamic_cast<W*>(child)) found.push_back(w);
        for (W* w : widgetsOf<W>(*child)) found.push_back(w);
    }
    return found;
}

inline wxButton* buttonLabelled(wxWindow& top, const std::string& label) {
    for (wxButton* b : widgetsOf<wxButton>(top))
        if (b->GetLabel().utf8_string() == label) return b;
    return nullptr;
}

inline wxButton* buttonWithId(wxWindow& top, int id) {
    for (wxButton* b : widgetsOf<wxButton>(top))
        if (b->GetId() == id) return b;
    return nullptr;
}

inline void pressEnter(wxTextCtrl& entry) {
    wxCommandEvent event(wxEVT_TEXT_ENTER, entry.GetId());
    event.SetEventObject(&entry);
    entry.ProcessWindowEvent(event);
}

inline void pressEscape(wxDialog& dialog) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(&dialog);
    dialog.ProcessWindowEvent(key);
}

inline std::string texts(wxWindow& top) {
    std::string all;
    for (wxStaticText* t : widgetsOf<wxStaticText>(top)) all += t->GetLabel().utf8_string() + "|";
    return all;
}

}  // namespace qm::test
