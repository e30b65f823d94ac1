#pragma once
// The "Login" dialog itself, apart from what is done with its result.

#include <optional>
#include <string>

#include "shell/gui_state.h"

class wxWindow;

namespace qm {

// Asks for a login name and a password over `parent`, pre-filled from `stored` (the password only
// when it was to be remembered). Gives the accepted credentials; nothing after Cancel, Escape,
// the close box or "Register Online", which opens `registerUrl`.
std::optional<Credentials> askLogin(wxWindow* parent, const Credentials& stored,
                                    const std::string& registerUrl);

}  // namespace qm
