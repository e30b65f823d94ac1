#pragma once
// What the shell uses of sign-in and updates. Everything here runs on the GUI thread.

#include <functional>
#include <string>
#include <vector>

#include "signin/update_result.h"

class wxWindow;

namespace qm {

struct GuiState;
struct SelEntInfo;

// The modal "Login" dialog over the main frame; an accepted OK stores the credentials and signs in.
// Does nothing while a session is recorded or while another login dialog is open.
void loginDialog(GuiState& gui);

// Starts one server session and announces the program's version with "clientOnline". Does nothing
// while a session thread is recorded.
void signIn(GuiState& gui, const std::string& login, const std::string& password);

// Announces the seller online in each served entity, one "sellerOnline" call at a time.
void entityOnline(GuiState& gui, const std::vector<SelEntInfo>& entities);

// The reaction to a lost or failed connection: signs out, then offers "Reconnect" in the modal
// "Network error" dialog. Does nothing when no session is recorded.
void onIOFail(const std::string& message, GuiState& gui);

// The modal "Version mismatch" dialog with its "Download now" button.
void versionMismatchDialog(GuiState& gui);

// Checks the version file, asks the seller and downloads the installer when accepted.
UpdateResult checkForUpdates(bool manual, wxWindow* parent);

// Runs one update check and acts on it: carries on, or runs beforeExit and ends the program
// (after starting the downloaded installer for New). A second check while one runs does nothing.
void runUpdateCheck(bool manual, const std::function<void()>& beforeExit);

}  // namespace qm
