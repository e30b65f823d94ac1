/*
 * Tests sign-in against a bare signed-out window built by SignInTest, with an EngineConn whose
 * session reactions are no-ops. signIn is checked for what it queues and files. The clientOnline
 * reply is checked for how it prunes old room pages or shows the version mismatch. Further tests
 * cover entityOnline's one-at-a-time announcement chain, onIOFail's sign-out and reconnect offer,
 * and how loginDialog stores credentials. Replies are fed through matchReply with the id read from
 * connPending, and requests are read straight from connRequests, so no network is involved.
 */
#include "signin/entity_online.h"
#include "signin/io_fail.h"
#include "signin/login.h"
#include "signin/sign_in.h"
#include "signin/version_mismatch.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "dispatch/process_note.h"
#include "gui_test.h"
#include "platform/platform.h"
#include "session/config.h"
#include "session/engine_conn.h"
#include "shell/gui_state.h"
#include "widgets.h"

namespace qm {
namespace {

using test::answerNextDialog;
using test::driveNextDialog;
using test::shownDialogs;

// Builds a successful reply struct that always has a time member and has a result member only when
// one is given. With nullopt, the reply has no result at all.
RpcResponse replyWith(std::optional<Value> result) {
    Members members{{"time", ValueInt{1}}};
    if (result) members.emplace_back("result", *result);
    return Return{ValueStruct{members}};
}

// A signed-out window as the main window builds it: frame, sign-in button, roster with its hidden
// root, rooms notebook, and an engine connection whose session reactions do nothing.
class SignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(stringsTitle()));
        gui.mainFrame = frame;
        gui.signButton = new wxButton(frame, wxID_ANY, "Sign In");
        gui.rosterTree = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
        gui.rosterRoot = gui.rosterTree->AddRoot("");
        gui.roomBook = new wxNotebook(frame, wxID_ANY);
        gui.pageCells = makeCell(std::vector<PageCell>{});
        gui.blinkList = makeCell(std::vector<BlinkEntry>{});
        gui.credentials = makeCell(Credentials{});
        gui.guiSession = makeCell(std::optional<SessionState>{});
        gui.guiConn = std::make_shared<EngineConn>();
        // Every session reaction becomes a no-op, so nothing acts on the window unless a test
        // calls that path itself.
        SessionAction nothing = [](SessionSerial) {};
        for (SessionAction* a : {&conn().connWake, &conn().onAuthFailure, &conn().onConnLost,
                                 &conn().onConnFailed, &conn().onConflict})
            *a = nothing;
    }
    void TearDown() override {
        gui.guiConn.reset();  // stops and joins the session threads
        frame->Destroy();
    }

    EngineConn& conn() { return *gui.guiConn; }
    std::string title() const { return frame->GetTitle().utf8_string(); }
    std::string buttonLabel() const { return gui.signButton->GetLabel().utf8_string(); }

    // The requests queued and not yet sent, oldest first; takes them out of the channel.
    std::vector<EngineRequest> queued() {
        std::vector<EngineRequest> out;
        while (auto r = conn().connRequests.tryPop()) out.push_back(std::move(*r));
        return out;
    }

    // The id of the one reply handler filed, or "" when there is none or several.
    std::string pendingId() {
        return conn().connPending.size() == 1 ? conn().connPending.begin()->first : "";
    }

    // A room page with its page-index cell, filed as the newest page.
    PageCell addPage(const std::string& caption) {
        gui.roomBook->AddPage(new wxPanel(gui.roomBook), wxString::FromUTF8(caption));
        // The cell holds the page's notebook index. For example, with two pages already present,
        // the third page gets 2.
        PageCell cell = makeCell(static_cast<int>(gui.roomBook->GetPageCount()) - 1);
        // Inserting at the front keeps pageCells ordered newest first.
        gui.pageCells->insert(gui.pageCells->begin(), cell);
        return cell;
    }

    std::vector<std::string> pageCaptions() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < gui.roomBook->GetPageCount(); ++i)
            out.push_back(gui.roomBook->GetPageText(i).utf8_string());
        return out;
    }

    wxFrame* frame = nullptr;
    GuiState gui;
};

