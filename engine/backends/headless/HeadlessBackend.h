#pragma once
// Runs the engine with no window and no audio device: frames advance by a fixed step, drawing is
// kept as the last draw list, sounds are channels that play until stopped. Tests and the
// automation driver use it; everything a scene does stays observable.
#include <map>

#include "engine/core/Backend.h"

namespace engine {

class HeadlessAudio : public AudioOutput {
public:
    void Play(int channel, const std::string& clip, bool loop, float volume) override;
    void Stop(int channel) override;
    bool IsPlaying(int channel) const override;
    void Release(int channel) override { channels.erase(channel); }

    struct Channel {
        std::string clip;
        bool loop = false;
        bool playing = false;
    };
    std::map<int, Channel> channels;
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(Vec2 screenSize = {540, 960}, double step = 1.0 / 60.0);

    double BeginFrame(Input& input, bool busy, double nextDueIn) override;
    Vec2 ScreenSize() const override { return screen; }
    void Draw(const DrawList& list) override { lastDrawn = list; }
    void Present() override { ++presented; }
    AudioOutput& Audio() override { return audio; }
    bool CaptureScreen(const std::filesystem::path& file, std::string& error) override;
    bool QuitRequested() const override { return false; }
    bool CanQuit() const override { return canQuit; }
    void SetScreenNeverSleeps(bool never) override { neverSleeps = never; }
    bool IsHeadless() const override { return true; }
    float PixelsPerPoint() const override { return pixelsPerPoint; }
    bool WantsAccessibility() const override { return screenReader; }
    void UpdateAccessibility(const AccessTree& tree) override {
        lastAccess = tree;
        ++accessUpdates;
    }
    void Announce(const std::string& text) override { announcedToReader.push_back(text); }

    Vec2 screen;
    double step;
    DrawList lastDrawn;
    int presented = 0;
    bool neverSleeps = false;
    // False stands for a platform whose app can't end itself (a web page).
    bool canQuit = true;
    // Above 1 it stands for a high-density screen: a pointer reports points, not pixels.
    float pixelsPerPoint = 1;
    // True stands for a platform with a screen reader to tell (a web page): what it was told.
    bool screenReader = false;
    AccessTree lastAccess;
    int accessUpdates = 0;
    std::vector<std::string> announcedToReader;
    HeadlessAudio audio;
};

}  // namespace engine
