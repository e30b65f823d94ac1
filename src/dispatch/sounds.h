#pragma once
// The two configured sounds of the notifications. Each is found once, at its first play: the
// configured name as a path (relative to the working directory), else a file of that name in the
// program's resources folder; a name found nowhere plays nothing.

#include <filesystem>
#include <string>

namespace qm {

enum class Sound { ClientOnline, Message };

// Starts the sound through the platform's sound output and returns at once.
void playSound(Sound which);

// Where a configured sound name is played from; empty when it is found nowhere.
std::string soundPath(const std::string& configured, const std::filesystem::path& resources);

}  // namespace qm
