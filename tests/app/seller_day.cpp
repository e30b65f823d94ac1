// A seller's day, end to end: the real program against the real server set-up, driven through
// the X server as a seller drives it (run it under a private X server, e.g. xvfb-run -a):
//
//   seller_day PROGRAM [SCREENSHOT_FOLDER]
//
// It starts Prosody with the service's component playing the hosted service
// (tests/support/component/seller_service.py) and a loopback version file server, writes a
// "config" for them into a fresh folder and starts PROGRAM there, as the README starts the
// program. Then the day: sign-in, the served entities, visitors arriving in the roster under
// their categories, a waiting room accepted from the roster, chat both ways, a colleague invited
// from the Invite menu, a bill made in the Bill dialog, declared paid by the visitor and confirmed
// from its row, a visitor at a site without colleagues served at once and leaving, the
// connection lost and restored (the open room comes back with its history and bills), the room
// left with its Close button, sign-out.
// Each step prints ok or FAIL;
// what the service received is checked call by call, and a screenshot of each main moment is
// kept (in the folder given, else in the working folder).

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop.h"
#include "local_desk.h"

namespace fs = std::filesystem;
using namespace qm::test;
using namespace std::chrono_literals;

namespace {

int failures = 0;

bool check(bool ok, const std::string& step) {
    std::cout << (ok ? "ok   " : "FAIL ") << step << std::endl;
    if (!ok) ++failures;
    return ok;
}

void pause(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

// The first line of the file that holds `text`, if any.
std::optional<std::string> lineWith(const fs::path& file, const std::string& text) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) return line;
    return std::nullopt;
}

// The day's desk, with each step checked.
class Day {
public:
    Day(const std::string& program, const fs::path& work, fs::path shots)
        : desk_(program, work), shots_(std::move(shots)) {}

    // The program in its folder, its main window shown with no box before it.
    bool start() {
        auto frame = desk_.start(15000ms);
        if (!check(frame.has_value(), "the main window shows")) return false;
        check(desk_.versionRequests() == 1, "the update check read the version file before that");
        check(!waitWindow("^(Error|Update|Critical update)$", 300ms),
              "no update box: the version file announces this version");
        return true;
    }

    bool signIn() {
        auto login = desk_.openLogin();
        if (!check(login.has_value(), "the sign-in button opens the login dialog")) return false;
        desk_.fillLogin(*login);
        shot("login");
        pressKeys(*login, {"Return"});
        return true;
    }

    // The calls of a sign-in: the version, then each served entity announced in turn.
    void signedIn(const std::string& stage) {
        expectCall(stage + ": the version is announced", "clientOnline", R"([{"version": "0.2.1"}])");
        expectCall(stage + ": the first entity is announced", "sellerOnline", R"([{"entId": 5}])");
        expectCall(stage + ": then the second", "sellerOnline", R"([{"entId": 6}])");
        check(waitWindow("^QuillMere - alice$", 5000ms).has_value(),
              stage + ": the title names the seller");
    }

    // The next call of `method` has these parameters (JSON, members in the order sent).
    bool expectCall(const std::string& step, const std::string& method, const std::string& params,
                    std::chrono::milliseconds limit = 10000ms) {
        auto call = desk_.service().takeCall(method, limit);
        if (!call) return check(false, step + " (no \"" + method + "\" call)");
        if (call->params != params)
            return check(false, step + " (\"" + method + "\" with " + call->params + ")");
        return check(true, step);
    }

    void command(const std::string& line) { desk_.service().command(line); }
    // A screenshot, numbered in the order taken.
    void shot(const std::string& name) {
        pause(400ms);
        const std::string number = std::to_string(++shots_taken_);
        screenshot((shots_ / ((number.size() < 2 ? "0" : "") + number + "-" + name + ".png")).string());
    }
    const std::string& frame() const { return desk_.frame(); }
    ProsodyServer& server() { return desk_.server(); }
    ServiceComponent& service() { return desk_.service(); }
    bool running() { return desk_.running(); }
    void stop() { desk_.stop(); }

private:
    LocalDesk desk_;
    fs::path shots_;
    int shots_taken_ = 0;
};

// Where the seller clicks, relative to the main window, for the window size the day sets. The
// roster tree is the right-hand pane; a room page shows the bills list on the left, the history
// above the button row and the input line below it.
struct Layout {
    int width, height;
    // The sign-in button: right-aligned above the rooms notebook, left of the 200-pixel roster.
    int signX() const { return width - 255; }
    int signY() const { return 21; }
    // An empty stretch of the roster tree, below its items.
    int treeX() const { return width - 100; }
    int treeY() const { return height - 30; }
    // In a room page: the input line at the bottom, the button row above it, the bills list at
    // the left.
    int inputX() const { return width / 2; }
    int inputY() const { return height - 60; }
    // The first row of the bills list, under the tabs, the Bills box's label and the headings.
    int billX() const { return 60; }
    int billY() const { return 135; }
};

