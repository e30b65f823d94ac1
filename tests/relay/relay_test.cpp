// The relay against an in-process TLS server on loopback whose certificate comes from a test
// authority that only these tests trust.
#include "relay/relay.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/test_authority.h"
#include "support/thread_usage.h"
#include "support/tls_test_server.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::TlsPeer;
using test::TlsTestServer;

class RelayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        authority = new test::TestAuthority();
        authority->trustByDefault();
    }
    static void TearDownTestSuite() {
        delete authority;
        authority = nullptr;
    }

    static std::unique_ptr<Relay> relayTo(std::uint16_t serverPort,
                                          const std::string& serverHost = "localhost") {
        auto relay = startRelay({"localhost", 0, serverHost, serverPort});
        if (!relay) ADD_FAILURE() << relay.error();
        return relay ? std::move(*relay) : nullptr;
    }

    // A local connection to the relay, closed at the end of the test.
    int connect(const Relay& relay) {
        int fd = test::connectLoopback(relay.port());
        EXPECT_GE(fd, 0);
        fds_.push_back(fd);
        return fd;
    }

    void TearDown() override {
        for (int fd : fds_) ::close(fd);
    }

    static test::TestAuthority* authority;
    std::vector<int> fds_;
};

test::TestAuthority* RelayTest::authority = nullptr;

std::string pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) % 251);
    return s;
}

TEST_F(RelayTest, CarriesDataBothWays) {
    // The server speaks first, telling the name the relay asked for (SNI).
    TlsTestServer server(authority->issue("localhost"), [](TlsPeer& peer) {
        const char* name = SSL_get_servername(peer.ssl(), TLSEXT_NAMETYPE_host_name);
        peer.write(std::string("<") + (name ? name : "no name") + ">");
        test::echoScript(peer);
    });
    auto relay = relayTo(server.port());
    ASSERT_TRUE(relay);
    int fd = connect(*relay);

    EXPECT_EQ(test::recvExact(fd, 11), "<localhost>");
    for (std::string message : {std::string("ping"), std::string(1, '\0'), std::string("x\xff\x80y")}) {
        ASSERT_TRUE(test::sendAll(fd, message));
        EXPECT_EQ(test::recvExact(fd, message.size()), message);
    }
}

// A server given by its address is checked against the addresses its certificate names.
TEST_F(RelayTest, ServerGivenByAddressIsAcceptedWhenItsCertificateNamesIt) {
    TlsTestServer server(authority->issue("localhost"), test::echoScript);  // names 127.0.0.1 too
    auto relay = relayTo(server.port(), "127.0.0.1");
    ASSERT_TRUE(relay);
    int fd = connect(*relay);
    ASSERT_TRUE(test::sendAll(fd, "by address"));
    EXPECT_EQ(test::recvExact(fd, 10), "by address");
}

