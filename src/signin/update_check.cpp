/*
 * Performs one update check against an UpdateSite. It fetches the capped version file, lets
 * decideUpdate classify it, asks the seller through message boxes and downloads the installer
 * under a progress dialog. Every path ends in an UpdateResult: Continue, New with the installer
 * path, or Abort when a critical update is refused or its download fails. A static flag reset by a
 * scope guard makes a nested check return Continue at once. actOnUpdate turns a non-Continue
 * result into starting the installer and ending the process.
 */
#include "signin/update_check.h"

#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <algorithm>

#include "platform/platform.h"
#include "session/engine_conn.h"
#include "shell/exit_request.h"
#include "signin/version_order.h"

namespace qm {

namespace {

// Upper bound in bytes passed to fetchText for the version file.
constexpr std::size_t versionFileCap = 4096;
// Number of steps in the download progress bar.
constexpr int progressRange = 1000;

int askSeller(const std::string& text, const std::string& caption, long style) {
    return platform().messageBox(nullptr, text, caption, style);
}

// A failed check only shows a box and gives Continue, so it never ends the program.
UpdateResult updateCheckFailed() {
    askSeller("Unable to check for updates", "Error", wxOK | wxICON_ERROR);
    return Continue{};
}

void noUpdateInfo() {
    askSeller("No new version is available yet", "No update", wxOK | wxICON_INFORMATION);
}

void downloadFailed() {
    askSeller("Download error", "Error", wxOK | wxICON_ERROR);
}

bool acceptCriticalUpdate() {
    return askSeller("You need to obtain the newer version because otherwise you will not be able "
                     "to sign in.\nIf you press \"Cancel\" the program will be terminated. Ok?",
                     "Critical update", wxOK | wxCANCEL | wxICON_EXCLAMATION) == wxID_OK;
}

bool acceptOptionalUpdate(const std::string& latest) {
    return askSeller("Version " + latest + " is available.\nDownload (the program will be terminated)?",
                     "Update", wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

// The progress dialog of a download: a bar while the length is known, a pulse while it is not.
class DownloadDialog : public DownloadProgress {
public:
    explicit DownloadDialog(wxWindow* parent)
        : dialog_("Downloading new installation", "Please, wait until the downloading completes",
                  progressRange, parent, wxPD_AUTO_HIDE | wxPD_CAN_ABORT | wxPD_REMAINING_TIME) {}

    // The seller's Cancel, or an exit asked for meanwhile, cancels the download.
    bool update(std::uint64_t done, std::optional<std::uint64_t> size) override {
        if (exitRequested()) return false;
        // With no known length the bar pulses; Pulse and Update return false once Cancel was
        // pressed, which cancels the download.
        if (!size) return dialog_.Pulse();
        // Held below the end: the dialog's end is reached only by a complete download.
        auto share = std::min<std::uint64_t>(done, *size) * (progressRange - 1) / *size;
        return dialog_.Update(static_cast<int>(share));
    }

private:
    // Declared before dialog_, so it is constructed before the dialog and destroyed after it.
    ModalLoop loop_;  // the dialog's updates run the event loop for the whole download
    wxProgressDialog dialog_;
};

// What a download that did not complete asks of the caller.
UpdateResult downloadFailure(bool critical) {
    // A critical update that cannot be installed ends the program; an optional one lets it carry
    // on.
    if (critical) return Abort{};
    return Continue{};
}

}  // namespace

UpdateResult downloadInstaller(const UpdateSite& site, bool critical, wxWindow* parent) {
    // Exit picked while the seller was asked: nothing is downloaded.
    if (exitRequested()) return downloadFailure(critical);
    auto folder = privateDownloadFolder(site.tempRoot);
    if (!folder) {
        debugLog("download folder: " + folder.error());
        downloadFailed();
        return downloadFailure(critical);
    }
    DownloadOutcome outcome;
    {
        DownloadDialog dialog(parent);
        outcome = downloadFile(site.exeUrl, *folder, dialog, site.downloadLimits);
    }
    switch (outcome.end) {
    case DownloadEnd::Complete:
        return New{outcome.path};
    case DownloadEnd::Cancelled:
        // A cancelled download shows no "Download error" box.
        return downloadFailure(critical);
    case DownloadEnd::Failed:
        break;
    }
    debugLog("download: " + outcome.why);
    if (!exitRequested()) downloadFailed();
    return downloadFailure(critical);
}

UpdateResult checkForUpdatesAt(const UpdateSite& site, bool manual, wxWindow* parent) {
    // Static, so a check reached from a menu during a download sees it set; Done's destructor
    // clears it on every return and on exceptions.
    static bool running = false;
    if (running) return Continue{};
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;

    auto body = fetchText(site.versionUrl, versionFileCap, site.versionLimits);
    if (!body) return updateCheckFailed();
    auto offer = decideUpdate(*body, site.ownVersion);
    // A version file that cannot be read gets the same failure box as a failed fetch.
    if (!offer) return updateCheckFailed();
    if (std::holds_alternative<CriticalUpdate>(*offer)) {
        if (!acceptCriticalUpdate()) return Abort{};
        return downloadInstaller(site, true, parent);
    }
    if (const auto* optional = std::get_if<OptionalUpdate>(&*offer)) {
        if (!acceptOptionalUpdate(optional->latest)) return Continue{};
        return downloadInstaller(site, false, parent);
    }
    // An automatic check with nothing new stays silent; only a manual one says so.
    if (manual) noUpdateInfo();
    return Continue{};
}

void actOnUpdate(const UpdateResult& result, const std::function<void()>& beforeExit) {
    if (std::holds_alternative<Continue>(result)) return;
    // Only New starts the installer; both New and Abort then run beforeExit and exit with status
    // 0.
    if (const auto* downloaded = std::get_if<New>(&result))
        platform().startProcess({downloaded->path});
    if (beforeExit) beforeExit();
    platform().exitProcess(0);
}

}  // namespace qm
