#pragma once
// Plays wave files through SDL's audio output, on a thread of its own, so the GUI thread never
// waits for a file to load or a device to open. One sound plays at a time, once, never looped:
// a new sound cuts the one playing, as a desktop event sound does. A file that is missing or not
// a wave file plays nothing and shows nothing; each file is read once and kept.
//
// SDL picks the output (PulseAudio, PipeWire, ALSA ...) and honours SDL_AUDIODRIVER; the device
// is opened for each sound and closed once it has played out, so no stream stays open between
// sounds. SDL itself is loaded at the first sound, off the program's start; where it cannot be
// loaded, nothing plays.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qm {

class SoundPlayer {
  public:
    SoundPlayer();
    ~SoundPlayer();  // cuts any sound and waits for the thread
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Starts `file` and returns at once.
    void play(std::string file);

  private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<std::string> next_;  // the newest request not yet taken
    std::jthread thread_;
};

}  // namespace qm
