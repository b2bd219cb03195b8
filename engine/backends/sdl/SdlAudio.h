#pragma once
// Sound through SDL_mixer. Every audio source (engine channel) plays on a mixer channel of its
// own while it sounds; mixer channels are lent again once their clip has finished, and more are
// allocated when all are busy, so music and effects play together. A clip is
// <sounds>/<clip>.ogg or .wav, loaded on its first play and kept. A missing or unreadable clip
// is logged once by name and plays nothing. Without a device (none found, or muted) the game
// runs silent: a looping clip then counts as playing until stopped, a single one as finished.
// The device is paused while nothing plays, so a quiet game does no mixing.
// The device is sought on a thread of its own, from the first Idle on (the backend's second frame):
// with no sound server SDL probes every card before it gives up, and loading SDL_mixer and the
// sound server's client competes with the window's start-up; the first frame must not wait for that. Until the search ends the game runs as
// it does without a device, but the loops asked for are kept and start once the device opens, so
// music started at once is heard; single clips asked for meanwhile are dropped. Every call
// belongs to the thread that made the object.
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Log.h"

struct Mix_Chunk;

namespace engine {

class SdlAudio : public AudioOutput {
public:
    // Starts looking for the default device unless `mute`, and returns without waiting for it;
    // says in the log (once, as information) when the game runs silent.
    SdlAudio(std::filesystem::path soundsDir, bool mute, Log& log);
    // Waits for the search to end.
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void Play(int channel, const std::string& clip, bool loop, float volume) override;
    void Stop(int channel) override;
    bool IsPlaying(int channel) const override;
    void Release(int channel) override;

    // Once a frame: begins the search, takes the device once the search has found it, and pauses
    // the device when no channel plays.
    void Idle();
    // Waits for the search to end and takes its outcome: for tests, which must not race it.
    bool HasDevice();
    bool DevicePaused() const { return paused; }
    // Whether the search's outcome is still to be taken (by the next Idle once it has ended).
    bool Searching() const { return searching; }
    int MixerChannels() const { return static_cast<int>(owner.size()); }

private:
    // What the search found. Written only by the search's thread, before it sets `searched`.
    struct Found {
        bool subsystem = false, open = false;
        unsigned device = 0;
        int channels = 0;
    };
    struct Loop {
        std::string clip;
        float volume = 1;
    };

    void BeginSearch();
    void Search();
    // Never waits: takes the search's outcome if it has ended, and starts the kept loops.
    void Settle();
    void TakeFound();
    Mix_Chunk* Clip(const std::string& clip);
    int MixerChannelFor(int channel);
    void Resume();

    std::filesystem::path soundsDir;
    Log& log;
    std::thread search;
    Found found;
    std::atomic<bool> searched{false};
    bool searching = false;  // the search's outcome is not taken yet
    bool searchBegun = false;
    bool subsystem = false, open = false, paused = false;
    unsigned device = 0;
    std::map<std::string, Mix_Chunk*> clips;
    std::set<std::string> missing;
    std::map<int, int> mixerOf;  // engine channel -> mixer channel
    std::vector<int> owner;      // mixer channel -> engine channel, -1 when free
    // Without a device, or while it is sought: the engine channels whose looping clip is "playing".
    std::set<int> silentLoops;
    // While the device is sought: the loops to start if it opens.
    std::map<int, Loop> waitingLoops;
};

}  // namespace engine