// Three keep-alives and one item are left over from before sign-in, and signIn must discard both.
// Setting connNextId to 7 shows that the first request takes the running id, not a fresh one.
TEST_F(SignInTest, DropsLeftOversAndSendsClientOnlineFirstWithTheRunningId) {
    for (int i = 0; i < 3; ++i) sendKeepAlive(conn());
    ASSERT_TRUE(conn().connItems.put({0, ItemNote{}}, std::stop_token{}));
    conn().connNextId = 7;

    signIn(gui, "anna", "secret");

    EXPECT_EQ(title(), stringsTitle() + " - anna");
    EXPECT_EQ(buttonLabel(), stringsSignOut());
    EXPECT_TRUE(conn().connThread != nullptr);
    EXPECT_TRUE(conn().connItems.empty());
    // The clientOnline reply handler is filed under the decimal string of its id.
    EXPECT_EQ(pendingId(), "7");
    auto requests = queued();
    ASSERT_EQ(requests.size(), 1u) << "the keep-alives queued while signed out are dropped";
    const auto* call = std::get_if<SendCall>(&requests[0]);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->id, "7");
    EXPECT_EQ(call->call, (MethodCall{"clientOnline",
                                      {ValueStruct{{{"version", ValueString{"0.2.1"}}}}}}));
}

TEST_F(SignInTest, DoesNothingWhileASessionIsRecorded) {
    signIn(gui, "anna", "secret");
    const SessionSerial first = conn().connThread->serial();
    // Draining clientOnline here means the later emptiness check sees only what the second signIn
    // would add.
    queued();
    signIn(gui, "bob", "other");
    EXPECT_EQ(conn().connThread->serial(), first);
    EXPECT_EQ(title(), stringsTitle() + " - anna");
    EXPECT_TRUE(queued().empty());
    // Still 1, so the second call drew no request id.
    EXPECT_EQ(conn().connNextId, 1);
}

TEST_F(SignInTest, AnEmptyLoginStillGivesTheTitleWithItsSeparator) {
    signIn(gui, "", "secret");
    EXPECT_EQ(title(), stringsTitle() + " - ");
}

// Pages added before signIn are dropped when the version is accepted, and the page added after it
// stays. Its cell is renumbered from 2 to 0 to match its new notebook position.
TEST_F(SignInTest, AcceptedVersionRemovesThePagesOfEarlierSessionsOnly) {
    addPage("old one");
    addPage("old two");
    signIn(gui, "anna", "secret");
    const std::string id = pendingId();
    PageCell fresh = addPage("opened by this session");
    matchReply(conn(), id, replyWith(ValueBool{true}));
    EXPECT_EQ(pageCaptions(), std::vector<std::string>{"opened by this session"});
    ASSERT_EQ(gui.pageCells->size(), 1u);
    EXPECT_EQ(gui.pageCells->front(), fresh);
    EXPECT_EQ(*fresh, 0);
    EXPECT_TRUE(shownDialogs().empty());
}

TEST_F(SignInTest, AcceptedVersionWithOnlyOldPagesEmptiesTheNotebook) {
    addPage("old");
    signIn(gui, "anna", "secret");
    matchReply(conn(), pendingId(), replyWith(ValueBool{true}));
    EXPECT_TRUE(pageCaptions().empty());
    EXPECT_TRUE(gui.pageCells->empty());
}

// Each round closes the previous session so that signIn can start again. Only ValueBool true
// counts as acceptance, so false, a missing result, the string "true" and the integer 1 all show
// the dialog. Cancelling that dialog keeps the session and the old pages.
TEST_F(SignInTest, AnythingButTrueShowsTheVersionMismatchAndKeepsTheSession) {
    const std::optional<Value> refusals[] = {
        ValueBool{false}, std::nullopt, ValueString{"true"}, ValueInt{1}};
    for (const auto& result : refusals) {
        test::clearDialogs();
        closeSession(conn(), {});
        signIn(gui, "anna", "secret");
        addPage("old");
        answerNextDialog(wxID_CANCEL, [](wxDialog& dialog) {
            EXPECT_EQ(test::texts(dialog),
                      "Your QuillMere application is outdated.\nYou'll need to download the "
                      "latest version to sign in.|");
            EXPECT_EQ(test::buttonWithId(dialog, wxID_OK)->GetLabel(), "Download now");
        });
        matchReply(conn(), pendingId(), replyWith(result));
        ASSERT_EQ(shownDialogs().size(), 1u);
        EXPECT_EQ(shownDialogs()[0].title, "Version mismatch");
        EXPECT_TRUE(conn().connThread != nullptr);
        EXPECT_EQ(title(), stringsTitle() + " - anna");
        EXPECT_FALSE(pageCaptions().empty()) << "the old pages stay";
    }
}

