// Sessions against a scripted server on loopback: what goes on the wire during the login, how
// each way of ending is classified, back-pressure, and prompt stops at every blocking point.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <iostream>
#include <thread>

#include "codec/sha1.h"
#include "engine_test_support.h"
#include "session/engine_conn.h"
#include "session_fake_server.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::FakePeer;
using test::FakeServer;
using test::Reactions;
using Clock = std::chrono::steady_clock;

// Generous, so a slow or sanitized machine does not fail the tests; the stop times are measured.
constexpr auto bound = 5s;

const std::string header =
    "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
    "xmlns='jabber:client' from='test' id='s1'>";
const std::string reply1 =
    "<iq type='result' id='auth1'><query xmlns='jabber:iq:auth'><username/><digest/><resource/>"
    "</query></iq>";
const std::string notification =
    "<message from='rpc.test'><data xmlns='urn:qm:events'>" + test::peerOnlineCall + "</data></message>";

SessionPlace placeAt(std::uint16_t port) {
    return SessionPlace{"127.0.0.1", port, "test", "desk", "rpc.test", "urn:qm:events"};
}

std::string lost(SessionSerial s) { return "lost " + std::to_string(s); }

// Every closed session's thread is over (closing reaps those that already were).
bool closedSessionsEnded(const EngineConn& conn) {
    return std::ranges::all_of(conn.closing, [](const auto& s) { return s->waitEnded(bound); });
}

TEST(SessionLogin, SendsHeaderThenEachStanzaOnlyAfterItsAnswer) {
    std::atomic<bool> sentEarly{false};
    std::promise<std::string> wirePromise;
    auto wireFuture = wirePromise.get_future();
    FakeServer server([&](FakePeer& peer) {
        auto opening = peer.readUntil("to=\"test\">");
        // Nothing more may come before the server has answered.
        sentEarly = peer.readUntil("<iq", 100ms).has_value();
        // White space between the reply's elements must not end a valid login.
        peer.write(header + "<stream:features/><iq type='result' id='auth1'>\n <query "
                   "xmlns='jabber:iq:auth'><username/><digest/><resource/></query>\n</iq>");
        peer.readUntil("</iq\n>");
        peer.readUntil("</iq\n>");
        peer.write("<message from='rpc.test'/><iq type='result' id='auth2'/>");
        peer.readUntil("</presence\n>");
        peer.readUntil("</iq\n>");  // the call queued before the login finished
        wirePromise.set_value(peer.received());
        peer.waitClosed();
    });
    Reactions r;
    auto conn = test::recordingConn(r);
    rpcCall(*conn, MethodCall{"clientOnline", {}}, [](auto, auto, auto) {});
    const SessionSerial serial = startSession(*conn, placeAt(server.port()), "ann&co", "pw");
    ASSERT_EQ(wireFuture.wait_for(bound), std::future_status::ready);
    const std::string wire = wireFuture.get();
    closeSession(*conn, {});
    ASSERT_TRUE(r.waitReactions(1, bound));

    EXPECT_FALSE(sentEarly);
    const std::string digest = sha1("qm.digest.login" + std::string("s1") + "pw");
    const std::string expected =
        "<?xml version='1.0'?><stream:stream xmlns:stream=\"http://etherx.jabber.org/streams\" "
        "xmlns=\"jabber:client\" to=\"test\">"
        "<iq to=\"test\" type=\"get\" id=\"auth1\"><query xmlns=\"jabber:iq:auth\"><username>"
        "ann&amp;co</username\n></query\n></iq\n>"
        "<iq to=\"test\" type=\"set\" id=\"auth2\"><query xmlns=\"jabber:iq:auth\"><username>"
        "ann&amp;co</username\n><digest>" + digest + "</digest\n><resource>desk</resource\n>"
        "</query\n></iq\n>"
        "<presence><priority>5</priority\n></presence\n>"
        "<iq to=\"rpc.test\" type=\"set\" id=\"0\"><query xmlns=\"jabber:iq:rpc\"><methodCall>"
        "<methodName>clientOnline</methodName\n><params/></methodCall\n></query\n></iq\n>";
    EXPECT_EQ(wire, expected);
    EXPECT_EQ(r.seen(), std::vector<std::string>{lost(serial)});
}

