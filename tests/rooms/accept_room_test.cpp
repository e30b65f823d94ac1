/*
 * Checks that acceptRoom on a fresh connection queues exactly one sellerRoomAccept send. The send
 * carries the client, category and entity ids as a single struct parameter. It also leaves one
 * entry in connPending.
 */
#include <gtest/gtest.h>

#include "rooms/room_accept.h"
#include "session/engine_conn.h"

namespace qm {
namespace {

TEST(AcceptRoom, QueuesOneAcceptWithTheClientsIdsAndWaitsForNothing) {
    GuiState gui;
    gui.guiConn = std::make_shared<EngineConn>();
    acceptRoom(gui, 12, 3, 5);
    std::vector<MethodCall> calls;
    // Drains the whole request queue and keeps only SendCall entries, so any other request kind
    // would be skipped rather than counted.
    while (auto r = gui.guiConn->connRequests.tryPop())
        if (auto* send = std::get_if<SendCall>(&*r)) calls.push_back(send->call);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "sellerRoomAccept");
    EXPECT_EQ(calls[0].params,
              (std::vector<Value>{Value(ValueStruct{{{"cliId", Value(ValueInt{12})},
                                                     {"catId", Value(ValueInt{3})},
                                                     {"entId", Value(ValueInt{5})}}})}));
    EXPECT_EQ(gui.guiConn->connPending.size(), 1u);
}

}  // namespace
}  // namespace qm
