#pragma once
// The update check behind checkForUpdates and runUpdateCheck, against an explicit download site
// so that tests can point it at a loopback server.

#include <functional>
#include <string>

#include "signin/http_fetch.h"
#include "signin/update_result.h"

class wxWindow;

namespace qm {

struct UpdateSite {
    std::string versionUrl;
    std::string exeUrl;
    std::string tempRoot;    // the private download folder is made inside it
    std::string ownVersion;  // the program's own version text
    // The automatic check runs before the main window shows, so a dead host must not hold it long.
    HttpLimits versionLimits{std::chrono::milliseconds(5000), std::chrono::milliseconds(10000),
                             std::chrono::seconds(10)};
    HttpLimits downloadLimits{std::chrono::milliseconds(10000), std::chrono::milliseconds(0),
                              std::chrono::seconds(60)};
};

// Fetches the version file, asks the seller and downloads the installer when accepted. A check
// started while another one runs (from a menu reached during a download) gives Continue at once.
UpdateResult checkForUpdatesAt(const UpdateSite& site, bool manual, wxWindow* parent);

// Downloads the installer under a progress dialog with a Cancel button. New only for a complete
// download; otherwise Abort when critical, else Continue, after a "Download error" box unless
// the seller cancelled. An exit asked for (shell/exit_request.h) cancels it, or keeps it from
// starting, without a box.
UpdateResult downloadInstaller(const UpdateSite& site, bool critical, wxWindow* parent);

// Carries on after Continue; otherwise starts the installer of New, runs beforeExit and ends the
// process with status 0.
void actOnUpdate(const UpdateResult& result, const std::function<void()>& beforeExit);

}  // namespace qm
