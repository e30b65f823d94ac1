#pragma once
// The update check as the program runs it: against the configured site, then acted on.

#include <functional>

#include "signin/update_check.h"
#include "signin/update_result.h"

class wxWindow;

namespace qm {

// The configured site: "version-url" and "exe-url" of section "server", the user's temporary
// folder and the program's version.
UpdateSite configuredSite();

// Checks the configured version file, asks the seller and downloads the installer when accepted.
UpdateResult checkForUpdates(bool manual, wxWindow* parent);

// Runs one update check and acts on it: carries on, or runs beforeExit and ends the program
// (after starting the downloaded installer for New). A second check while one runs does nothing.
// When Exit was picked while the check ran, it acts on nothing: that exit ends the program.
void runUpdateCheck(bool manual, const std::function<void()>& beforeExit);

// The same against an explicit site.
void runUpdateCheckAt(const UpdateSite& site, bool manual, const std::function<void()>& beforeExit);

}  // namespace qm