struct EndCase {
    const char* name;
    std::function<void(FakePeer&)> script;
    std::string reaction;
};

TEST(SessionEnd, EachWayOfEndingRunsExactlyItsOneReaction) {
    auto afterLogin = [](std::string then) {
        return [then](FakePeer& peer) {
            if (!peer.acceptLogin()) return;
            peer.write(then);
            peer.waitClosed();
        };
    };
    const std::vector<EndCase> cases = {
        {"first reply is an error",
         [](FakePeer& p) {
             p.openStream();
             p.readUntil("</iq\n>");
             p.write("<iq type='error' id='auth1'/>");
             p.waitClosed();
         },
         "auth-failure"},
        {"first reply offers no digest",
         [](FakePeer& p) {
             p.openStream();
             p.readUntil("</iq\n>");
             p.write("<iq type='result' id='auth1'><query xmlns='jabber:iq:auth'>"
                     "<username/><password/></query></iq>");
             p.waitClosed();
         },
         "auth-failure"},
        {"second reply is an error",
         [](FakePeer& p) {
             p.openStream();
             p.readUntil("</iq\n>");
             p.write(reply1);
             p.readUntil("</iq\n>");
             p.write("<iq type='error' id='auth2'/>");
             p.waitClosed();
         },
         "auth-failure"},
        {"server closes during the login",
         [](FakePeer& p) {
             p.openStream();
             p.readUntil("</iq\n>");
             p.close();
         },
         "lost"},
        {"stream start without id, then the end",
         [](FakePeer& p) {
             p.readUntil("to=\"test\">");
             p.write("<stream:stream xmlns:stream='http://etherx.jabber.org/streams'>");
             p.readUntil("</iq\n>");
             p.write(reply1);
             p.close();
         },
         "lost"},
        {"malformed UTF-8 while serving", afterLogin("<message from='rpc.test'>\xC3\x28</message>"),
         "lost"},
        {"server ends its stream normally", afterLogin("</stream:stream>"), "lost"},
        {"stream error with conflict",
         afterLogin("<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                    "</stream:error></stream:stream>"),
         "conflict"},
        {"presence error, service unavailable",
         afterLogin("<presence from='rpc.test' type='error'><error><service-unavailable "
                    "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>"),
         "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(c.script);
        Reactions r;
        auto conn = test::recordingConn(r);
        const SessionSerial serial = startSession(*conn, placeAt(server.port()), "ann", "pw");
        ASSERT_TRUE(r.waitReactions(1, bound));
        ASSERT_TRUE(conn->connThread->waitEnded(bound));
        EXPECT_EQ(r.seen(), std::vector<std::string>{c.reaction + " " + std::to_string(serial)});
    }
}

TEST(SessionEnd, NothingListeningIsALostConnection) {
    std::uint16_t port;
    {
        FakeServer closed([](FakePeer&) {});
        port = closed.port();
    }
    Reactions r;
    auto conn = test::recordingConn(r);
    const SessionSerial serial = startSession(*conn, placeAt(port), "ann", "pw");
    ASSERT_TRUE(r.waitReactions(1, bound));
    EXPECT_EQ(r.seen(), std::vector<std::string>{lost(serial)});
}

// The session connects to the relay's numeric address only: a host name, which a look-up could
// turn into another local program's socket, is refused before anything is connected.
TEST(SessionEnd, AHostNameInsteadOfAnAddressIsALostConnectionWithoutConnecting) {
    FakeServer server([](FakePeer&) {});
    Reactions r;
    auto conn = test::recordingConn(r);
    SessionPlace named = placeAt(server.port());
    named.host = "localhost";
    const SessionSerial serial = startSession(*conn, named, "ann", "pw");
    ASSERT_TRUE(r.waitReactions(1, bound));
    EXPECT_EQ(r.seen(), std::vector<std::string>{lost(serial)});
    EXPECT_EQ(server.accepted(), 0);
}

TEST(SessionServe, ItemsAreHandedOverOneAtATimeEachWithItsWake) {
    FakeServer server([](FakePeer& peer) {
        if (!peer.acceptLogin()) return;
        peer.write("<presence from='rpc.test'/>" + notification + notification);
        peer.waitClosed();
    });
    Reactions r;
    auto conn = test::recordingConn(r);
    startSession(*conn, placeAt(server.port()), "ann", "pw");
    ASSERT_TRUE(r.waitWakes(1, bound));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(r.wakes(), 1) << "the second item waits while the first is not taken";
    auto first = takeItem(*conn);
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::holds_alternative<PeerOnline>(std::get<ItemNote>(*first).event));
    ASSERT_TRUE(r.waitWakes(2, bound));
    EXPECT_TRUE(takeItem(*conn));
    EXPECT_FALSE(takeItem(*conn));
    closeSession(*conn, {});
    ASSERT_TRUE(r.waitReactions(1, bound));
}

TEST(SessionServe, WhatAnEndedSessionLeftBehindIsNotTakenForTheNextOne) {
    FakeServer server([](FakePeer& peer) {
        if (!peer.acceptLogin()) return;
        peer.write(notification);
        peer.waitClosed();
    });
    Reactions r;
    auto conn = test::recordingConn(r);
    const SessionSerial first = startSession(*conn, placeAt(server.port()), "ann", "pw");
    ASSERT_TRUE(r.waitWakes(1, bound));
    closeSession(*conn, {});
    ASSERT_TRUE(r.waitReactions(1, bound));
    EXPECT_FALSE(isRecorded(*conn, first));

    const SessionSerial second = startSession(*conn, placeAt(server.port()), "ann", "pw");
    EXPECT_NE(first, second);
    EXPECT_TRUE(isRecorded(*conn, second));
    EXPECT_FALSE(takeItem(*conn)) << "the first session's item is dropped";
    ASSERT_TRUE(r.waitWakes(2, bound));
    EXPECT_TRUE(takeItem(*conn)) << "the second session's own item is taken";
    closeSession(*conn, {});
    ASSERT_TRUE(r.waitReactions(2, bound));
    EXPECT_EQ(r.seen(), (std::vector<std::string>{lost(first), lost(second)}));
}

// The session's own socket in this process: the one whose local port is `clientPort`.
int sessionSocketFd(std::uint16_t clientPort) {
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sin_family == AF_INET &&
            ntohs(a.sin_port) == clientPort)
            return fd;
    }
    return -1;
}