// A fault reply is neither acceptance nor refusal: no page is removed, no dialog appears and the
// session stays.
TEST_F(SignInTest, FaultReplyChangesNothing) {
    addPage("old");
    signIn(gui, "anna", "secret");
    matchReply(conn(), pendingId(), Fault{-1, "no"});
    EXPECT_TRUE(shownDialogs().empty());
    EXPECT_EQ(pageCaptions().size(), 1u);
    EXPECT_TRUE(conn().connThread != nullptr);
}

TEST_F(SignInTest, DownloadNowOpensTheConfiguredPage) {
    std::vector<std::string> opened;
    Platform fake = platform();
    // The swapped platform records the URL instead of opening it.
    fake.openUrl = [&](const std::string& url) { opened.push_back(url); };
    PlatformSwap swap(fake);
    driveNextDialog([](wxDialog& dialog) {
        test::click(*test::buttonLabelled(dialog, "Download now"));
    });
    versionMismatchDialog(gui);
    EXPECT_EQ(opened, std::vector<std::string>{serverDownloadUrl()});
    EXPECT_EQ(test::pendingDialogReplies(), 0u);
}

// The entity announcement, answered reply by reply.
class EntityOnlineTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        *gui.guiSession = SessionState{};
    }

    // The entity id of each "sellerOnline" call queued since the last look.
    std::vector<std::int32_t> announced() {
        std::vector<std::int32_t> ids;
        for (const auto& r : queued()) {
            // std::get throws if a queued request is not a SendCall, which fails the test.
            const auto& call = std::get<SendCall>(r).call;
            EXPECT_EQ(call.method, "sellerOnline");
            const auto& members = std::get<ValueStruct>(call.params.at(0)).members;
            EXPECT_EQ(members.size(), 1u);
            EXPECT_EQ(members.at(0).first, "entId");
            ids.push_back(std::get<ValueInt>(members.at(0).second).value);
        }
        return ids;
    }

    std::vector<std::string> rosterLabels() const {
        std::vector<std::string> out;
        wxTreeItemIdValue cookie;
        for (auto item = gui.rosterTree->GetFirstChild(gui.rosterRoot, cookie); item.IsOk();
             item = gui.rosterTree->GetNextChild(gui.rosterRoot, cookie)) {
            // Every entity row in the roster is expected in bold.
            EXPECT_TRUE(gui.rosterTree->IsBold(item));
            out.push_back(gui.rosterTree->GetItemText(item).utf8_string());
        }
        return out;
    }
};

// Each entity is sent only after the reply for the one before it accepts, so one id is queued per
// step. A roster label is the name followed by the nick in parentheses, and an empty nick gives
// "Cafe ()".
TEST_F(EntityOnlineTest, AnnouncesOneEntityAtATimeAndFilesEachAccepted) {
    entityOnline(gui, {{1, "Shop", "Anna"}, {2, "Cafe", ""}, {3, "Bar", "Bo"}});
    EXPECT_EQ(announced(), std::vector<std::int32_t>{1});
    matchReply(conn(), pendingId(), replyWith(ValueBool{true}));
    EXPECT_EQ(announced(), std::vector<std::int32_t>{2});
    matchReply(conn(), pendingId(), replyWith(ValueBool{true}));
    EXPECT_EQ(announced(), std::vector<std::int32_t>{3});
    matchReply(conn(), pendingId(), replyWith(ValueBool{true}));
    EXPECT_TRUE(announced().empty());
    EXPECT_TRUE(conn().connPending.empty());

    EXPECT_EQ(rosterLabels(), (std::vector<std::string>{"Shop (Anna)", "Cafe ()", "Bar (Bo)"}));
    const auto& entities = gui.guiSession->value().sessEntities;
    ASSERT_EQ(entities.size(), 3u);
    const EntityState& shop = *entities.at(1);
    EXPECT_EQ(shop.entNick, "Anna");
    EXPECT_EQ(gui.rosterTree->GetItemText(shop.entItem), "Shop (Anna)");
    EXPECT_TRUE(shop.entClients.empty());
    EXPECT_TRUE(shop.entColleagues.empty());
}

