/*
 * Builds the update site from the configured server URLs, the temporary folder and the program's
 * version, and runs a check against it. runUpdateCheckAt logs a std::exception from the check and
 * then treats the check as Continue. It acts on the result only while no exit has been requested.
 */
#include "signin/update_run.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "session/config.h"
#include "session/engine_conn.h"
#include "session/version.h"
#include "shell/exit_request.h"
#include "signin/update_check.h"

namespace qm {

UpdateSite configuredSite() {
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    UpdateSite site;
    site.versionUrl = serverVersionUrl();
    site.exeUrl = serverExeUrl();
    // When the temporary directory cannot be found, "/tmp" is used instead.
    site.tempRoot = error ? std::string("/tmp") : temp.string();
    site.ownVersion = version;
    return site;
}

UpdateResult checkForUpdates(bool manual, wxWindow* parent) {
    return checkForUpdatesAt(configuredSite(), manual, parent);
}

void runUpdateCheck(bool manual, const std::function<void()>& beforeExit) {
    runUpdateCheckAt(configuredSite(), manual, beforeExit);
}

void runUpdateCheckAt(const UpdateSite& site, bool manual, const std::function<void()>& beforeExit) {
    // Starts as Continue, so a check that throws leaves the program running.
    UpdateResult result = Continue{};
    try {
        result = checkForUpdatesAt(site, manual, nullptr);
    } catch (const std::exception& e) {
        debugLog(std::string("update check: ") + e.what());
    }
    // Exit was picked while the check ran: that exit ends the program, with nothing started.
    if (exitRequested()) return;
    actOnUpdate(result, beforeExit);
}

}  // namespace qm
