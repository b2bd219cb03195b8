#pragma once
// Sound through SDL_mixer. Every audio source (engine channel) plays on a mixer channel of its
// own while it sounds; mixer channels are lent again once their clip has finished, and more are
// allocated when all are busy, so music and effects play together. A clip is
// <sounds>/<clip>.ogg or .wav, loaded on its first play and kept. A missing or unreadable clip
// is logged once by name and plays nothing. Without a device (none found, or muted) the game
// runs silent: a looping clip then counts as playing until stopped, a single one as finished.
// The device is paused while nothing plays, so a quiet game does no mixing.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Log.h"

struct Mix_Chunk;

namespace engine {

class SdlAudio : public AudioOutput {
public:
    // Starts SDL's audio and opens the default device unless `mute`; says in the log (once, as
    // information) when the game runs silent.
    SdlAudio(std::filesystem::path soundsDir, bool mute, Log& log);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void Play(int channel, const std::string& clip, bool loop, float volume) override;
    void Stop(int channel) override;
    bool IsPlaying(int channel) const override;

    // Once a frame: pauses the device when no channel plays.
    void Idle();
    bool HasDevice() const { return open; }
    bool DevicePaused() const { return paused; }
    int MixerChannels() const { return static_cast<int>(owner.size()); }

private:
    Mix_Chunk* Clip(const std::string& clip);
    int MixerChannelFor(int channel);
    void Resume();

    std::filesystem::path soundsDir;
    Log& log;
    bool subsystem = false, open = false, paused = false;
    unsigned device = 0;
    std::map<std::string, Mix_Chunk*> clips;
    std::set<std::string> missing;
    std::map<int, int> mixerOf;  // engine channel -> mixer channel
    std::vector<int> owner;      // mixer channel -> engine channel, -1 when free
    // Without a device: the engine channels whose looping clip is "playing".
    std::set<int> silentLoops;
};

}  // namespace engine
