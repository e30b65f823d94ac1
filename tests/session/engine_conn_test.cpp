// The GUI side of the engine record: request ids, reply matching, closing, and the hand-over
// links with their stops.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine_test_support.h"
#include "session/engine_conn.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::Reactions;

// A call to the named method with no parameters.
MethodCall call(const std::string& name) { return MethodCall{name, {}}; }

Value replyStruct(Members members) { return Value{ValueStruct{std::move(members)}}; }

// std::get throws bad_variant_access if the request is not a SendCall, such as a keep-alive.
std::string idOf(const EngineRequest& r) { return std::get<SendCall>(r).id; }

// Ids are decimal texts counted from "0" and taken only by rpcCall. The keep-alive between the
// calls is queued in order without using an id, so the second call gets "1" and connNextId ends at
// 2. Both calls stay pending, since no reply has come.
TEST(EngineRequests, IdsRiseFromZeroAndCallsQueueInOrderWithKeepAlives) {
    Reactions r;
    auto conn = test::recordingConn(r);
    rpcCall(*conn, call("a"), [](auto, auto, auto) {});
    sendKeepAlive(*conn);
    rpcCall(*conn, call("b"), [](auto, auto, auto) {});
    // Never stopped; the queue already holds all three requests, so no pop waits.
    std::stop_source never;
    EXPECT_EQ(idOf(*conn->connRequests.pop(never.get_token())), "0");
    EXPECT_TRUE(std::holds_alternative<KeepAlive>(*conn->connRequests.pop(never.get_token())));
    auto second = conn->connRequests.pop(never.get_token());
    EXPECT_EQ(idOf(*second), "1");
    EXPECT_EQ(std::get<SendCall>(*second).call.method, "b");
    EXPECT_EQ(conn->connPending.size(), 2u);
    EXPECT_EQ(conn->connNextId, 2);
}

struct ReplyCase {
    const char* name;
    RpcResponse response;
    bool runs;
    std::int32_t time;
    std::optional<Value> result;
    std::optional<Value> error;
};

// A reply that gives no answer (a fault, or not a struct with an integer "time") runs the handler
// only when its call asked to hear of it, then with time 0, no result and no error.
TEST(MatchReply, RunsTheHandlerForAStructWithAnIntegerTimeAndFailuresOnlyWhenAsked) {
    // A struct whose first "time" is an integer answers the call; a second "time" is ignored.
    // "result" and "error" are passed when present and left empty when absent.
    const std::vector<ReplyCase> cases = {
        {"time and result", Return{replyStruct({{"time", ValueInt{5}}, {"result", ValueBool{true}}})},
         true, 5, Value{ValueBool{true}}, std::nullopt},
        {"time and error", Return{replyStruct({{"error", ValueString{"no"}}, {"time", ValueInt{9}}})},
         true, 9, std::nullopt, Value{ValueString{"no"}}},
        {"first of two times", Return{replyStruct({{"time", ValueInt{1}}, {"time", ValueInt{2}}})},
         true, 1, std::nullopt, std::nullopt},
        {"no time", Return{replyStruct({{"result", ValueBool{true}}})}, false, 0, {}, {}},
        {"time not an integer", Return{replyStruct({{"time", ValueString{"5"}}})}, false, 0, {}, {}},
        {"not a struct", Return{Value{ValueInt{5}}}, false, 0, {}, {}},
        {"fault", Fault{4, "refused"}, false, 0, {}, {}},
    };
    // hearsIt: an answered call always runs its handler, and a failed reply runs it only under
    // AsNoResult.
    for (const FailedReply onFailure : {FailedReply::Ignored, FailedReply::AsNoResult}) {
        for (const auto& c : cases) {
            const bool hearsIt = c.runs || onFailure == FailedReply::AsNoResult;
            SCOPED_TRACE(std::string(c.name) + (hearsIt && !c.runs ? ", failure heard" : ""));
            Reactions r;
            auto conn = test::recordingConn(r);
            int runs = 0;
            // Starting at −1 lets a heard failure be seen to set time 0.
            std::int32_t time = -1;
            std::optional<Value> result, error;
            rpcCall(
                *conn, call("m"),
                [&](std::int32_t t, std::optional<Value> res, std::optional<Value> err) {
                    ++runs;
                    time = t;
                    result = std::move(res);
                    error = std::move(err);
                },
                onFailure);
            // "0" is the id of the only call made on this fresh record.
            matchReply(*conn, "0", c.response);
            EXPECT_EQ(runs, hearsIt ? 1 : 0);
            EXPECT_TRUE(conn->connPending.empty()) << "the entry leaves whatever the reply says";
            if (hearsIt) {
                EXPECT_EQ(time, c.time);
                EXPECT_EQ(result, c.result);
                EXPECT_EQ(error, c.error);
            }
            // The entry was removed by the first reply, so this one matches nothing whatever it
            // holds.
            matchReply(*conn, "0", Return{replyStruct({{"time", ValueInt{1}}})});
            EXPECT_EQ(runs, hearsIt ? 1 : 0) << "a second reply with the same id finds no handler";
        }
    }
}