TEST(SessionServe, AWriteErrorEndsTheSessionInsteadOfLeavingItHanging) {
    std::promise<std::uint16_t> clientPort;
    std::promise<void> finished;
    auto testOver = finished.get_future();
    FakeServer server([&](FakePeer& peer) {
        if (!peer.acceptLogin()) return;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getpeername(peer.fd(), reinterpret_cast<sockaddr*>(&a), &len);
        clientPort.set_value(ntohs(a.sin_port));
        testOver.wait_for(bound);  // keeps its side open and silent: reading alone never ends
    });
    Reactions r;
    auto conn = test::recordingConn(r);
    const SessionSerial serial = startSession(*conn, placeAt(server.port()), "ann", "pw");
    auto port = clientPort.get_future();
    ASSERT_EQ(port.wait_for(bound), std::future_status::ready);
    const int fd = sessionSocketFd(port.get());
    ASSERT_GE(fd, 0);
    shutdown(fd, SHUT_WR);  // from now on every write of the session fails
    rpcCall(*conn, MethodCall{"clientOnline", {}}, [](auto, auto, auto) {});
    EXPECT_TRUE(r.waitReactions(1, bound));
    EXPECT_EQ(r.seen(), std::vector<std::string>{lost(serial)});
    finished.set_value();
}

