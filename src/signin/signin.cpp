/*
 * Ties sign-in, entity announcement, connection loss and update checks to the shared GUI state.
 * loginDialog blocks re-entry with a file-level flag, asks through askLogin, stores the accepted
 * credentials and calls signIn. signIn clears the connection's pending items and requests, starts
 * a session, switches the button to sign-out and sends "clientOnline". That reply either removes
 * the room pages left from earlier sessions or opens the version mismatch dialog. entityOnline
 * chains "sellerOnline" calls, each started from the previous reply, and onIOFail signs out and
 * then offers to sign in again with the stored credentials.
 */
#include "signin/signin.h"

#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "rooms/room_page.h"
#include "rooms/roster_item.h"
#include "session/config.h"
#include "session/engine_conn.h"
#include "session/version.h"
#include "shell/gui_state.h"
#include "signin/login_dialog.h"
#include "signin/offer_dialog.h"
#include "signin/sign_button.h"
#include "signin/sign_out.h"
#include "signin/update_check.h"

namespace qm {

namespace {

bool sessionRecorded(const GuiState& gui) {
    // A session counts as recorded while the connection holds a thread; a missing connection
    // counts as none.
    return gui.guiConn && gui.guiConn->connThread != nullptr;
}

bool isTrue(const std::optional<Value>& result) {
    // Only a boolean true is true: an absent result, any other value type or false all give false.
    const auto* flag = result ? std::get_if<ValueBool>(&*result) : nullptr;
    return flag && flag->value;
}

// Removes the room pages that earlier sessions left. Pages that the new session opened before
// its version was accepted stay.
void dropLeftOverPages(GuiState& gui, const std::vector<PageCell>& leftOver) {
    // When every current page is left over, all pages go in one step; otherwise only left-over
    // pages still present are removed, skipping any closed meanwhile.
    if (*gui.pageCells == leftOver) {
        gui.roomBook->DeleteAllPages();
        gui.pageCells->clear();
        return;
    }
    for (const PageCell& cell : leftOver)
        if (std::ranges::find(*gui.pageCells, cell) != gui.pageCells->end())
            removeRoomPage(gui, cell);
}

ReplyHandler clientOnlineReply(GuiState& gui, std::vector<PageCell> leftOver) {
    // leftOver is the snapshot of page cells taken when signIn sent the call; the handler keeps
    // its own copy.
    return [&gui, leftOver = std::move(leftOver)](std::int32_t, std::optional<Value> result,
                                                  std::optional<Value>) {
        if (isTrue(result))
            dropLeftOverPages(gui, leftOver);
        else
            versionMismatchDialog(gui);
    };
}

// For example oneStructCall("sellerOnline", "entId", ValueInt{7}) gives a call with one parameter,
// a struct whose single member is entId = 7.
MethodCall oneStructCall(std::string method, std::string member, Value value) {
    return MethodCall{std::move(method),
                      {ValueStruct{Members{Member{std::move(member), std::move(value)}}}}};
}

// The entity's roster item and state, filed in the current session.
void fileEntity(GuiState& gui, const SelEntInfo& entity) {
    // Throws StateFault when no session state exists. insert_or_assign replaces an earlier entry
    // for the same entId, and the roster text is "name (nick)", e.g. "Shop (ann)".
    modifyCell(gui.guiSession, [&](std::optional<SessionState> state) {
        if (!state) throw StateFault("Not initialised");
        EntityState fresh;
        fresh.entItem =
            addBoldItem(*gui.rosterTree, gui.rosterRoot, entity.entName + " (" + entity.nick + ")");
        fresh.entNick = entity.nick;
        state->sessEntities.insert_or_assign(entity.entId, makeCell(std::move(fresh)));
        return state;
    });
}

// Lives for the whole program; it is set only while askLogin runs.
bool loginDialogOpen = false;

}  // namespace

void loginDialog(GuiState& gui) {
    // The taskbar menu stays usable while a modal dialog is open, so it can ask again.
    if (loginDialogOpen || sessionRecorded(gui)) return;
    const std::string registerUrl = serverRegUrl();
    loginDialogOpen = true;
    std::optional<Credentials> accepted;
    try {
        // The flag is cleared before the exception goes on, so a failed dialog never blocks later
        // logins.
        accepted = askLogin(gui.mainFrame, *gui.credentials, registerUrl);
    } catch (...) {
        loginDialogOpen = false;
        throw;
    }
    loginDialogOpen = false;
    // A session may have been started from elsewhere while the dialog was open.
    if (!accepted || sessionRecorded(gui)) return;
    *gui.credentials = *accepted;
    signIn(gui, accepted->login, accepted->password);
}

void signIn(GuiState& gui, const std::string& login, const std::string& password) {
    if (sessionRecorded(gui)) return;
    EngineConn& conn = *gui.guiConn;
    gui.mainFrame->SetTitle(wxString::FromUTF8(stringsTitle() + " - " + login));
    // The pending items are taken and queued requests are popped until none are left, so the new
    // session starts with empty queues.
    conn.connItems.take();
    loopUntil([&] { return conn.connRequests.size() == 0; }, [&] { conn.connRequests.tryPop(); });
    startSession(conn, login, password);
    offerSignOut(gui);
    rpcCall(conn, oneStructCall("clientOnline", "version", ValueString{version}),
            clientOnlineReply(gui, *gui.pageCells));
}

void entityOnline(GuiState& gui, const std::vector<SelEntInfo>& entities) {
    if (entities.empty()) return;
    // Copied by value because the reply handler runs after this call returns and `entities` may be
    // gone.
    const SelEntInfo first = entities.front();
    std::vector<SelEntInfo> rest(entities.begin() + 1, entities.end());
    rpcCall(*gui.guiConn, oneStructCall("sellerOnline", "entId", ValueInt{first.entId}),
            [&gui, first, rest = std::move(rest)](std::int32_t, std::optional<Value> result,
                                                  std::optional<Value>) {
                // A refused entity stops the chain: with three entities and the second refused,
                // only the first is filed and the third is never announced.
                if (!isTrue(result)) return;
                fileEntity(gui, first);
                entityOnline(gui, rest);
            });
}

void onIOFail(const std::string& message, GuiState& gui) {
    debugLog("onIOFail");
    // The message is copied into the follow-up, which runs only after a recorded session has been
    // signed out.
    signOut(gui, [&gui, message] {
        offerDialog(gui.mainFrame, "Network error", message, "Reconnect", [&gui] {
            // Read when "Reconnect" is clicked, so credentials stored after the failure are the
            // ones used.
            const Credentials stored = *gui.credentials;
            signIn(gui, stored.login, stored.password);
        });
    });
}

void versionMismatchDialog(GuiState& gui) {
    offerDialog(gui.mainFrame, "Version mismatch",
                "Your QuillMere application is outdated.\n"
                "You'll need to download the latest version to sign in.",
                "Download now", [] { platform().openUrl(serverDownloadUrl()); });
}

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
    // Starts as Continue, so a check that throws leaves the program running.
    UpdateResult result = Continue{};
    try {
        result = checkForUpdates(manual, nullptr);
    } catch (const std::exception& e) {
        debugLog(std::string("update check: ") + e.what());
    }
    actOnUpdate(result, beforeExit);
}

}  // namespace qm
