// The program: starts the local TLS relay, then the GUI with the main window, whose actions it
// fills in with the features above the shell.
#include "app/program_actions.h"
#include "platform/platform.h"
#include "session/engine_conn.h"
#include "session/config.h"
#include "session/engine_init.h"
#include "shell/main_window.h"
#include "signin/curl_library.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace qm {
namespace {

class QuillMereApp : public wxApp {
public:
    bool OnInit() override {
        mainWindow(programActions());
        return true;
    }
    // A failure that escapes an event handler ends that handler only; the loop goes on.
    bool OnExceptionInMainLoop() override {
        try {
            throw;
        } catch (const std::exception& e) {
            debugLog(std::string("event handler: ") + e.what());
        } catch (...) {
            debugLog("event handler: unknown failure");
        }
        return true;
    }
    void OnUnhandledException() override { OnExceptionInMainLoop(); }
};

// Shows why the program cannot start, before any window of it is shown, and gives the exit status.
int startFailure(const std::string& program, const std::string& why) {
    platform().messageBox(nullptr, why, program, wxOK | wxICON_ERROR | wxCENTRE);
    return 1;
}

}  // namespace
}  // namespace qm

wxIMPLEMENT_APP_NO_MAIN(qm::QuillMereApp);

int main(int argc, char** argv) {
    const std::string program =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "quillmere";
    // The update check needs libcurl before the window shows; loading it meanwhile on a thread
    // of its own overlaps the GUI toolkit's start.
    qm::startLoadingCurl();
    if (!wxEntryStart(argc, argv)) {
        std::cerr << program << ": the GUI toolkit cannot start (no display?)\n";
        return 1;
    }
    int status = 0;
    bool running = false;
    try {
        qm::initEngine();
        qm::checkSettings();
        running = wxTheApp->CallOnInit();
        if (!running) status = 1;
        // The relay reads the trust store once the event loop has started, which is when the
        // window's map request goes out to the X server. Asked any earlier, the woken relay thread
        // takes a single CPU from the GUI thread for milliseconds before the window is mapped.
        if (running) wxTheApp->CallAfter([] { qm::readRelayTrustStore(); });
    } catch (const std::exception& e) {
        status = qm::startFailure(program, e.what());
    } catch (...) {
        status = qm::startFailure(program, "Unknown failure at start-up");
    }
    if (running && status == 0) {
        wxTheApp->OnRun();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return status;
}