// Floods the peer with tiny stanzas the session drops until `released` or the bound, keeping its
// socket full; `backlogged` is set the first time the socket is full, so the session always finds
// bytes waiting. Writes never wait: a blocked write would last until the session has read
// through much of what is queued.
void floodWithDroppedStanzas(FakePeer& peer, const std::atomic<bool>& released,
                             std::promise<void>& backlogged) {
    std::string flood;
    while (flood.size() < (1 << 16)) flood += "<a/>";
    std::size_t at = 0;  // where the next write goes on, so no stanza is cut
    bool full = false;
    const auto deadline = Clock::now() + bound;
    while (!released && Clock::now() < deadline) {
        const ssize_t n =
            send(peer.fd(), flood.data() + at, flood.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            at = (at + static_cast<std::size_t>(n)) % flood.size();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return;
        if (!full) backlogged.set_value();
        full = true;
        pollfd p{peer.fd(), POLLOUT, 0};
        poll(&p, 1, 10);
    }
}

// A closed session that is still busy when the next one starts: here it is held in its wake-up
// of the GUI after handing over a notification, as a slow hand-over would hold it. The request
// queued for the next session must go out on the next session's connection, never on the old
// one, whose writer is still alive until the old session unwinds.
TEST(SessionClose, ARequestQueuedAfterTheCloseGoesToTheNextSessionNotTheStillBusyOldOne) {
    std::atomic<int> connections{0};
    std::promise<std::string> oldWire;
    std::promise<bool> newGotIt;
    FakeServer server([&](FakePeer& peer) {
        if (++connections == 1) {
            if (!peer.acceptLogin() || !peer.write(notification)) return;
            peer.readUntil("clientOnline", 500ms);  // gathers what the session sent meanwhile
            oldWire.set_value(peer.received());
            peer.waitClosed();
        } else {
            const bool loggedIn = peer.acceptLogin();
            newGotIt.set_value(loggedIn && peer.readUntil("clientOnline").has_value());
            peer.waitClosed();
        }
    });
    Reactions r;
    auto conn = test::recordingConn(r);
    std::promise<void> oldBusy;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> held{false};  // only the first session hands anything over
    conn->connWake = [&, released](SessionSerial) {
        if (held.exchange(true)) return;
        oldBusy.set_value();
        released.wait_for(2 * bound);
    };
    const SessionSerial first = startSession(*conn, placeAt(server.port()), "ann", "pw");
    ASSERT_EQ(oldBusy.get_future().wait_for(bound), std::future_status::ready);

    closeSession(*conn, {});
    const SessionSerial second = startSession(*conn, placeAt(server.port()), "ann", "pw");
    rpcCall(*conn, MethodCall{"clientOnline", {}}, [](auto, auto, auto) {});

    auto gotIt = newGotIt.get_future();
    ASSERT_EQ(gotIt.wait_for(2 * bound), std::future_status::ready);
    EXPECT_TRUE(gotIt.get()) << "the next session sends the request queued for it";
    auto oldSent = oldWire.get_future();
    ASSERT_EQ(oldSent.wait_for(2 * bound), std::future_status::ready);
    EXPECT_EQ(oldSent.get().find("clientOnline"), std::string::npos)
        << "the closed session's connection never carries the next session's request";
    release.set_value();
    ASSERT_TRUE(r.waitReactions(1, bound));
    closeSession(*conn, {});
    ASSERT_TRUE(r.waitReactions(2, bound));
    EXPECT_EQ(r.seen(), (std::vector<std::string>{lost(first), lost(second)}));
}

// A server that never stops sending cannot keep a stopped session reading: every read finds
// bytes waiting, so the stop is seen before each read, not only while waiting for bytes.
TEST(SessionClose, AStoppedSessionEndsAtOnceWhileTheServerKeepsSending) {
    std::promise<void> backlogged;
    std::atomic<bool> released{false};
    FakeServer server([&](FakePeer& peer) {
        if (!peer.acceptLogin()) return;
        floodWithDroppedStanzas(peer, released, backlogged);
    });
    Reactions r;
    auto conn = test::recordingConn(r);
    const SessionSerial serial = startSession(*conn, placeAt(server.port()), "ann", "pw");
    ASSERT_EQ(backlogged.get_future().wait_for(bound), std::future_status::ready);

    const auto stopped = Clock::now();
    closeSession(*conn, {});
    const bool ended = r.waitReactions(1, bound);
    const auto took = Clock::now() - stopped;
    released = true;
    ASSERT_TRUE(ended) << "the session kept reading the flood after its stop";
    EXPECT_LT(took, 1s);
    EXPECT_EQ(r.seen(), (std::vector<std::string>{lost(serial)}));
}

// Where the session waits when it is stopped.
struct StopCase {
    const char* name;
    std::function<void(FakePeer&)> script;
    std::function<void(EngineConn&)> before;  // GUI-side actions before waiting to stop
    int wakesBeforeStop;
};

TEST(SessionStop, EndsPromptlyWithOneLostConnectionWhereverTheSessionWaits) {
    const std::string big(1 << 16, 'x');
    const std::vector<StopCase> cases = {
        {"before the server answers", [](FakePeer& p) { p.waitClosed(); }, nullptr, 0},
        {"during the login",
         [](FakePeer& p) {
             p.openStream();
             p.readUntil("</iq\n>");
             p.waitClosed();
         },
         nullptr, 0},
        {"while serving, idle",
         [](FakePeer& p) {
             if (p.acceptLogin()) p.waitClosed();
         },
         nullptr, 0},
        {"while delivering to a full cell",
         [](FakePeer& p) {
             if (!p.acceptLogin()) return;
             p.write(notification + notification);
             p.waitClosed();
         },
         nullptr, 1},
        {"while the writer waits on a full socket",
         [](FakePeer& p) {
             // Logs in, then reads nothing more, so the writer's socket fills up.
             if (p.acceptLogin()) p.waitHangUp();
         },
         [&big](EngineConn& conn) {
             for (int i = 0; i < 512; ++i)
                 rpcCall(conn, MethodCall{"big", {Value{ValueString{big}}}}, [](auto, auto, auto) {});
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> millis;
        for (int round = 0; round < 5; ++round) {
            FakeServer server(c.script);
            Reactions r;
            auto conn = test::recordingConn(r);
            if (c.before) c.before(*conn);
            const SessionSerial serial = startSession(*conn, placeAt(server.port()), "ann", "pw");
            if (c.wakesBeforeStop) {
                ASSERT_TRUE(r.waitWakes(c.wakesBeforeStop, bound));
            }
            std::this_thread::sleep_for(100ms);  // let the session settle into its wait
            ASSERT_TRUE(r.seen().empty());
            const auto start = Clock::now();
            closeSession(*conn, {});
            ASSERT_TRUE(r.waitReactions(1, bound));
            millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ASSERT_TRUE(closedSessionsEnded(*conn));
            EXPECT_EQ(r.seen(), std::vector<std::string>{lost(serial)});
        }
        std::ranges::sort(millis);
        std::cout << "[stop time] " << c.name << ": median " << millis[millis.size() / 2]
                  << " ms, max " << millis.back() << " ms\n";
        RecordProperty(std::string("stop-ms ") + c.name, std::to_string(millis.back()));
    }
}

std::size_t countEntries(const char* dir) {
    std::size_t n = 0;
    if (DIR* d = opendir(dir)) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Signs in and stops `cycles` times against one server; every session ends with one reaction.
void signInAndStop(std::size_t cycles) {
    FakeServer server([](FakePeer& peer) {
        if (peer.acceptLogin()) peer.waitClosed();
    });
    Reactions r;
    auto conn = test::recordingConn(r);
    for (std::size_t i = 1; i <= cycles; ++i) {
        startSession(*conn, placeAt(server.port()), "ann", "pw");
        if (i % 2 == 0) std::this_thread::sleep_for(1ms);  // half stop early, half later
        closeSession(*conn, {});
        ASSERT_TRUE(r.waitReactions(i, bound));
        ASSERT_TRUE(closedSessionsEnded(*conn));
    }
    EXPECT_EQ(r.seen().size(), cycles);
    EXPECT_LE(conn->closing.size(), 1u) << "ended sessions are reaped";
}

TEST(SessionStop, TwoHundredSignInsAndStopsLeaveNoThreadOrDescriptorBehind) {
    // One cycle first, so threads the runtime starts once (a sanitizer's helper) are counted in.
    signInAndStop(1);
    const std::size_t fdsBefore = countEntries("/proc/self/fd");
    const std::size_t threadsBefore = countEntries("/proc/self/task");
    signInAndStop(200);
    EXPECT_EQ(countEntries("/proc/self/fd"), fdsBefore);
    EXPECT_EQ(countEntries("/proc/self/task"), threadsBefore);
}

}  // namespace
}  // namespace qm