TEST_F(EntityOnlineTest, OnlyBooleanTrueGoesOn) {
    const std::optional<RpcResponse> refusals[] = {
        replyWith(ValueBool{false}), replyWith(ValueInt{1}), replyWith(ValueString{"true"}),
        replyWith(std::nullopt), RpcResponse{Fault{3, "no"}}};
    for (const auto& refusal : refusals) {
        *gui.guiSession = SessionState{};
        gui.rosterTree->DeleteChildren(gui.rosterRoot);
        entityOnline(gui, {{1, "Shop", "Anna"}, {2, "Cafe", "Cy"}, {3, "Bar", "Bo"}});
        matchReply(conn(), pendingId(), replyWith(ValueBool{true}));
        matchReply(conn(), pendingId(), *refusal);
        // The second reply refuses, so the chain stops. Entity 2 was sent but not filed, entity 3
        // never goes out, and no handler stays pending.
        EXPECT_EQ(announced(), (std::vector<std::int32_t>{1, 2})) << "3 is never announced";
        EXPECT_TRUE(conn().connPending.empty());
        EXPECT_EQ(rosterLabels(), std::vector<std::string>{"Shop (Anna)"});
        EXPECT_EQ(gui.guiSession->value().sessEntities.size(), 1u);
    }
}

// An empty list queues nothing. Both entries with id 4 are announced and get roster rows, but
// sessEntities is keyed by id, so the later nick Ann replaces Anna.
TEST_F(EntityOnlineTest, EmptyListSendsNothingAndADuplicateIdKeepsTheLaterEntity) {
    entityOnline(gui, {});
    EXPECT_TRUE(announced().empty());

    entityOnline(gui, {{4, "Shop", "Anna"}, {4, "Shop", "Ann"}});
    matchReply(conn(), pendingId(), replyWith(ValueBool{true}));
    matchReply(conn(), pendingId(), replyWith(ValueBool{true}));
    EXPECT_EQ(rosterLabels(), (std::vector<std::string>{"Shop (Anna)", "Shop (Ann)"}));
    const auto& entities = gui.guiSession->value().sessEntities;
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities.at(4)->entNick, "Ann");
}

TEST_F(EntityOnlineTest, ServedEntitiesNoteStartsAFreshSessionStateThenAnnounces) {
    entityOnline(gui, {{9, "Old", "Ann"}});
    matchReply(conn(), pendingId(), replyWith(ValueBool{true}));
    announced();

    // UserSellers replaces the whole session state with account 42, the new seller list and no
    // entities, and then announces the first seller.
    processNote(gui, UserSellers{42, {{1, "Shop", "Anna"}, {2, "Cafe", "Cy"}}});
    const SessionState& state = gui.guiSession->value();
    EXPECT_EQ(state.sessAccountId, 42);
    ASSERT_EQ(state.sessSellers.size(), 2u);
    EXPECT_EQ(state.sessSellers[1].entName, "Cafe");
    EXPECT_TRUE(state.sessEntities.empty()) << "entities of the earlier list are gone";
    EXPECT_EQ(announced(), std::vector<std::int32_t>{1});

    matchReply(conn(), pendingId(), replyWith(ValueBool{true}));
    EXPECT_EQ(announced(), std::vector<std::int32_t>{2});
    EXPECT_EQ(gui.guiSession->value().sessEntities.count(1), 1u);
}

TEST_F(SignInTest, NotificationsBeforeTheSessionFailAndChangeNothing) {
    // A client notification without session state throws StateFault and sends nothing.
    EXPECT_THROW(processNote(gui, ClientOnline{5, 6, 7, "visitor@site"}), StateFault);
    EXPECT_FALSE(gui.guiSession->has_value());
    EXPECT_TRUE(queued().empty());
}

// onIOFail resets the window before its dialog shows. Reconnect then signs in again with the
// stored login, giving a new session serial and the title with anna.
TEST_F(SignInTest, ConnectionLossSignsOutThenOffersReconnectWithTheStoredLogin) {
    *gui.credentials = Credentials{"anna", "typed", false};
    signIn(gui, "anna", "typed");
    const SessionSerial first = conn().connThread->serial();
    driveNextDialog([&](wxDialog& dialog) {
        EXPECT_EQ(title(), stringsTitle()) << "the window is reset before the dialog opens";
        EXPECT_TRUE(conn().connThread == nullptr);
        EXPECT_EQ(test::texts(dialog), "Connection to the server is lost|");
        EXPECT_EQ(wxWindow::FindFocus(), test::buttonWithId(dialog, wxID_OK));
        test::click(*test::buttonLabelled(dialog, "Reconnect"));
    });
    onIOFail("Connection to the server is lost", gui);
    ASSERT_EQ(shownDialogs().size(), 1u);
    EXPECT_EQ(shownDialogs()[0].title, "Network error");
    ASSERT_TRUE(conn().connThread != nullptr);
    EXPECT_NE(conn().connThread->serial(), first);
    EXPECT_EQ(title(), stringsTitle() + " - anna");
}