TEST(MatchReply, AnUnknownIdChangesNothing) {
    Reactions r;
    auto conn = test::recordingConn(r);
    int runs = 0;
    rpcCall(*conn, call("m"), [&](auto, auto, auto) { ++runs; });
    // No call has id "7", so the handler does not run and call "0" stays pending.
    matchReply(*conn, "7", Return{replyStruct({{"time", ValueInt{1}}})});
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(conn->connPending.count("0"), 1u);
}

// With no session open, closeSession neither runs its continuation nor clears the pending calls.
TEST(CloseSession, WithoutASessionDoesNothingAtAll) {
    Reactions r;
    auto conn = test::recordingConn(r);
    rpcCall(*conn, call("m"), [](auto, auto, auto) {});
    bool followed = false;
    closeSession(*conn, [&] { followed = true; });
    EXPECT_FALSE(followed);
    EXPECT_EQ(conn->connPending.size(), 1u);
}

// The cell holds one value. put returns true once the value is stored and waits while the slot is
// full. take empties the slot, or returns nullopt when it is empty. A stop ends a waiting put with
// false. The sleeps give the other thread time to reach its wait.
TEST(HandOverCell, APutWaitsForTheTakeAndAStopEndsTheWait) {
    HandOverCell<int> cell;
    std::stop_source stop;
    ASSERT_TRUE(cell.put(1, stop.get_token()));
    std::atomic<int> outcome{-1};
    std::thread putter([&] { outcome = cell.put(2, stop.get_token()) ? 1 : 0; });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(outcome, -1) << "the slot is full, so the put waits";
    EXPECT_EQ(cell.take(), 1);
    putter.join();
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(cell.take(), 2);
    EXPECT_EQ(cell.take(), std::nullopt);

    ASSERT_TRUE(cell.put(3, stop.get_token()));
    std::thread stopped([&] { outcome = cell.put(4, stop.get_token()) ? 1 : 0; });
    std::this_thread::sleep_for(10ms);
    stop.request_stop();
    stopped.join();
    EXPECT_EQ(outcome, 0);
    // The value 4 was never stored, so 3 is still the one in the slot.
    EXPECT_EQ(cell.take(), 3) << "the stopped put left the slot as it was";
}

// pop waits until a push, and a stop makes it return nullopt. Once the stop is requested, pop
// returns nullopt at once even with an item queued, while tryPop ignores the stop and takes the
// item.
TEST(Channel, APopWaitsForAPushAndAStopEndsTheWait) {
    Channel<int> channel;
    std::stop_source stop;
    std::optional<int> got;
    std::thread reader([&] { got = channel.pop(stop.get_token()); });
    std::this_thread::sleep_for(10ms);
    channel.push(8);
    reader.join();
    EXPECT_EQ(got, 8);

    std::thread waiting([&] { got = channel.pop(stop.get_token()); });
    std::this_thread::sleep_for(10ms);
    stop.request_stop();
    waiting.join();
    EXPECT_EQ(got, std::nullopt);

    channel.push(9);
    EXPECT_EQ(channel.pop(stop.get_token()), std::nullopt) << "a stopped writer takes nothing more";
    EXPECT_EQ(channel.tryPop(), 9) << "the request stays queued";
}

}  // namespace
}  // namespace qm
