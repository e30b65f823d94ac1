/*
 * Turns each configured sound name into a playable file and plays it through the platform.
 * soundPath tries the name as a path, then as a bare name among the resources. playSound resolves
 * each of the two sounds once, at its first call, and keeps the result for the rest of the
 * process.
 */
#include "dispatch/sounds.h"

#include <system_error>

#include "platform/platform.h"
#include "session/config.h"
#include "shell/icons.h"

namespace qm {

std::string soundPath(const std::string& configured, const std::filesystem::path& resources) {
    if (configured.empty()) return {};
    std::error_code ec;
    if (std::filesystem::is_regular_file(configured, ec)) return configured;
    // Only a bare file name is looked for among the resources.
    if (std::filesystem::path(configured).has_parent_path()) return {};
    if (auto found = findResourceFile(resources, configured)) return found->string();
    return {};
}

void playSound(Sound which) {
    // These are resolved only once, so a file that appears later is not picked up while the
    // program runs.
    static const std::string clientOnline = soundPath(soundClientOnline(), resourceDir());
    static const std::string message = soundPath(soundMessage(), resourceDir());
    const std::string& file = which == Sound::ClientOnline ? clientOnline : message;
    if (!file.empty()) platform().playSound(file);
}

}  // namespace qm