const std::string mia = "5 2 7";   // Tea House, category Green tea, visitor 7
const std::string noah = "6 3 8";  // Book Corner, category Orders, visitor 8
const std::string miaIds = R"("cliId": 7, "catId": 2, "entId": 5)";
const std::string noahIds = R"("cliId": 8, "catId": 3, "entId": 6)";

// Visitors arrive at both sites; one asks for a seller at the Tea House, where a colleague is
// online too, so the room waits for the seller's choice.
void visitorsArrive(Day& day, const Layout&) {
    day.command("arrive " + mia + " Mia@visitor");
    day.command("arrive " + noah + " Noah@visitor");
    day.command("offer " + mia);
    day.shot("visitors");
}

// The seller takes the waiting visitor: the roster item found by typing its name, then Enter.
void acceptWaiting(Day& day, const Layout& layout) {
    clickAt(day.frame(), layout.treeX(), layout.treeY());
    typeText("Mia");
    pressKeys(day.frame(), {"Return"});
    day.expectCall("the waiting room is accepted from the roster", "sellerRoomAccept",
                   "[{" + miaIds + "}]");
    day.shot("room-accepted");
}

// Chat both ways: the visitor writes, the seller answers in the input line with Enter.
void chat(Day& day, const Layout& layout) {
    pause(800ms);  // the accepted room's page is built when the reply is handled
    day.command("write " + mia + " Hello! Which green tea is good for the evening?");
    clickAt(day.frame(), layout.inputX(), layout.inputY());
    typeText("Try our Sencha: light & calm <3");
    pressKeys(day.frame(), {"Return"});
    day.expectCall("the seller's line is sent", "sellerMessage",
                   "[{" + miaIds + R"(, "text": "Try our Sencha: light & calm <3", "priv": false}])");
    day.shot("chat");
}

// The seller invites the colleague: the Invite button's menu lists him; he joins and greets.
void inviteColleague(Day& day, const Layout& layout) {
    clickAt(day.frame(), layout.inputX(), layout.inputY());
    pressKeys(day.frame(), {"shift+Tab", "shift+Tab", "shift+Tab", "space"});
    pause(500ms);
    day.shot("invite-menu");
    pressKeys(day.frame(), {"Down", "Return"});
    day.expectCall("the colleague is invited from the menu", "sellerRoomInvitePeer",
                   "[{" + miaIds + R"(, "peerId": 12}])");
    day.shot("colleague-joined");
}

// A bill: the Bill button's dialog filled in and confirmed; the visitor declares it paid; the
// seller opens it from the bills list and confirms the payment.
void bill(Day& day, const Layout& layout) {
    clickAt(day.frame(), layout.inputX(), layout.inputY());
    pressKeys(day.frame(), {"shift+Tab", "shift+Tab", "space"});
    auto dialog = waitWindow("^Bill$", 5000ms);
    if (!check(dialog.has_value(), "the Bill button opens the new-bill dialog")) return;
    typeText("Gift box");
    pressKeys(*dialog, {"Tab"});
    typeText("12.50");
    pressKeys(*dialog, {"Tab"});
    typeText("Three teas in a wooden box");
    pressKeys(*dialog, {"Tab", "Down"});  // the second payment type
    day.shot("new-bill");
    pressKeys(*dialog, {"Tab", "space"});  // OK
    day.expectCall("the bill is sent", "sellerBillNew",
                   "[{" + miaIds + R"(, "price": 12.5, "paymentType": "paypal", )"
                   R"("shortdescr": "Gift box", "descr": "Three teas in a wooden box"}])");
    day.shot("bill-created");
    day.command("claim " + mia + " 41 transfer 4711");
    day.shot("bill-claimed");
    clickAt(day.frame(), layout.billX(), layout.billY(), true);
    auto view = waitWindow("^Bill$", 5000ms);
    if (!check(view.has_value(), "the bill's row opens the bill")) return;
    day.shot("bill-view");
    const auto [width, height] = windowSize(*view);
    clickAt(*view, width - 160, height - 22);  // "Confirm payment", left of "Close"
    day.expectCall("the payment is confirmed", "sellerBillDone",
                   R"([{"entId": 5, "billId": 41}])");
    day.shot("bill-paid");
}

