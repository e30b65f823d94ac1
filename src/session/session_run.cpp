#include "session/session_run.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stop_token>
#include <thread>

#include "codec/auth_stanzas.h"
#include "codec/stream_reader.h"
#include "session/engine_dispatch.h"
#include "session/request_text.h"
#include "session/session_socket.h"

namespace qm {

namespace {

constexpr std::size_t readBlock = 4096;

// Bytes read ahead of the stream reader (the server's first answer) are handed to it first.
ByteSource socketSource(SessionSocket& socket, const StopSignal& stop, std::string& ahead) {
    return [&socket, &stop, &ahead](char* buf, std::size_t size) -> std::size_t {
        if (!ahead.empty()) {
            const std::size_t n = std::min(size, ahead.size());
            std::memcpy(buf, ahead.data(), n);
            ahead.erase(0, n);
            return n;
        }
        return socket.readSome(buf, size, stop);
    };
}

// The stanza of a stream item; the end or failure of the stream ends the session as lost.
Stanza stanzaOf(StreamItem item) {
    if (auto* t = std::get_if<Stanza>(&item)) return std::move(*t);
    if (auto* f = std::get_if<Failure>(&item)) throw SocketError("stream failed: " + f->text);
    throw SocketError("the server ended its stream");
}

// The first reply must offer the digest field: some element child of the reply has a "digest"
// element child. Text between the reply's elements is passed over.
bool offersDigest(StanzaNode reply) {
    return std::ranges::any_of(reply.children(), [](StanzaNode c) {
        return std::ranges::any_of(c.children(), [](StanzaNode d) { return d.isElementNamed("digest"); });
    });
}

void logIn(SessionSocket& socket, StreamReader& reader, std::string& ahead, const StopSignal& stop,
           const SessionPlace& place, const std::string& login, const std::string& password) {
    socket.sendRaw(streamHeader(place.domain), stop);

    // The first login stanza goes out as soon as the server has answered anything.
    char first[readBlock];
    const std::size_t n = socket.readSome(first, sizeof first, stop);
    if (n == 0) throw SocketError("the server closed the connection");
    ahead.assign(first, n);
    const Tree auth1 = authStanzas("", place.domain, login, password, place.resource).auth1;
    socket.sendRaw(printTree(auth1), stop);

    const Stanza reply1 = stanzaOf(skipToReply(auth1, reader));
    if (!isResult(reply1.top()) || !offersDigest(reply1.top())) throw ConnErrRaised(ConnErr::AuthFailed);

    auto streamId = reader.streamId();
    if (!streamId) throw SocketError("no stream id: " + streamId.error());
    const Tree auth2 = authStanzas(*streamId, place.domain, login, password, place.resource).auth2;
    socket.sendRaw(printTree(auth2), stop);

    const Stanza reply2 = stanzaOf(skipToReply(auth2, reader));
    if (!isResult(reply2.top())) throw ConnErrRaised(ConnErr::AuthFailed);

    socket.sendRaw(printTree(priorityPresence(5)), stop);
}

// Sends the queued requests in order until stopped. A write error shuts the socket down, so the
// reader ends too and the session ends as a lost connection instead of hanging.
void writerLoop(EngineConn& conn, SessionSocket& socket, const std::string& component,
                std::stop_token stop) {
    try {
        StopSignal signal(stop);
        while (auto request = conn.connRequests.pop(stop))
            socket.sendRaw(requestText(*request, component), signal);
    } catch (const std::exception& e) {
        if (!stop.stop_requested()) {
            debugLog(std::string("writer ended: ") + e.what());
            socket.shutdownBoth();
        }
    }
}

// The writer thread of a serving session. Its stop is requested the moment the session's is, on
// the thread that stops the session (closeSession, before it returns), so a writer waiting for a
// request leaves without taking one: what is queued after the close belongs to the next session.
// Leaving serve for any other reason stops it too; it is joined before the callback and the
// socket go, so no request is taken while neither stop would reach it.
class SessionWriter {
  public:
    SessionWriter(EngineConn& conn, SessionSocket& socket, const std::string& component,
                  std::stop_token session)
        : onSessionStop_(std::move(session), [this] { stop_.request_stop(); }),
          thread_([&conn, &socket, &component, token = stop_.get_token()] {
              writerLoop(conn, socket, component, token);
          }) {}
    ~SessionWriter() {
        stop_.request_stop();
        thread_.join();
    }
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

  private:
    std::stop_source stop_;
    std::stop_callback<std::function<void()>> onSessionStop_;
    std::thread thread_;
};

void deliver(EngineConn& conn, SessionSerial serial, EngineItem item, std::stop_token stop) {
    if (!conn.connItems.put(SessionItem{serial, std::move(item)}, stop))
        throw SocketError("session stopped");
    if (conn.connWake) conn.connWake(serial);
}

void serve(EngineConn& conn, SessionSocket& socket, StreamReader& reader,
           const SessionPlace& place, SessionSerial serial, std::stop_token stop) {
    // Leaving, however it happens, stops and joins the writer before the socket goes.
    SessionWriter writer(conn, socket, place.component, stop);
    while (true) {
        const Stanza stanza = stanzaOf(reader.next());
        auto item = dispatchStanza(stanza.top(), place.component, place.ns);
        if (item)
            deliver(conn, serial, std::move(item).value(), stop);
        else
            debugLog("stanza dropped: " + item.error());
    }
}

const SessionAction& reactionOf(const EngineConn& conn, ConnErr err) {
    switch (err) {
        case ConnErr::AuthFailed: return conn.onAuthFailure;
        case ConnErr::LoggedInElsewhere: return conn.onConflict;
        case ConnErr::ConnFailed: return conn.onConnFailed;
        case ConnErr::ConnLost: break;
    }
    return conn.onConnLost;
}

// A reaction that fails counts as a lost connection; nothing escapes the thread.
void react(const EngineConn& conn, const SessionAction& reaction, SessionSerial serial) {
    try {
        if (reaction) reaction(serial);
        return;
    } catch (...) {
        if (&reaction == &conn.onConnLost) return;
    }
    try {
        if (conn.onConnLost) conn.onConnLost(serial);
    } catch (...) {
    }
}

}  // namespace

void runSession(EngineConn& conn, const std::optional<SessionPlace>& place, SessionSerial serial,
                const std::string& login, const std::string& password, std::stop_token stop) {
    const SessionAction* reaction = &conn.onConnLost;
    try {
        const SessionPlace where = place ? *place : configuredPlace();
        StopSignal signal(stop);
        SessionSocket socket(where.host, where.port, signal);
        std::string ahead;
        StreamReader reader(socketSource(socket, signal, ahead), readBlock);
        logIn(socket, reader, ahead, signal, where, login, password);
        serve(conn, socket, reader, where, serial, stop);
    } catch (const ConnErrRaised& e) {
        reaction = &reactionOf(conn, e.err);
    } catch (const std::exception& e) {
        debugLog(std::string("session ended: ") + e.what());
    } catch (...) {
        debugLog("session ended by an unknown failure");
    }
    react(conn, *reaction, serial);
}

}  // namespace qm
