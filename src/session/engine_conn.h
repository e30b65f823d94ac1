#pragma once
// What the GUI thread and the session engine share: the engine connection record, the requests
// the writer sends, the items the session hands over, why a session ended, and the operations the
// GUI thread calls (remote calls, keep-alives, reply matching, starting and closing a session).
//
// Every item and every reaction carries the serial number of the session it comes from, so the
// GUI thread can drop what belongs to a session that has already been closed.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "codec/xmlrpc.h"
#include "session/handover.h"
#include "session/seller_event.h"

namespace qm {

// Why a session ended, each with its own reaction of the record.
enum class ConnErr { AuthFailed, ConnLost, LoggedInElsewhere, ConnFailed };

// Raised inside a session thread to end the session with a classified reason; any other failure
// ends it as a lost connection.
struct ConnErrRaised : std::exception {
    explicit ConnErrRaised(ConnErr e) : err(e) {}
    const char* what() const noexcept override { return "IOengine.ConnErr"; }
    ConnErr err;
};

// One order for the writer thread.
struct SendCall {
    std::string id;
    MethodCall call;
};
struct KeepAlive {};
using EngineRequest = std::variant<SendCall, KeepAlive>;

// One item handed from the session thread to the GUI thread.
struct ItemReply {
    std::string id;
    RpcResponse response;
};
struct ItemNote {
    SellerEvent event;
};
using EngineItem = std::variant<ItemReply, ItemNote>;

// Sessions are numbered from 1 in the order they are started; 0 is never a session.
using SessionSerial = std::uint64_t;

struct SessionItem {
    SessionSerial session;
    EngineItem item;
};

// Run on the GUI thread with the reply struct's "time", "result" and "error" members.
using ReplyHandler = std::function<void(std::int32_t time, std::optional<Value> result,
                                        std::optional<Value> error)>;

// What a reply that gives no answer (a fault, or a value that is not a struct with an integer
// "time") does to its call's handler: most handlers never hear of it; a handler that must always
// hear back (it enables again what its call disabled) runs with time 0, no result and no error.
enum class FailedReply { Ignored, AsNoResult };

// A handler waiting for its reply.
struct PendingReply {
    ReplyHandler handler;
    FailedReply onFailure = FailedReply::Ignored;
};

// Whether a reply's "result" is the boolean true, the one value most replies act on.
inline bool isTrue(const std::optional<Value>& result) {
    const auto* flag = result ? std::get_if<ValueBool>(&*result) : nullptr;
    return flag && flag->value;
}

// The wake-up and the four reactions: run on the session thread with the session's serial number.
// They only post to the GUI thread and return.
using SessionAction = std::function<void(SessionSerial session)>;

// One running session thread. Owned by the record; destroying it stops the thread and waits.
class Session {
public:
    Session(SessionSerial serial, std::function<void(std::stop_token)> body);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SessionSerial serial() const { return serial_; }
    // Asks the thread to stop and returns at once.
    void requestStop();
    bool ended() const;
    // Waits at most `bound` for the thread to be over; true when it is.
    bool waitEnded(std::chrono::milliseconds bound) const;

private:
    struct Done;
    SessionSerial serial_;
    std::shared_ptr<Done> done_;
    std::jthread thread_;
};

// Where a session connects and what it says there: the relay's address and the "server" settings.
struct SessionPlace {
    std::string host;  // a numeric address; a name is refused, never looked up
    std::uint16_t port = 0;
    std::string domain;
    std::string resource;
    std::string component;
    std::string ns;
};

// The record shared by the GUI thread and the session engine, built once. Build it with the five
// actions, e.g. EngineConn conn{.connWake = ..., .onAuthFailure = ..., ...}.
struct EngineConn {
    ~EngineConn();  // stops every session thread still running and waits for it

    HandOverCell<SessionItem> connItems{};
    Channel<EngineRequest> connRequests{};
    std::unique_ptr<Session> connThread{};  // the recorded session; GUI thread only
    std::int32_t connNextId = 0;          // GUI thread only
    std::map<std::string, PendingReply> connPending{};  // GUI thread only
    SessionAction connWake{};
    SessionAction onAuthFailure{};
    SessionAction onConnLost{};
    SessionAction onConnFailed{};
    SessionAction onConflict{};

    // Bookkeeping of the GUI thread: the next serial number, and closed sessions whose threads
    // may still be finishing (reaped once over, joined at the latest when the record goes).
    SessionSerial nextSerial = 1;
    std::vector<std::unique_ptr<Session>> closing{};
};

// Queues one remote call under the next request id and files its handler. Never blocks or fails.
void rpcCall(EngineConn& conn, MethodCall call, ReplyHandler handler,
             FailedReply onFailure = FailedReply::Ignored);

// Queues one keep-alive. Never blocks.
void sendKeepAlive(EngineConn& conn);

// Runs, at most once, the handler filed under `id` for a reply. A fault, or a reply that is not a
// struct with an integer "time", runs it only as its FailedReply says; an unknown id runs nothing.
// The handler leaves the table in every case but the last. A failure raised by the handler
// reaches the caller.
void matchReply(EngineConn& conn, const std::string& id, const RpcResponse& response);

// Stops the recorded session, if any: clears the record, requests the stop (without waiting),
// empties the pending table, then runs `followUp`. Without a recorded session it does nothing.
void closeSession(EngineConn& conn, const std::function<void()>& followUp);

// Starts a session thread for the login (runSession) and records it in connThread, replacing
// whatever was recorded. The configured place reads the relay port and the "server" settings.
SessionSerial startSession(EngineConn& conn, std::string login, std::string password);
SessionSerial startSession(EngineConn& conn, SessionPlace place, std::string login,
                           std::string password);
SessionPlace configuredPlace();

// Stops every session thread of the record, recorded or closing, and waits until each is over.
void endSessions(EngineConn& conn);

// True when `session` is the recorded session; what comes from any other session is stale.
bool isRecorded(const EngineConn& conn, SessionSerial session);

// The GUI side of the hand-over: at most one item, and only while a session is recorded. An item
// of a session that is no longer recorded is dropped and nothing is returned.
std::optional<EngineItem> takeItem(EngineConn& conn);

// Diagnostic texts go here; nothing is logged or shown.
inline void debugLog(const std::string&) {}

template <class T, class F>
void whenJust(const std::optional<T>& value, F&& action) {
    if (value) action(*value);
}

}  // namespace qm
