// Drives the real program end to end on loopback, under an X server (run it with xvfb-run):
//   signin_end_to_end PROGRAM          sign-in, lost connection and Reconnect
//   signin_end_to_end PROGRAM update   an offered update accepted, downloaded and started
//   signin_end_to_end PROGRAM close    without a notification area, the close box ends it
// It starts the XMPP test server with the service's component and a loopback update server,
// writes a "config" for them into a fresh working folder and starts PROGRAM there. Then, through
// the X server: the update check runs before the window shows, the seller signs in from the
// login dialog, the version and the served entity are announced and answered, the server stops
// (the "Network error" dialog offers "Reconnect"), the server comes back and "Reconnect" signs in
// again. Each step prints ok or FAIL, and a screenshot of each stage is kept in the folder.

#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "component/rpc_component.h"
#include "desktop.h"
#include "http_server.h"
#include "prosody_process.h"
#include "prosody_server.h"
#include "test_authority.h"

namespace fs = std::filesystem;
using namespace qm::test;
using namespace std::chrono_literals;

namespace {

int failures = 0;

void check(bool ok, const std::string& step) {
    std::cout << (ok ? "ok   " : "FAIL ") << step << std::endl;
    if (!ok) ++failures;
}

// What a window manager sends when the window's close box is clicked: WM_DELETE_WINDOW.
bool clickCloseBox(const std::string& windowId) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(windowId);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);  // flushes the request
    return sent;
}

std::string methodReply(const std::string& to, const std::string& id, const std::string& result) {
    return "<iq from='rpc.localhost' to='" + to + "' type='result' id='" + id +
           "'><query xmlns='jabber:iq:rpc'><methodResponse><params><param><value><struct>"
           "<member><name>time</name><value><int>1</int></value></member>"
           "<member><name>result</name>" + result +
           "</member></struct></value></param></params></methodResponse></query></iq>";
}

const std::string trueValue = "<value><boolean>1</boolean></value>";

const std::string userSellers =
    "<methodCall><methodName>userSellers</methodName><params><param><value><struct>"
    "<member><name>accountId</name><value><int>9</int></value></member>"
    "<member><name>sellers</name><value><array><data><value><struct>"
    "<member><name>entId</name><value><int>5</int></value></member>"
    "<member><name>entName</name><value><string>Shop</string></value></member>"
    "<member><name>nick</name><value><string>Anna</string></value></member>"
    "</struct></value></data></array></value></member>"
    "</struct></value></param></params></methodCall>";

// Waits for the next call of `method`, answers it with `result`; gives the caller's address.
std::optional<std::string> answerCall(RpcComponent& component, const std::string& method,
                                      const std::string& result) {
    for (;;) {
        auto call = component.nextCall(10000ms);
        if (!call) return std::nullopt;
        // "FROM ID METHOD"
        auto a = call->find(' ');
        auto b = call->find(' ', a + 1);
        std::string from = call->substr(0, a);
        std::string id = call->substr(a + 1, b - a - 1);
        if (call->substr(b + 1) != method) continue;
        component.raw(methodReply(from, id, result));
        return from;
    }
}

// One sign-in seen from the server: "clientOnline" accepted, the entity list sent and its
// "sellerOnline" accepted.
void serveSignIn(RpcComponent& component, const std::string& stage) {
    auto seller = answerCall(component, "clientOnline", trueValue);
    check(seller.has_value(), stage + ": \"clientOnline\" arrives and is accepted");
    if (!seller) return;
    component.notify(*seller, userSellers);
    check(answerCall(component, "sellerOnline", trueValue).has_value(),
          stage + ": the entity is announced with \"sellerOnline\" and accepted");
}

// The start-up check offers version 0.3; Enter takes the preselected Yes, the installer (a
// script that leaves a mark) is downloaded and started, and the program ends.
int acceptUpdate(const std::string& program, const fs::path& work) {
    LoopbackHttp updates;
    updates.serve("/version.txt", httpAnswer("0.3 0.1\n"));
    const fs::path mark = work / "installer-ran";
    updates.serve("/dist/quillmere_setup", httpAnswer("#!/bin/sh\ntouch '" + mark.string() + "'\n"));
    std::ofstream(work / "config") << "[Key \"server\" (Sub [Key \"version-url\" (Val \""
                                   << updates.url("/version.txt") << "\"), Key \"exe-url\" (Val \""
                                   << updates.url("/dist/quillmere_setup") << "\")])]\n";
    fs::current_path(work);
    ChildProcess app({program}, false, (work / "program.log").string());
    auto offer = waitWindow("^Update$", 15000ms);
    check(offer.has_value(), "the start-up check offers the update");
    if (!offer) return 1;
    screenshot("1-update-offered.png");
    xdo({"windowfocus", "--sync", *offer});
    xdo({"key", "Return"});
    bool ran = false;
    for (int i = 0; i < 100 && !ran; ++i) {
        ran = fs::exists(mark);
        std::this_thread::sleep_for(100ms);
    }
    check(ran, "the downloaded installer was started");
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = !app.running();
        std::this_thread::sleep_for(100ms);
    }
    check(ended, "the program ended");
    check(!waitWindow("^QuillMere$", 500ms).has_value(), "the main window never showed");
    std::cout << (failures ? "FAILED" : "PASSED") << " (files in " << work << ")" << std::endl;
    return failures ? 1 : 0;
}

}  // namespace

