// The first use of a setting from several threads at once reads the configuration once and gives
// every thread the same kept value.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "session/config.h"

namespace qm {
namespace {

TEST(ConfigOnce, ConcurrentFirstUsesReadTheSourceOnce) {
    std::atomic<int> reads{0};
    Settings s([&] {
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widen the race
        return defaultConfig();
    });
    std::vector<const std::string*> hosts(8);
    std::vector<std::int32_t> pings(8);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < hosts.size(); ++i)
            threads.emplace_back([&, i] {
                hosts[i] = &serverHost(s);
                pings[i] = serverPing(s);
            });
    }
    EXPECT_EQ(reads, 1);
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        EXPECT_EQ(hosts[i], hosts[0]) << "one kept value, not a copy per thread";
        EXPECT_EQ(pings[i], 60000);
    }
}

// The process's settings take a replacement source only until they are first read.
TEST(ConfigOnce, ProcessSourceCanBeReplacedUntilFirstUse) {
    ASSERT_TRUE(setConfigSource(configText("[Key \"strings\" (Sub [Key \"title\" (Val \"T\")])]")));
    EXPECT_EQ(stringsTitle(), "T");
    EXPECT_EQ(serverLocalPort(), 5222);
    EXPECT_FALSE(setConfigSource(configText("[]")));
    EXPECT_EQ(stringsTitle(), "T");
}

}  // namespace
}  // namespace qm
