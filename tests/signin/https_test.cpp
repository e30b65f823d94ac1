/*
 * Checks that fetchText over HTTPS refuses a server whose certificate cannot be verified, and does
 * so before sending a request. Each case starts a TLS test server with a certificate from an
 * authority the client is not set up to trust, a self-signed one, or one for a different host
 * name.
 */
#include <gtest/gtest.h>

#include "signin/http_fetch.h"
#include "test_authority.h"
#include "tls_test_server.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// Answers one request with a well-formed version file.
void versionFile(test::TlsPeer& peer) {
    peer.read();
    peer.write("HTTP/1.1 200 OK\r\nContent-Length: 8\r\nConnection: close\r\n\r\n0.3 0.1\n");
    peer.close();
}

TEST(FetchOverHttps, RefusesAServerItCannotVerify) {
    test::TestAuthority unknownAuthority;
    const HttpLimits fast{2000ms, 5000ms, std::chrono::seconds(1)};
    struct Case {
        const char* name;
        test::CertificateFiles cert;
    } cases[] = {
        {"issued by an authority nobody trusts", unknownAuthority.issue("localhost")},
        {"self-signed", unknownAuthority.selfSigned("localhost")},
        {"for another host", unknownAuthority.issue("elsewhere.example")},
    };
    // The address uses the host name localhost, which the first two certificates name and the
    // third does not, so that case can fail only on the name check.
    for (const auto& c : cases) {
        test::TlsTestServer server(c.cert, versionFile);
        auto body = fetchText("https://localhost:" + std::to_string(server.port()) + "/version.txt",
                              4096, fast);
        EXPECT_FALSE(body.ok()) << c.name;
        // No completed handshake means the client broke off during verification, so no request was
        // ever sent.
        EXPECT_EQ(server.handshakes(), 0) << c.name << ": no request was sent";
    }
}

}  // namespace
}  // namespace qm
