#include "platform/sound_player.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/loaded_library.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

// SDL and the audio libraries it pulls in are loaded at the first sound, not at the program's
// start: most of a session plays no sound, and loading them costs start-up time.
struct Sdl {
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_QuitSubSystem) quitSubSystem;
    decltype(&SDL_WasInit) wasInit;
    decltype(&SDL_Quit) quit;
    decltype(&SDL_RWFromFile) rwFromFile;
    decltype(&SDL_LoadWAV_RW) loadWavRw;
    decltype(&SDL_FreeWAV) freeWav;
    decltype(&SDL_OpenAudioDevice) openAudioDevice;
    decltype(&SDL_QueueAudio) queueAudio;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice;
    decltype(&SDL_GetQueuedAudioSize) queuedAudioSize;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice;
};

// Nothing when the library or one of its functions is missing. The library stays loaded: SDL
// keeps threads and handlers of its own.
std::optional<Sdl> loadSdl() {
    LoadedLibrary library = loadLibrary("libSDL2-2.0.so.0");
    auto find = [&library](auto& function, const char* name) {
        findFunction(library, function, name);
    };
    Sdl sdl{};
    find(sdl.initSubSystem, "SDL_InitSubSystem");
    find(sdl.quitSubSystem, "SDL_QuitSubSystem");
    find(sdl.wasInit, "SDL_WasInit");
    find(sdl.quit, "SDL_Quit");
    find(sdl.rwFromFile, "SDL_RWFromFile");
    find(sdl.loadWavRw, "SDL_LoadWAV_RW");
    find(sdl.freeWav, "SDL_FreeWAV");
    find(sdl.openAudioDevice, "SDL_OpenAudioDevice");
    find(sdl.queueAudio, "SDL_QueueAudio");
    find(sdl.pauseAudioDevice, "SDL_PauseAudioDevice");
    find(sdl.queuedAudioSize, "SDL_GetQueuedAudioSize");
    find(sdl.closeAudioDevice, "SDL_CloseAudioDevice");
    if (!library.complete) return std::nullopt;
    return sdl;
}

struct Wave {
    SDL_AudioSpec audio{};
    std::vector<std::uint8_t> samples;

    std::chrono::milliseconds length() const {
        const int frameBytes = SDL_AUDIO_BITSIZE(audio.format) / 8 * audio.channels;
        if (frameBytes <= 0 || audio.freq <= 0) return std::chrono::milliseconds(0);
        const auto frames = static_cast<std::int64_t>(samples.size()) / frameBytes;
        return std::chrono::milliseconds(frames * 1000 / audio.freq);
    }
};

// Nothing for a file SDL cannot read as a wave.
std::shared_ptr<const Wave> loadWave(const Sdl& sdl, const std::string& file) {
    auto wave = std::make_shared<Wave>();
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!sdl.loadWavRw(sdl.rwFromFile(file.c_str(), "rb"), 1, &wave->audio, &buffer, &length))
        return nullptr;
    wave->samples.assign(buffer, buffer + length);
    sdl.freeWav(buffer);
    if (wave->samples.empty()) return nullptr;
    return wave;
}

// A device buffer of about 40 ms: closing a device waits for two of its buffers to play out.
Uint16 bufferFrames(int freq) {
    Uint16 frames = 256;
    while (frames < 8192 && frames * 25 < freq) frames *= 2;
    return frames;
}

// The device's own buffer still sounds after the queue has drained; closing waits this long more.
constexpr auto kPlayOut = std::chrono::milliseconds(250);

// Everything SDL is touched from the player's thread only.
class Output {
  public:
    ~Output() {
        close();
        if (started_) sdl_->quitSubSystem(SDL_INIT_AUDIO);
        // SDL frees what it keeps past its subsystems (hints, this thread's error text and local
        // storage) only in SDL_Quit, which would also stop every subsystem still in use: it is
        // called once no player has audio open.
        if (sdl_ && sdl_->wasInit(0) == 0) sdl_->quit();
    }

    void start(const std::string& file) {
        close();
        if (!sdlReady()) return;
        const std::shared_ptr<const Wave> wave = cachedWave(file);
        if (!wave || !audioReady()) return;
        SDL_AudioSpec wanted = wave->audio;
        wanted.callback = nullptr;  // samples are queued, not pulled
        wanted.samples = bufferFrames(wanted.freq);
        // SDL converts to whatever the device takes.
        device_ = sdl_->openAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ == 0) return;
        if (sdl_->queueAudio(device_, wave->samples.data(),
                             static_cast<Uint32>(wave->samples.size())) != 0) {
            close();
            return;
        }
        sdl_->pauseAudioDevice(device_, 0);
        closeAt_ = Clock::now() + wave->length() + kPlayOut;
    }

    bool playing() const { return device_ != 0; }
    Clock::time_point closeAt() const { return closeAt_; }

    // Closes the device once its sound has played out; a device slower than the clock gets
    // more time.
    void closeWhenDone() {
        if (device_ == 0 || Clock::now() < closeAt_) return;
        if (sdl_->queuedAudioSize(device_) > 0)
            closeAt_ = Clock::now() + kPlayOut;
        else
            close();
    }

    void close() {
        if (device_ == 0) return;
        sdl_->closeAudioDevice(device_);
        device_ = 0;
    }

  private:
    // Loaded once; a library that cannot be loaded is not tried again.
    bool sdlReady() {
        if (!sdlTried_) {
            sdlTried_ = true;
            sdl_ = loadSdl();
        }
        return sdl_.has_value();
    }

    bool audioReady() {
        if (!started_) started_ = sdl_->initSubSystem(SDL_INIT_AUDIO) == 0;
        return started_;
    }

    std::shared_ptr<const Wave> cachedWave(const std::string& file) {
        auto found = waves_.find(file);
        if (found == waves_.end()) found = waves_.emplace(file, loadWave(*sdl_, file)).first;
        return found->second;
    }

    bool sdlTried_ = false;
    std::optional<Sdl> sdl_;
    bool started_ = false;
    SDL_AudioDeviceID device_ = 0;
    Clock::time_point closeAt_{};
    std::map<std::string, std::shared_ptr<const Wave>> waves_;  // a failed read is kept too
};

}  // namespace

SoundPlayer::SoundPlayer() : thread_([this](std::stop_token stop) { run(stop); }) {}

SoundPlayer::~SoundPlayer() {
    thread_.request_stop();
    wake_.notify_all();
}

void SoundPlayer::play(std::string file) {
    {
        std::lock_guard lock(mutex_);
        next_ = std::move(file);
    }
    wake_.notify_all();
}

void SoundPlayer::run(std::stop_token stop) {
    Output output;
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        auto requested = [&] { return next_.has_value(); };
        if (output.playing())
            wake_.wait_until(lock, stop, output.closeAt(), requested);
        else
            wake_.wait(lock, stop, requested);
        if (stop.stop_requested()) break;
        std::optional<std::string> file = std::exchange(next_, std::nullopt);
        lock.unlock();
        if (file)
            output.start(*file);
        else
            output.closeWhenDone();
        lock.lock();
    }
}

}  // namespace qm