// A visitor at the other site, where no colleague is online: the room is taken at once; the
// visitor writes and leaves, and the page stays, inert, with its history.
void servedAtOnceAndLeaving(Day& day) {
    day.command("offer " + noah);
    day.expectCall("a room with no colleague online is accepted at once", "sellerRoomAccept",
                   "[{" + noahIds + "}]");
    day.command("write " + noah + " Just looking around, thanks. Bye!");
    pause(300ms);
    day.command("leave " + noah);
    day.shot("visitor-left");
}

// The connection is lost with the server; it comes back and "Reconnect" signs in again. The
// open room comes back with the entity: its page is built anew, with its history and bills.
void connectionLostAndRestored(Day& day, bool roomOpen) {
    day.server().stop();
    auto lost = waitWindow("^Network error$", 10000ms);
    check(lost.has_value(), "stopping the server brings the \"Network error\" dialog");
    check(waitWindow("^QuillMere$", 2000ms).has_value(), "the window is signed out behind it");
    day.shot("connection-lost");
    day.server().start();
    check(day.service().waitAttached(10000ms), "the service is back with the server");
    if (!lost) return;
    pressKeys(*lost, {"Return"});  // "Reconnect" has the focus
    day.signedIn("reconnect");
    if (roomOpen) {
        day.expectCall("the open room asks for its history", "sellerRoomHistory",
                       "[{" + miaIds + R"(, "messages": 0}])");
        day.expectCall("and for its bills", "sellerGetBills", "[{" + miaIds + "}]");
    }
    day.shot("reconnected");
}

// The seller leaves the room with its Close button: the page goes once the service agrees.
void leaveRoom(Day& day, const Layout& layout) {
    clickAt(day.frame(), layout.inputX(), layout.inputY());
    pressKeys(day.frame(), {"shift+Tab", "space"});
    day.expectCall("the seller leaves the room with Close", "sellerRoomLeave", "[{" + miaIds + "}]");
    day.shot("room-left");
}

// The sign-out button: the window is signed out, the roster emptied.
void signOut(Day& day, const Layout& layout, const std::string& name) {
    clickAt(day.frame(), layout.signX(), layout.signY());
    check(waitWindow("^QuillMere$", 5000ms).has_value(), "signing out restores the plain title");
    day.shot(name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || !ProsodyServer::installed()) {
        std::cerr << "usage: seller_day PROGRAM [SCREENSHOT_FOLDER] (needs prosody, python3, "
                     "xdotool, an X display)\n";
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const fs::path work = fs::temp_directory_path() / ("qm-day-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path shots = argc == 3 ? fs::absolute(argv[2]) : work;
    fs::create_directories(shots);
    // The screenshots of an earlier day would mislead whoever looks at this one's.
    for (const auto& entry : fs::directory_iterator(shots))
        if (entry.path().extension() == ".png") fs::remove(entry.path());
    std::cout << "working folder " << work << ", screenshots in " << shots << std::endl;

    Day day(program, work, shots);
    if (!day.start() || !day.signIn()) return 1;
    day.signedIn("sign-in");
    // A roomier window than the first one, as a seller at work would have.
    xdo({"windowsize", "--sync", day.frame(), "1000", "640"});
    const Layout layout{1000, 640};
    day.shot("signed-in");

    visitorsArrive(day, layout);
    acceptWaiting(day, layout);
    chat(day, layout);
    inviteColleague(day, layout);
    bill(day, layout);
    servedAtOnceAndLeaving(day);
    connectionLostAndRestored(day, true);
    leaveRoom(day, layout);
    signOut(day, layout, "signed-out");
    check(day.running(), "the program still runs");

    // Nothing more was sent than the day asked for: no call twice, none unasked.
    std::string received;
    for (const auto& call : day.service().calls()) received += call.method + " ";
    check(received ==
              "clientOnline sellerOnline sellerOnline sellerRoomAccept sellerMessage "
              "sellerRoomInvitePeer sellerBillNew sellerBillDone sellerRoomAccept clientOnline "
              "sellerOnline sellerOnline sellerRoomHistory sellerGetBills sellerRoomLeave ",
          "the service received these calls and no other: " + received);

    // GTK prints a critical message when it is made to give a widget less room than it needs.
    const auto critical = lineWith(work / "program.log", "-CRITICAL");
    check(!critical, "the program printed no critical message of the toolkit" +
                         (critical ? ": " + *critical : std::string()));

    std::cout << (failures ? "FAILED" : "PASSED") << " (screenshots in " << shots << ")" << std::endl;
    day.stop();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work);
    return failures ? 1 : 0;
}
