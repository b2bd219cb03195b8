#include "engine/backends/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <string>
#include <utility>

#include "engine/core/AssetPath.h"
#include "engine/core/SafeFile.h"

namespace engine {

namespace {
constexpr int FirstChannels = 16;

// SDL_mixer is loaded by the sound device's search, not with the window: with its decoders (MIDI
// synthesis, trackers, MP3, FLAC and what they pull in) it was a good part of the start-up's
// library loading, none of which the first frame needs. Loaded once, never unloaded.
struct Mixer {
    bool loaded = false;
    std::string error;
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_ChannelFinished) ChannelFinished = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
};

template <class F>
bool Bind(void* library, const char* name, F& to) {
    to = reinterpret_cast<F>(SDL_LoadFunction(library, name));
    return to != nullptr;
}

Mixer LoadMixer() {
    Mixer m;
    void* library = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
    if (!library) {
        m.error = std::string("SDL_mixer can't be loaded: ") + SDL_GetError();
        return m;
    }
    m.loaded = Bind(library, "Mix_Init", m.Init) && Bind(library, "Mix_Quit", m.Quit) &&
               Bind(library, "Mix_OpenAudioDevice", m.OpenAudioDevice) && Bind(library, "Mix_CloseAudio", m.CloseAudio) &&
               Bind(library, "Mix_AllocateChannels", m.AllocateChannels) &&
               Bind(library, "Mix_ChannelFinished", m.ChannelFinished) && Bind(library, "Mix_LoadWAV_RW", m.LoadWAV_RW) &&
               Bind(library, "Mix_FreeChunk", m.FreeChunk) && Bind(library, "Mix_PlayChannelTimed", m.PlayChannelTimed) &&
               Bind(library, "Mix_HaltChannel", m.HaltChannel) && Bind(library, "Mix_Playing", m.Playing) &&
               Bind(library, "Mix_Volume", m.Volume);
    if (!m.loaded) m.error = std::string("SDL_mixer lacks a function the game needs: ") + SDL_GetError();
    return m;
}

// Thread-safe: the first call, on the search's thread, loads it.
const Mixer& Mix() {
    static const Mixer mixer = LoadMixer();
    return mixer;
}

// Wakes a frame loop waiting for events, so the device is paused once the last clip ends. Runs on
// the mixer's thread.
void WakeOnChannelEnd(int) {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
}
}  // namespace

SdlAudio::SdlAudio(std::filesystem::path dir, bool mute, Log& l) : soundsDir(std::move(dir)), log(l) {
    if (mute) {
        log.Info("sound is off (--mute): the game runs silent");
        return;
    }
    searching = true;
}

void SdlAudio::BeginSearch() {
    if (!searching || searchBegun) return;
    searchBegun = true;
    try {
        search = std::thread([this] {
            Search();
            SDL_TLSCleanup();  // SDL frees its per-thread data (the error text) only on threads of its own
        });
    } catch (const std::system_error&) {
        Search();  // no thread to spare: the search runs here
    }
}