TEST_F(SignInTest, ConnectionLossWithoutASessionDoesNothing) {
    onIOFail("Connection to the server failed", gui);  // an unexpected dialog fails the test
    EXPECT_TRUE(shownDialogs().empty());
    EXPECT_TRUE(conn().connThread == nullptr);
}

// After Cancel no session remains, so a second failure report finds nothing to end and shows no
// second dialog.
TEST_F(SignInTest, ClosingTheConnectionLossDialogStaysSignedOut) {
    signIn(gui, "anna", "typed");
    answerNextDialog(wxID_CANCEL);
    onIOFail("Another computer has logged into your account", gui);
    EXPECT_TRUE(conn().connThread == nullptr);
    EXPECT_EQ(buttonLabel(), stringsSignIn());
    onIOFail("Connection to the server is lost", gui);
    EXPECT_EQ(shownDialogs().size(), 1u) << "one dialog for one ended session";
}

// A sign-in made while the dialog is open is kept. Reconnect finds a recorded session and leaves
// it, so the serial and title are bob's.
TEST_F(SignInTest, ReconnectDoesNotStartASecondSession) {
    *gui.credentials = Credentials{"anna", "typed", false};
    signIn(gui, "anna", "typed");
    SessionSerial meanwhile = 0;
    driveNextDialog([&](wxDialog& dialog) {
        signIn(gui, "bob", "other");  // signed in from elsewhere while the dialog is open
        meanwhile = conn().connThread->serial();
        test::click(*test::buttonLabelled(dialog, "Reconnect"));
    });
    onIOFail("Connection to the server is lost", gui);
    ASSERT_TRUE(conn().connThread != nullptr);
    EXPECT_EQ(conn().connThread->serial(), meanwhile);
    EXPECT_EQ(title(), stringsTitle() + " - bob");
}

// The login dialog as the sign-in button and the taskbar menu open it.
TEST_F(SignInTest, LoginDialogStoresTheCredentialsBeforeSigningIn) {
    driveNextDialog([](wxDialog& dialog) {
        auto entries = test::widgetsOf<wxTextCtrl>(dialog);
        entries.at(0)->SetValue("anna");
        entries.at(1)->SetValue("typed");
        test::click(*test::buttonWithId(dialog, wxID_OK));
    });
    loginDialog(gui);
    // The typed entries are stored with the third field false, and a session then starts under
    // that login.
    EXPECT_EQ(*gui.credentials, (Credentials{"anna", "typed", false}));
    EXPECT_TRUE(conn().connThread != nullptr);
    EXPECT_EQ(title(), stringsTitle() + " - anna");
}

// The nested loginDialog opens nothing because one is already open. The nested signIn records
// bob's session, so accepting stores no credentials and starts no second session. A later call
// while signed in opens nothing.
TEST_F(SignInTest, LoginDialogOpensOnlyOnceAndNeverWhileSignedIn) {
    driveNextDialog([&](wxDialog& dialog) {
        loginDialog(gui);  // a second dialog would fail the test: none is queued
        signIn(gui, "bob", "other");
        auto entries = test::widgetsOf<wxTextCtrl>(dialog);
        entries.at(0)->SetValue("anna");
        entries.at(1)->SetValue("typed");
        test::click(*test::buttonWithId(dialog, wxID_OK));
    });
    loginDialog(gui);
    EXPECT_EQ(shownDialogs().size(), 1u);
    EXPECT_EQ(title(), stringsTitle() + " - bob") << "the accepted login does not replace the session";
    EXPECT_EQ(*gui.credentials, Credentials{});
    loginDialog(gui);
    EXPECT_EQ(shownDialogs().size(), 1u);
}

// Escape discards the cleared checkbox: the stored credentials keep true and no session starts.
TEST_F(SignInTest, CancelledLoginDialogChangesNothing) {
    *gui.credentials = Credentials{"anna", "kept", true};
    driveNextDialog([](wxDialog& dialog) {
        test::widgetsOf<wxCheckBox>(dialog).at(0)->SetValue(false);
        test::pressEscape(dialog);
    });
    loginDialog(gui);
    EXPECT_EQ(*gui.credentials, (Credentials{"anna", "kept", true}));
    EXPECT_TRUE(conn().connThread == nullptr);
}

}  // namespace
}  // namespace qm