// The X server the tests run under has no notification area, so the taskbar menu cannot be
// reached; there the close box ends the program as Exit does, with status 0.
int closeBoxEnds(const std::string& program, const fs::path& work) {
    LoopbackHttp updates;
    updates.serve("/version.txt", httpAnswer("0.2.1 0.2.1\n"));
    std::ofstream(work / "config") << "[Key \"server\" (Sub [Key \"version-url\" (Val \""
                                   << updates.url("/version.txt") << "\")])]\n";
    fs::current_path(work);
    ChildProcess app({program}, false, (work / "program.log").string());
    auto frame = waitWindow("^QuillMere$", 15000ms);
    check(frame.has_value(), "the main window shows");
    if (!frame) return 1;
    screenshot("1-no-notification-area.png");
    check(clickCloseBox(*frame), "the close box is clicked");
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = !app.running();
        std::this_thread::sleep_for(100ms);
    }
    check(ended && app.exitStatus() == 0, "the program ended with status 0");
    screenshot("2-closed.png");
    check(!waitWindow("^QuillMere$", 500ms).has_value(), "no window is left");
    std::cout << (failures ? "FAILED" : "PASSED") << " (files in " << work << ")" << std::endl;
    return failures ? 1 : 0;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || !ProsodyServer::installed()) {
        std::cerr << "usage: signin_end_to_end PROGRAM [update|close] (needs prosody, xdotool, an X "
                     "display)\n";
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const fs::path work = fs::temp_directory_path() / ("qm-e2e-" + std::to_string(::getpid()));
    fs::create_directories(work);
    if (argc == 3 && std::string(argv[2]) == "update") return acceptUpdate(program, work);
    if (argc == 3 && std::string(argv[2]) == "close") return closeBoxEnds(program, work);

    TestAuthority ca;
    ProsodyServer server(ca);
    server.registerUser("alice", "secret");
    server.start();
    // Calls are answered here, each with what the step needs.
    auto component = std::make_unique<RpcComponent>(server, "quillmere:notify");
    component->replies(false);
    LoopbackHttp updates;
    updates.serve("/version.txt", httpAnswer("0.2.1 0.2.1\n"));

    std::ofstream(work / "config")
        << "[Key \"server\" (Sub [Key \"host\" (Val \"localhost\"), Key \"port\" (Val \""
        << server.clientPort() << "\"), Key \"domain\" (Val \"localhost\"), Key \"component\" "
        << "(Val \"rpc.localhost\"), Key \"local-port\" (Val \"25222\"), Key \"version-url\" "
        << "(Val \"" << updates.url("/version.txt") << "\"), Key \"exe-url\" (Val \""
        << updates.url("/quillmere_setup") << "\")])]\n";
    fs::current_path(work);
    ::setenv("SSL_CERT_FILE", ca.caFile().c_str(), 1);
    std::cout << "working folder " << work << std::endl;

    ChildProcess app({program}, false, (work / "program.log").string());
    auto frame = waitWindow("^QuillMere$", 15000ms);
    check(frame.has_value(), "the main window shows");
    check(updates.requests() == 1, "the update check asked for the version file before that");
    if (!frame) return 1;
    screenshot("1-signed-out.png");

    // The sign-in button is the main window's first control.
    xdo({"windowfocus", "--sync", *frame});
    xdo({"key", "--window", *frame, "space"});
    auto login = waitWindow("^Login$", 5000ms);
    check(login.has_value(), "the sign-in button opens the login dialog");
    if (!login) return 1;
    xdo({"windowfocus", "--sync", *login});
    xdo({"type", "--delay", "20", "alice"});
    xdo({"key", "Tab"});
    xdo({"type", "--delay", "20", "secret"});
    screenshot("2-login.png");
    xdo({"key", "Return"});

    serveSignIn(*component, "first sign-in");
    check(waitWindow("^QuillMere - alice$", 5000ms).has_value(), "the title names the seller");
    std::this_thread::sleep_for(500ms);
    screenshot("3-signed-in.png");

    component.reset();
    server.stop();
    auto lost = waitWindow("^Network error$", 10000ms);
    check(lost.has_value(), "stopping the server brings the \"Network error\" dialog");
    check(waitWindow("^QuillMere$", 2000ms).has_value(), "the window is signed out behind it");
    screenshot("4-connection-lost.png");

    server.start();
    component = std::make_unique<RpcComponent>(server, "quillmere:notify");
    component->replies(false);
    if (lost) {
        // "Reconnect" has the focus.
        xdo({"windowfocus", "--sync", *lost});
        xdo({"key", "Return"});
    }
    serveSignIn(*component, "reconnect");
    check(waitWindow("^QuillMere - alice$", 5000ms).has_value(), "reconnected as the same seller");
    std::this_thread::sleep_for(500ms);
    screenshot("5-reconnected.png");

    app.stop(2000ms);
    std::cout << (failures ? "FAILED" : "PASSED") << " (screenshots in " << work << ")" << std::endl;
    return failures ? 1 : 0;
}
