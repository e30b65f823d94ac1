/*
 * Runs each login session on its own thread and ties it to the EngineConn record. That record
 * holds the current session, the retired sessions still finishing, the request queue and the
 * replies awaited. start retires any current session and starts a new one under a fresh serial.
 * rpcCall queues a call and files its handler under an id that matchReply later extracts. takeItem
 * passes on only items from the current serial.
 */
#include "session/engine_conn.h"

#include "session/session_run.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace qm {

// Held by both the Session and its thread's lambda through shared ownership, so the lambda's copy
// stays valid until the thread is done with it.
struct Session::Done {
    mutable std::mutex m;
    mutable std::condition_variable cv;
    bool over = false;
};

Session::Session(SessionSerial serial, std::function<void(std::stop_token)> body)
    : serial_(serial), done_(std::make_shared<Done>()) {
    thread_ = std::jthread([done = done_, body = std::move(body)](std::stop_token stop) {
        body(stop);
        std::lock_guard lock(done->m);
        done->over = true;
        done->cv.notify_all();
    });
}

// Blocks until the body returns, so a body that never checks its stop token keeps this destructor
// waiting.
Session::~Session() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void Session::requestStop() { thread_.request_stop(); }

bool Session::ended() const {
    std::lock_guard lock(done_->m);
    return done_->over;
}

bool Session::waitEnded(std::chrono::milliseconds bound) const {
    std::unique_lock lock(done_->m);
    return done_->cv.wait_for(lock, bound, [&] { return done_->over; });
}

EngineConn::~EngineConn() {
    // The threads read the actions and the cells of this record: they must be over before any
    // field goes.
    endSessions(*this);
}

// Stop is requested on every thread before any is joined in the resets that destroy each Session,
// so the threads wind down together rather than one after another.
void endSessions(EngineConn& conn) {
    if (conn.connThread) conn.connThread->requestStop();
    for (auto& s : conn.closing) s->requestStop();
    conn.connThread.reset();
    conn.closing.clear();
}

void rpcCall(EngineConn& conn, MethodCall call, ReplyHandler handler, FailedReply onFailure) {
    // Ids are the decimal text of the connection's counter, so 7 gives "7"; insert_or_assign
    // replaces any handler still filed under that id.
    const std::int32_t n = conn.connNextId++;
    std::string id = std::to_string(n);
    conn.connRequests.push(SendCall{id, std::move(call)});
    conn.connPending.insert_or_assign(std::move(id), PendingReply{std::move(handler), onFailure});
}

void sendKeepAlive(EngineConn& conn) { conn.connRequests.push(KeepAlive{}); }

namespace {

struct ReplyStruct {
    std::int32_t time;
    std::optional<Value> result;
    std::optional<Value> error;
};

Result<ReplyStruct> decodeReply(const Value& v) {
    const auto* s = std::get_if<ValueStruct>(&v);
    if (!s) return typeMismatch(ValueType::Struct, v);
    auto time = getMember<std::int32_t>("time", s->members);
    if (!time) return time.failure();
    auto result = getMemberMaybe<Value>("result", s->members);
    if (!result) return result.failure();
    auto error = getMemberMaybe<Value>("error", s->members);
    if (!error) return error.failure();
    return ReplyStruct{*time, std::move(result).value(), std::move(error).value()};
}

}  // namespace

void matchReply(EngineConn& conn, const std::string& id, const RpcResponse& response) {
    // Extracting removes the entry, so each id is answered once; an unknown id, including one
    // cleared by closeSession, is ignored.
    auto entry = conn.connPending.extract(id);
    if (entry.empty()) return;
    const PendingReply& pending = entry.mapped();
    auto failed = [&](const std::string& why) {
        debugLog("reply " + id + " failed: " + why);
        // Only AsNoResult handlers hear of a failure, as time 0 with neither result nor error;
        // otherwise it is only logged.
        if (pending.onFailure == FailedReply::AsNoResult)
            pending.handler(0, std::nullopt, std::nullopt);
    };
    const auto* ret = std::get_if<Return>(&response);
    if (!ret) return failed("a fault");
    auto reply = decodeReply(ret->value);
    if (!reply) return failed(reply.error());
    pending.handler(reply->time, std::move(reply->result), std::move(reply->error));
}

namespace {

// Closed sessions are kept until their threads are over, so closing never waits for a join.
void reapClosed(EngineConn& conn) {
    std::erase_if(conn.closing, [](const std::unique_ptr<Session>& s) { return s->ended(); });
}

}  // namespace

void closeSession(EngineConn& conn, const std::function<void()>& followUp) {
    // With no current session nothing happens, followUp included. Pending replies are dropped, so
    // answers still arriving for the old session find no handler.
    if (!conn.connThread) return;
    std::unique_ptr<Session> session = std::move(conn.connThread);
    conn.connThread.reset();
    session->requestStop();
    conn.closing.push_back(std::move(session));
    conn.connPending.clear();
    reapClosed(conn);
    if (followUp) followUp();
}

bool isRecorded(const EngineConn& conn, SessionSerial session) {
    return conn.connThread && conn.connThread->serial() == session;
}

std::optional<EngineItem> takeItem(EngineConn& conn) {
    if (!conn.connThread) return std::nullopt;
    auto taken = conn.connItems.take();
    if (!taken) return std::nullopt;
    // An item from another serial is consumed and dropped and nullopt is returned, so nullopt does
    // not mean the queue is empty.
    if (taken->session != conn.connThread->serial()) {
        debugLog("item of an ended session dropped");
        return std::nullopt;
    }
    return std::move(taken->item);
}

namespace {

SessionSerial start(EngineConn& conn, std::optional<SessionPlace> place, std::string login,
                    std::string password) {
    reapClosed(conn);
    if (conn.connThread) {
        // A session that ended by itself is still recorded until closed; replacing it retires it.
        conn.connThread->requestStop();
        conn.closing.push_back(std::move(conn.connThread));
    }
    const SessionSerial serial = conn.nextSerial++;
    // The body holds `conn` by reference; the record outlives the thread because its destructor
    // stops and joins every session first.
    conn.connThread = std::make_unique<Session>(
        serial, [&conn, place = std::move(place), serial, login = std::move(login),
                 password = std::move(password)](std::stop_token stop) {
            runSession(conn, place, serial, login, password, stop);
        });
    return serial;
}

}  // namespace

SessionSerial startSession(EngineConn& conn, SessionPlace place, std::string login,
                           std::string password) {
    return start(conn, std::move(place), std::move(login), std::move(password));
}

SessionSerial startSession(EngineConn& conn, std::string login, std::string password) {
    return start(conn, std::nullopt, std::move(login), std::move(password));
}

}  // namespace qm