// A burst larger than any TLS record and any transfer buffer, in one write each way.
TEST_F(RelayTest, Burst64KiBArrivesWholeAndInOrder) {
    const std::string up = pattern(64 * 1024, 1);
    const std::string down = pattern(64 * 1024, 7);
    std::promise<std::string> received;
    TlsTestServer server(authority->issue("localhost"), [&](TlsPeer& peer) {
        received.set_value(peer.readExact(up.size()).value_or("(short)"));
        peer.write(down);
        peer.waitClosed();
    });
    auto relay = relayTo(server.port());
    ASSERT_TRUE(relay);
    int fd = connect(*relay);

    ASSERT_TRUE(test::sendAll(fd, up));
    EXPECT_EQ(test::recvExact(fd, down.size()), down);
    auto arrived = received.get_future();
    ASSERT_EQ(arrived.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(arrived.get() == up);
}

// Bursts both ways, each followed by silence until the other side answers: every byte arrives
// with no further traffic, wherever the relay's reads end. Down, records of many sizes (a read of
// the server socket can end on a record's last byte while more is queued); up, one write larger
// than the relay's buffer (a read of the local socket can fill it while more is queued).
TEST_F(RelayTest, BurstsArriveWholeWithoutFurtherTraffic) {
    std::vector<std::string> records;
    std::size_t total = 0;
    for (std::size_t n = 1; total < (4u << 20); n = n % 5000 + 37) {
        records.push_back(pattern(n, static_cast<unsigned>(records.size())));
        total += n;
    }
    const std::string up = pattern(1u << 20, 3);
    std::promise<bool> upArrived;
    TlsTestServer server(authority->issue("localhost"), [&](TlsPeer& peer) {
        bool sent = true;
        for (const auto& record : records) sent = sent && peer.write(record);  // one record each
        upArrived.set_value(sent && peer.readExact(up.size(), 10000ms) == up);
        peer.waitClosed();
    });
    auto relay = relayTo(server.port());
    ASSERT_TRUE(relay);
    int fd = connect(*relay);

    auto got = test::recvExact(fd, total, 10000ms);
    ASSERT_TRUE(got) << "the burst from the server stopped short";
    std::size_t at = 0;
    for (const auto& record : records) {
        ASSERT_EQ(got->compare(at, record.size(), record), 0) << "at byte " << at;
        at += record.size();
    }
    const timeval limit{10, 0};  // a relay that stops reading fails the send instead of hanging
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ASSERT_TRUE(test::sendAll(fd, up)) << "the burst to the server stopped short";
    auto arrived = upArrived.get_future();
    ASSERT_EQ(arrived.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(arrived.get()) << "the burst to the server stopped short";
}

// TLS 1.3 servers send session tickets after the handshake: they make the socket readable but
// carry no application data. The client's bytes must still be forwarded at once.
TEST_F(RelayTest, ForwardsClientBytesWhileTheServerSendsOnlyTickets) {
    TlsTestServer server(authority->issue("localhost"), [](TlsPeer& peer) {
        peer.sendSessionTickets(3);
        auto hello = peer.readExact(5, 3000ms);
        if (hello) peer.write("got " + *hello);
    });
    auto relay = relayTo(server.port());
    ASSERT_TRUE(relay);
    int fd = connect(*relay);
    ASSERT_TRUE(server.waitForHandshakes(1));
    std::this_thread::sleep_for(50ms);  // let the tickets reach the relay first

    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::sendAll(fd, "hello"));
    EXPECT_EQ(test::recvExact(fd, 9, 3000ms), "got hello");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// Whenever it has nothing to do the relay sleeps, however soon after traffic the next message
// comes: over an exchange with short pauses its thread blocks at least once in every pause.
TEST_F(RelayTest, SleepsInEveryPauseBetweenMessages) {
    TlsTestServer server(authority->issue("localhost"), test::echoScript);
    auto relay = relayTo(server.port());
    ASSERT_TRUE(relay);
    int fd = connect(*relay);
    ASSERT_TRUE(test::sendAll(fd, "warm"));
    ASSERT_EQ(test::recvExact(fd, 4), "warm");

    constexpr int kPauses = 100;
    const long sleptBefore = test::threadSleeps("qm-relay");
    for (int i = 0; i < kPauses; ++i) {
        std::this_thread::sleep_for(100us);
        ASSERT_TRUE(test::sendAll(fd, "ping"));
        ASSERT_EQ(test::recvExact(fd, 4), "ping");
    }
    EXPECT_GE(test::threadSleeps("qm-relay") - sleptBefore, kPauses);
}

TEST_F(RelayTest, ServerCloseEndsTheLocalConnectionAndTheNextOneIsServed) {
    TlsTestServer server(authority->issue("localhost"), [](TlsPeer& peer) {
        peer.write("bye");
        peer.close();
    });
    auto relay = relayTo(server.port());
    ASSERT_TRUE(relay);

    for (int round = 0; round < 2; ++round) {
        int fd = connect(*relay);
        std::string got;
        EXPECT_TRUE(test::waitForClose(fd, 5000ms, &got));
        EXPECT_EQ(got, "bye");
    }
    EXPECT_EQ(server.handshakes(), 2);
}

// The server goes away while the relay is still writing to it: the write fails with EPIPE, which
// must neither raise SIGPIPE (ending this test program) nor stop the relay.
TEST_F(RelayTest, ServerVanishingWhileWrittenToEndsOnlyThatConnection) {
    TlsTestServer server(authority->issue("localhost"), [](TlsPeer& peer) {
        if (peer.readExact(1)) ::shutdown(SSL_get_fd(peer.ssl()), SHUT_RDWR);
    });
    auto relay = relayTo(server.port());
    ASSERT_TRUE(relay);
    int fd = connect(*relay);
    const std::string chunk(64 * 1024, 'z');
    for (int i = 0; i < 64 && test::sendAll(fd, chunk); ++i) {
    }
    EXPECT_TRUE(test::waitForClose(fd, 5000ms));

    TlsTestServer echo(authority->issue("localhost"), test::echoScript);
    auto again = relayTo(echo.port());
    ASSERT_TRUE(again);
    int fd2 = connect(*again);
    ASSERT_TRUE(test::sendAll(fd2, "still here"));
    EXPECT_EQ(test::recvExact(fd2, 10), "still here");
}

TEST_F(RelayTest, LocalCloseEndsTheServerConnection) {
    std::promise<bool> closed;
    TlsTestServer server(authority->issue("localhost"),
                         [&](TlsPeer& peer) { closed.set_value(peer.waitClosed(5000ms)); });
    auto relay = relayTo(server.port());
    ASSERT_TRUE(relay);
    int fd = connect(*relay);
    ASSERT_TRUE(server.waitForHandshakes(1));
    ::shutdown(fd, SHUT_RDWR);
    auto seen = closed.get_future();
    ASSERT_EQ(seen.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(seen.get());
}

struct Refusal {
    const char* name;
    enum { OtherHostCertificate, AddressNotInCertificate, SelfSigned, UnresolvableHost,
           NothingListening } kind;
};

class RelayRefusal : public RelayTest, public ::testing::WithParamInterface<Refusal> {};

// Each of these ends the local connection without a byte, and the server, when there is one,
// never sees a completed handshake.
TEST_P(RelayRefusal, ClosesTheLocalConnection) {
    const Refusal& row = GetParam();
    const bool otherHost =
        row.kind == Refusal::OtherHostCertificate || row.kind == Refusal::AddressNotInCertificate;
    test::CertificateFiles cert = otherHost ? authority->issue("other.example")
                                  : row.kind == Refusal::SelfSigned ? authority->selfSigned("localhost")
                                                                    : authority->issue("localhost");
    std::atomic<bool> scriptRan{false};
    TlsTestServer server(cert, [&](TlsPeer& peer) {
        scriptRan = true;
        peer.write("secret");
    });
    std::uint16_t port = server.port();
    std::string host = "localhost";
    if (row.kind == Refusal::UnresolvableHost) host = "no-such-host.invalid";
    if (row.kind == Refusal::AddressNotInCertificate) host = "127.0.0.1";
    if (row.kind == Refusal::NothingListening) {
        int blocker = ::socket(AF_INET, SOCK_STREAM, 0);  // bound but not listening: refused
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        fds_.push_back(blocker);
    }
    auto relay = relayTo(port, host);
    ASSERT_TRUE(relay);

    int fd = connect(*relay);
    std::string got;
    EXPECT_TRUE(test::waitForClose(fd, 5000ms, &got));
    EXPECT_EQ(got, "");
    if (otherHost || row.kind == Refusal::SelfSigned) {
        EXPECT_TRUE(server.waitForFailedHandshakes(1));
    }
    EXPECT_EQ(server.handshakes(), 0);
    EXPECT_FALSE(scriptRan);

    // The relay goes on serving, and fails the next connection the same way.
    int again = connect(*relay);
    EXPECT_TRUE(test::waitForClose(again, 5000ms, &got));
    EXPECT_EQ(got, "");
    EXPECT_EQ(server.handshakes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelayRefusal,
    ::testing::Values(Refusal{"CertificateForAnotherHost", Refusal::OtherHostCertificate},
                      Refusal{"AddressNotInCertificate", Refusal::AddressNotInCertificate},
                      Refusal{"SelfSignedCertificate", Refusal::SelfSigned},
                      Refusal{"UnresolvableHost", Refusal::UnresolvableHost},
                      Refusal{"NothingListening", Refusal::NothingListening}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayTest, BindsTheNextPortWhenTheFirstIsTaken) {
    int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    fds_.push_back(taken);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::uint16_t first = ntohs(addr.sin_port);
    if (first >= 65534) GTEST_SKIP() << "no port above " << first;

    auto relay = startRelay({"127.0.0.1", first, "localhost", 1});
    ASSERT_TRUE(relay) << relay.error();
    EXPECT_GT((*relay)->port(), first);
    EXPECT_EQ(test::connectLoopback(first) >= 0, true);  // still the other listener's
}

TEST_F(RelayTest, PortZeroIsReadBackAndStartFailuresAreValues) {
    auto relay = startRelay({"", 0, "localhost", 1});
    ASSERT_TRUE(relay) << relay.error();
    EXPECT_NE((*relay)->port(), 0);
    EXPECT_EQ((*relay)->address(), "127.0.0.1");  // every address, reached on the loopback

    auto unresolvable = startRelay({"no-such-host.invalid", 0, "localhost", 1});
    ASSERT_FALSE(unresolvable);
    EXPECT_NE(unresolvable.error().find("no-such-host.invalid"), std::string::npos);

    auto last = startRelay({"127.0.0.1", (*relay)->port(), "localhost", 1});
    if ((*relay)->port() == 65534) {
        EXPECT_FALSE(last);  // the only port tried is taken
    } else {
        ASSERT_TRUE(last);
        EXPECT_GT((*last)->port(), (*relay)->port());
    }
}

int openDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

// TLS contexts created and freed in this process, counted through an ex-data slot whose
// callbacks OpenSSL runs for every context.
std::atomic<int> contextsMade{0};
std::atomic<int> contextsFreed{0};

void countContexts() {
    static const int slot = CRYPTO_get_ex_new_index(
        CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr,
        [](void*, void*, CRYPTO_EX_DATA*, int, long, void*) { ++contextsMade; }, nullptr,
        [](void*, void*, CRYPTO_EX_DATA*, int, long, void*) { ++contextsFreed; });
    (void)slot;
}

// The system refuses the relay's thread: the start is a failure value (not an exception), and
// the TLS context, the listener and the stop descriptor go with it.
TEST_F(RelayTest, ThreadThatCannotStartLeavesNothingBehind) {
    countContexts();
    const int descriptors = openDescriptors();
    const int made = contextsMade;
    const int freed = contextsFreed;
    auto relay = startRelay({"127.0.0.1", 0, "localhost", 1}, [](auto&&) -> std::jthread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    ASSERT_FALSE(relay);
    EXPECT_NE(relay.error().find("thread"), std::string::npos) << relay.error();
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(contextsMade - made, 1);
    EXPECT_EQ(contextsFreed - freed, 1);
}

// The trust store is read on the relay's thread, after the start has returned and before the
// first connection: here the trusted authority changes in between (while the thread is held
// back), and the first connection is checked against the store in force when the thread began.
// The store is read on the relay's thread, not at start: when the program asks (once its window
// shows) or else at the first connection. What is trusted at that moment decides.
TEST_F(RelayTest, TrustStoreIsReadWhenAskedOrAtTheFirstConnection) {
    TlsTestServer server(authority->issue("localhost"), test::echoScript);
    test::TestAuthority stranger;
    for (bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "read when asked" : "read at the first connection");
        authority->trustByDefault();
        auto relay = relayTo(server.port());
        ASSERT_TRUE(relay);
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(relay->trustStoreRead()) << "read before it was needed";
        if (asked) {
            relay->readTrustStore();
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (!relay->trustStoreRead() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            ASSERT_TRUE(relay->trustStoreRead());
        }
        stranger.trustByDefault();

        int fd = connect(*relay);
        if (asked) {
            ASSERT_TRUE(test::sendAll(fd, "trusted"));
            EXPECT_EQ(test::recvExact(fd, 7), "trusted");
        } else {
            std::string got;
            EXPECT_TRUE(test::waitForClose(fd, 5000ms, &got));
            EXPECT_EQ(got, "");
        }
        EXPECT_TRUE(relay->trustStoreRead());
    }
    authority->trustByDefault();
    EXPECT_EQ(server.handshakes(), 1);
}

TEST_F(RelayTest, SecondLocalConnectionIsServedOnlyAfterTheFirstEnds) {
    TlsTestServer server(authority->issue("localhost"), test::echoScript);
    auto relay = relayTo(server.port());
    ASSERT_TRUE(relay);

    int first = connect(*relay);
    ASSERT_TRUE(test::sendAll(first, "one"));
    ASSERT_EQ(test::recvExact(first, 3), "one");

    int second = connect(*relay);  // waits in the listen backlog
    ASSERT_TRUE(test::sendAll(second, "two"));
    EXPECT_EQ(test::recvExact(second, 3, 300ms), std::nullopt);
    EXPECT_EQ(server.accepted(), 1);

    ::close(first);
    fds_.erase(fds_.begin());
    EXPECT_EQ(test::recvExact(second, 3), "two");
    EXPECT_EQ(server.handshakes(), 2);
}

// Destroying the relay must not wait for a server that never finishes its handshake, nor for a
// relayed connection that is idle.
TEST_F(RelayTest, StopsPromptlyWhateverItIsWaitingFor) {
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);  // accepts at TCP level, never speaks TLS
    fds_.push_back(silent);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(silent, 4);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);

    TlsTestServer idle(authority->issue("localhost"), [](TlsPeer& peer) { peer.waitClosed(); });

    for (std::uint16_t port : {ntohs(addr.sin_port), idle.port()}) {
        auto relay = relayTo(port);
        ASSERT_TRUE(relay);
        int fd = connect(*relay);
        std::this_thread::sleep_for(100ms);
        auto start = std::chrono::steady_clock::now();
        relay.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_TRUE(test::waitForClose(fd, 1000ms));
    }
}

}  // namespace
}  // namespace qm
