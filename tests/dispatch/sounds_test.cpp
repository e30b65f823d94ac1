/*
 * Checks how soundPath picks a sound file from a configured name and a resource directory. A name
 * that is an existing file is returned as given. Otherwise a file of that name is looked for in
 * the resource directory, ignoring case. If neither is found the result is empty, and a name that
 * contains a directory is only ever taken as a path.
 */
#include "dispatch/sounds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(SoundPath, TheConfiguredFileElseTheResourceOfThatNameElseNothing) {
    const fs::path root = fs::path(testing::TempDir()) / "qm_sound_path";
    // Clears whatever an earlier run left in the directory, so only the two files made below can
    // match.
    fs::remove_all(root);
    fs::create_directories(root / "resources");
    // The mixed case on disk is what lets the lower-case lookup below prove that matching ignores
    // case.
    std::ofstream(root / "resources" / "RingIn.WAV") << "x";
    std::ofstream(root / "own.wav") << "x";
    const fs::path res = root / "resources";
    const std::string own = (root / "own.wav").string();

    EXPECT_EQ(soundPath(own, res), own);                                     // a path as given
    EXPECT_EQ(soundPath("ringin.wav", res), (res / "RingIn.WAV").string());  // any case
    EXPECT_EQ(soundPath("incoming.wav", res), "");                           // found nowhere
    EXPECT_EQ(soundPath("elsewhere/ringin.wav", res), "");  // a path is not looked for elsewhere
    EXPECT_EQ(soundPath("", res), "");
    fs::remove_all(root);
}

TEST(SoundPath, TheShippedDefaultsAreFound) {
    // Runs the lookup against the directory named by QM_SOURCE_RESOURCES, so the two default names
    // must exist there.
    EXPECT_NE(soundPath("ringin.wav", QM_SOURCE_RESOURCES), "");
    EXPECT_NE(soundPath("incoming.wav", QM_SOURCE_RESOURCES), "");
}

}  // namespace
}  // namespace qm
