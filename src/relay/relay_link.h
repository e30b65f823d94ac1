#pragma once
// One relayed connection: connect to the server, verify it over TLS, then carry bytes both ways
// until either side closes. Used by the relay thread only.

#include <netinet/in.h>
#include <openssl/ssl.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

struct ServerEnd {
    std::string host;  // checked against the certificate and sent as SNI
    in_addr address;
    std::uint16_t port;
};

// The first IPv4 address of `host` (a dotted address or a name), or nothing.
std::optional<in_addr> resolveIPv4(const std::string& host);

// Carries the accepted local connection `client` (non-blocking) to `server` and back. Returns
// when either side closes, on any failure, or as soon as `stopFd` becomes readable. The caller
// closes `client`.
void relayLink(int client, const ServerEnd& server, SSL_CTX* tls, int stopFd);

}  // namespace qm