// Runs on the search's thread: SDL's audio start-up and nothing else of SDL. SDL keeps its error
// text per thread, so it is read here.
void SdlAudio::Search() {
    Found f;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log.Info(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
    } else if (!Mix().loaded) {
        log.Info("no sound (" + Mix().error + "): the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        f.subsystem = true;
        if ((Mix().Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
            log.Info(std::string("this build can't decode .ogg sounds (") + SDL_GetError() + "); .wav sounds still play");
        // The shipped clips are 22 050 Hz mono: mixed as they are, SDL converting only the mixed
        // stream for the device, they stay in memory as they are. Resampled to the device's rate and
        // channels each one took four to eight times that (the two music loops alone over 10 MiB).
        // 512 frames keep the latency of 1024 at 44 100 Hz.
        if (Mix().OpenAudioDevice(22050, AUDIO_S16SYS, 1, 512, nullptr, 0) != 0) {
            log.Info(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
            // A started audio subsystem keeps a thread looking for devices ten times a second.
            Mix().Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            f.subsystem = false;
        } else {
            f.open = true;
            f.channels = Mix().AllocateChannels(FirstChannels);
            Mix().ChannelFinished(WakeOnChannelEnd);
            // SDL_mixer keeps its device id to itself; it is the one device of ours that plays.
            for (unsigned id = 1; id < 64 && !f.device; ++id)
                if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) f.device = id;
        }
    }
    found = f;
    searched.store(true, std::memory_order_release);
    searched.notify_all();
}

void SdlAudio::TakeFound() {
    if (search.joinable()) search.join();
    searching = false;
    subsystem = found.subsystem;
    open = found.open;
    device = found.device;
    owner.assign(static_cast<size_t>(found.channels), -1);
}

void SdlAudio::Settle() {
    if (!searching || !searched.load(std::memory_order_acquire)) return;
    TakeFound();
    auto loops = std::move(waitingLoops);
    waitingLoops.clear();
    if (open)
        for (auto& [channel, loop] : loops) Play(channel, loop.clip, true, loop.volume);
}

bool SdlAudio::HasDevice() {
    BeginSearch();
    if (searching) searched.wait(false, std::memory_order_acquire);
    Settle();
    return open;
}

SdlAudio::~SdlAudio() {
    if (searching) TakeFound();
    if (open) {
        Mix().HaltChannel(-1);
        for (auto& [name, chunk] : clips) Mix().FreeChunk(chunk);
        Mix().CloseAudio();
    }
    if (subsystem) {
        Mix().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

Mix_Chunk* SdlAudio::Clip(const std::string& clip) {
    if (auto it = clips.find(clip); it != clips.end()) return it->second;
    if (missing.contains(clip)) return nullptr;
    missing.insert(clip);
    if (clip.empty() || !IsSafeAssetPath(clip)) {
        log.Error("sound '" + clip + "' can't be played: a clip is a plain name of a file in " + soundsDir.string());
        return nullptr;
    }
    std::filesystem::path file;
    for (const char* ext : {".ogg", ".wav"})
        if (auto f = soundsDir / (clip + ext); file.empty() && std::filesystem::exists(f)) file = f;
    if (file.empty()) {
        log.Error("sound '" + clip + "' not found: there is no " + clip + ".ogg or " + clip + ".wav in " + soundsDir.string());
        return nullptr;
    }
    // Read here rather than by SDL: a FIFO or a device in its place must not hold up the frame.
    constexpr size_t MaxSoundBytes = 32u << 20;
    std::string bytes;
    if (const ReadResult read = ReadRegularFile(file, MaxSoundBytes, bytes); !read.Ok()) {
        log.Error("sound file " + file.string() + " " + read.error);
        return nullptr;
    }
    // The memory is let go here: SDL_mixer leaves it open when it can't read the sound.
    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = in ? Mix().LoadWAV_RW(in, 0) : nullptr;
    if (in) SDL_RWclose(in);
    if (!chunk) {
        log.Error("sound file " + file.string() + " can't be read: " + SDL_GetError());
        return nullptr;
    }
    missing.erase(clip);
    clips[clip] = chunk;
    return chunk;
}

int SdlAudio::MixerChannelFor(int channel) {
    if (auto it = mixerOf.find(channel); it != mixerOf.end()) return it->second;
    int found = -1;
    for (size_t m = 0; m < owner.size() && found < 0; ++m)
        if (owner[m] < 0 || !Mix().Playing(static_cast<int>(m))) found = static_cast<int>(m);
    if (found < 0) {
        found = static_cast<int>(owner.size());
        owner.resize(static_cast<size_t>(Mix().AllocateChannels(static_cast<int>(owner.size()) * 2)), -1);
    }
    auto& slot = owner[static_cast<size_t>(found)];
    if (slot >= 0) mixerOf.erase(slot);
    slot = channel;
    mixerOf[channel] = found;
    return found;
}

void SdlAudio::Resume() {
    if (!paused) return;
    SDL_PauseAudioDevice(device, 0);
    paused = false;
}

void SdlAudio::Play(int channel, const std::string& clip, bool loop, float volume) {
    Settle();
    silentLoops.erase(channel);
    Mix_Chunk* chunk = open ? Clip(clip) : nullptr;
    if (!chunk) {
        Stop(channel);
        if (loop) silentLoops.insert(channel);
        if (loop && searching) waitingLoops[channel] = {clip, volume};
        return;
    }
    const int m = MixerChannelFor(channel);
    Resume();
    Mix().HaltChannel(m);
    Mix().Volume(m, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    if (Mix().PlayChannelTimed(m, chunk, loop ? -1 : 0, -1) < 0) log.Error("sound '" + clip + "' can't be played: " + SDL_GetError());
}

void SdlAudio::Stop(int channel) {
    Settle();
    silentLoops.erase(channel);
    waitingLoops.erase(channel);
    if (auto it = mixerOf.find(channel); it != mixerOf.end() && open) Mix().HaltChannel(it->second);
}

void SdlAudio::Release(int channel) {
    Stop(channel);
    if (auto it = mixerOf.find(channel); it != mixerOf.end()) {
        owner[static_cast<size_t>(it->second)] = -1;
        mixerOf.erase(it);
    }
}

// Takes nothing from the search: until it is taken, a kept loop counts as playing, as it will once
// started, and a single clip as finished, as it was dropped.
bool SdlAudio::IsPlaying(int channel) const {
    if (silentLoops.contains(channel)) return true;
    auto it = mixerOf.find(channel);
    return it != mixerOf.end() && open && Mix().Playing(it->second) != 0;
}

void SdlAudio::Idle() {
    BeginSearch();
    Settle();
    if (!open || paused || !device || Mix().Playing(-1) != 0) return;
    SDL_PauseAudioDevice(device, 1);
    paused = true;
}

}  // namespace engine
