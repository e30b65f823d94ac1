#pragma once
// The small modal dialog that states something and offers one action: a message, the action's
// button (wxID_OK) and the stock Cancel button. The connection-loss and version-mismatch dialogs
// are made with it.

#include <functional>
#include <string>

class wxWindow;

namespace qm {

// Runs the dialog over `parent` and returns once it is closed and destroyed. The action runs from
// its button, before the dialog closes, unless Exit was picked meanwhile; Cancel, Escape and the
// close box run nothing.
void offerDialog(wxWindow* parent, const std::string& title, const std::string& message,
                 const std::string& actionLabel, const std::function<void()>& action);

}  // namespace qm
