// Sounds through a real audio output: SDL's disk driver writes what reaches the output into a
// file, so a test can see which samples were played, how often, and when the device closed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sound_player.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A 16-bit mono wave at 8000 Hz whose samples are all non-zero and known.
std::vector<std::int16_t> writeWave(const fs::path& file, int frames, int base = 1000) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) samples.push_back(static_cast<std::int16_t>(base + i % 200));
    auto put32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<char*>(&v), 4); };
    auto put16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<char*>(&v), 2); };
    std::ofstream out(file, std::ios::binary);
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4), put32(out, 36 + bytes), out.write("WAVE", 4);
    out.write("fmt ", 4), put32(out, 16), put16(out, 1), put16(out, 1), put32(out, 8000),
        put32(out, 16000), put16(out, 2), put16(out, 16);
    out.write("data", 4), put32(out, bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
    return samples;
}

std::vector<std::int16_t> readOutput(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::uintmax_t sizeOf(const fs::path& file) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

// Waits until the output file stops growing (the device closed), bounded.
void waitOutputSettled(const fs::path& file, std::chrono::milliseconds limit = 8s) {
    const auto end = Clock::now() + limit;
    std::uintmax_t last = sizeOf(file);
    int still = 0;
    while (Clock::now() < end && still < 8) {
        std::this_thread::sleep_for(100ms);
        const auto now = sizeOf(file);
        still = (now == last && now > 0) ? still + 1 : 0;
        last = now;
    }
}

class SoundOutput : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("qm_sound_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        output = dir / "output.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path output;
};

TEST_F(SoundOutput, AWaveReachesTheOutputOnceAndThePlayReturnsAtOnce) {
    const auto samples = writeWave(dir / "ring.wav", 2400);  // 0.3 s
    {
        SoundPlayer player;
        const auto before = Clock::now();
        player.play((dir / "ring.wav").string());
        EXPECT_LT(Clock::now() - before, 50ms);
        waitOutputSettled(output);
    }
    const auto out = readOutput(output);
    // Played once: exactly the wave's samples, in order, and silence around them; not looped.
    std::vector<std::int16_t> sounding;
    for (std::int16_t s : out)
        if (s != 0) sounding.push_back(s);
    EXPECT_EQ(sounding, samples);
    // The device closed after the sound: the output holds well under a second of silence more.
    EXPECT_LT(out.size(), samples.size() + 8000u);
}

TEST_F(SoundOutput, ANewSoundCutsTheOnePlaying) {
    const auto longOne = writeWave(dir / "long.wav", 16000);  // 2 s
    const auto shortOne = writeWave(dir / "short.wav", 800, 5000);
    SoundPlayer player;
    player.play((dir / "long.wav").string());
    std::this_thread::sleep_for(300ms);
    player.play((dir / "short.wav").string());
    waitOutputSettled(output);
    // The second device's output replaced the file: it holds the short sound whole.
    std::vector<std::int16_t> sounding;
    for (std::int16_t s : readOutput(output))
        if (s != 0) sounding.push_back(s);
    EXPECT_EQ(sounding.size(), shortOne.size());
    EXPECT_EQ(sounding, shortOne);
}

TEST_F(SoundOutput, AMissingOrUnreadableFilePlaysNothing) {
    std::ofstream(dir / "text.wav") << "not a wave";
    SoundPlayer player;
    player.play((dir / "absent.wav").string());
    player.play((dir / "text.wav").string());
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(SoundOutput, ThePlatformPlaysTheShippedSounds) {
    for (const char* name : {"ringin.wav", "incoming.wav"}) {
        const fs::path file = fs::path(QM_SOURCE_RESOURCES) / name;
        ASSERT_TRUE(fs::exists(file)) << file;
        fs::remove(output);
        systemPlatform().playSound(file.string());
        waitOutputSettled(output);
        std::size_t sounding = 0;
        for (std::int16_t s : readOutput(output)) sounding += s != 0;
        EXPECT_GT(sounding, 2000u) << name;
    }
}

}  // namespace
}  // namespace qm
