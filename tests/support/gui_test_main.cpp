// The main of the GUI test programs: wxWidgets started once, the tests run from inside its event
// loop, wx assertions and the toolkit's critical messages turned into test failures and modal
// dialogs driven through a hook.
#include "gui_test.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string_view>
#include <thread>

#ifdef __WXGTK__
// GLib's structured log writer, declared here alone: GLib's headers are not among the build's.
extern "C" {
struct QmGLogField {
    const char* key;
    const void* value;
    long length;  // -1: a string ending in NUL
};
using QmGLogWriter = int (*)(int level, const QmGLogField* fields, std::size_t count, void* data);
void g_log_set_writer_func(QmGLogWriter writer, void* data, void (*destroy)(void*));
int g_log_writer_default(int level, const QmGLogField* fields, std::size_t count, void* data);
}
#endif

namespace qm::test {
namespace {

struct Reply {
    bool drive = false;
    int id = wxID_CANCEL;
    std::function<void(wxDialog&)> act;
};

std::deque<Reply>& replies() {
    static std::deque<Reply> queue;
    return queue;
}

std::vector<ShownDialog>& records() {
    static std::vector<ShownDialog> shown;
    return shown;
}

std::vector<std::unique_ptr<wxTimer>>& watchdogs() {
    static std::vector<std::unique_ptr<wxTimer>> timers;
    return timers;
}

std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }

// The texts a dialog of the program shows: its static texts, in creation order.
void collectTexts(const wxWindow& window, std::string& out) {
    for (const wxWindow* child : window.GetChildren()) {
        if (auto* text = dynamic_cast<const wxStaticText*>(child)) {
            if (!out.empty()) out += "\n";
            out += utf8(text->GetLabelText());
        }
        collectTexts(*child, out);
    }
}

ShownDialog describe(wxDialog& dialog) {
    ShownDialog d;
    d.className = utf8(dialog.GetClassInfo()->GetClassName());
    d.title = utf8(dialog.GetTitle());
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog)) {
        d.message = utf8(box->GetMessage());
        // The extended message of a native box is the second part of the same text.
        if (!box->GetExtendedMessage().empty())
            d.message += "\n" + utf8(box->GetExtendedMessage());
    } else {
        collectTexts(dialog, d.message);
    }
    return d;
}

// Fails the test and closes a driven dialog that is still open after the limit.
void watch(wxDialog& dialog) {
    wxWeakRef<wxDialog> target(&dialog);
    auto timer = std::make_unique<wxTimer>();
    std::string title = utf8(dialog.GetTitle());
    timer->Bind(wxEVT_TIMER, [target, title](wxTimerEvent&) {
        if (target && target->IsModal()) {
            ADD_FAILURE() << "dialog \"" << title << "\" still open after "
                          << kDialogLimit.count() << " ms";
            target->EndModal(wxID_CANCEL);
        }
    });
    timer->StartOnce(static_cast<int>(kDialogLimit.count()));
    watchdogs().push_back(std::move(timer));
}

class DialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        ShownDialog shown = describe(*dialog);
        records().push_back(shown);
        if (replies().empty()) {
            ADD_FAILURE() << "unexpected dialog " << shown.className << " \"" << shown.title
                          << "\": " << shown.message;
            wxModalDialogHook::CallExit(dialog);
            return wxID_CANCEL;
        }
        Reply reply = std::move(replies().front());
        replies().pop_front();
        if (!reply.drive) {
            if (reply.act) reply.act(*dialog);
            // The toolkit tells the other hooks of a dialog's end only when the dialog was shown;
            // for them this one opened and closed as well.
            wxModalDialogHook::CallExit(dialog);
            return reply.id;
        }
        wxWeakRef<wxDialog> target(dialog);
        dialog->CallAfter([target, act = std::move(reply.act)] {
            if (target) act(*target);
        });
        watch(*dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(utf8(file).c_str(), line)
        << "wx assertion failed in " << utf8(func) << ": " << utf8(cond) << " " << utf8(msg);
}

#ifdef __WXGTK__
std::string_view logField(const QmGLogField& field) {
    if (!field.value) return {};
    const auto* text = static_cast<const char*>(field.value);
    return field.length < 0 ? std::string_view(text) : std::string_view(text, field.length);
}

// A critical message of GTK or GLib (GTK prints one when it is told to give a widget less room
// than the widget needs, among others) fails the current test; every message is still printed.
int failOnCritical(int level, const QmGLogField* fields, std::size_t count, void* data) {
    constexpr int kLevelCritical = 1 << 3;  // G_LOG_LEVEL_CRITICAL
    if (level & kLevelCritical) {
        std::string_view domain = "?", message;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view key = fields[i].key ? fields[i].key : "";
            if (key == "GLIB_DOMAIN") domain = logField(fields[i]);
            if (key == "MESSAGE") message = logField(fields[i]);
        }
        ADD_FAILURE() << domain << "-CRITICAL: " << message;
    }
    return g_log_writer_default(level, fields, count, data);
}
#endif

class FreshDialogs : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { clearDialogs(); }
};

int testStatus = 1;

class TestApp : public wxApp {
public:
    bool OnInit() override {
        SetExitOnFrameDelete(false);
        wxSetAssertHandler(failOnAssert);
        hook_.Register();
        CallAfter([this] {
            testStatus = RUN_ALL_TESTS();
            ExitMainLoop();
        });
        return true;
    }
    int OnExit() override {
        watchdogs().clear();
        hook_.Unregister();
        return wxApp::OnExit();
    }
    bool OnExceptionInMainLoop() override {
        try {
            throw;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception escaped an event handler: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "unknown exception escaped an event handler";
        }
        return true;
    }

private:
    DialogHook hook_;
};

}  // namespace

void answerNextDialog(int id, std::function<void(wxDialog&)> inspect) {
    replies().push_back(Reply{false, id, std::move(inspect)});
}

void driveNextDialog(std::function<void(wxDialog&)> act) {
    replies().push_back(Reply{true, wxID_NONE, std::move(act)});
}

const std::vector<ShownDialog>& shownDialogs() { return records(); }

void clearDialogs() {
    records().clear();
    replies().clear();
}

std::size_t pendingDialogReplies() { return replies().size(); }

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return done();
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->DispatchTimeout(5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void pumpFor(std::chrono::milliseconds span) {
    pumpUntil([] { return false; }, span);
}

void click(wxWindow& button) {
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.ProcessWindowEvent(event);
}

}  // namespace qm::test

wxIMPLEMENT_APP_NO_MAIN(qm::test::TestApp);

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new qm::test::FreshDialogs);
#ifdef __WXGTK__
    g_log_set_writer_func(qm::test::failOnCritical, nullptr, nullptr);  // once per process
#endif
    int wxStatus = wxEntry(argc, argv);
    return qm::test::testStatus != 0 ? qm::test::testStatus : wxStatus;
}
