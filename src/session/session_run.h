#pragma once
// The body of one session thread: connect to the local relay, open the stream, log in with the
// two digest stanzas, announce presence, then serve: a writer thread sends the queued requests
// while this thread reads and dispatches every incoming stanza. However the session ends, the
// socket is closed first and then exactly one reaction of the record runs: the one of the raised
// ConnErr, or onConnLost for everything else (a failed connect, a read or write error, the
// server ending its stream, malformed input, a program fault, a stop).

#include <optional>
#include <stop_token>
#include <string>

#include "session/engine_conn.h"

namespace qm {

// Without a place, the configured one is read on the session thread, so a configuration failure
// ends the session like any other failure.
void runSession(EngineConn& conn, const std::optional<SessionPlace>& place, SessionSerial serial,
                const std::string& login, const std::string& password, std::stop_token stop);

}  // namespace qm
