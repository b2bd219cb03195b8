#pragma once
// What a platform must supply to run the engine: a frame's input and time, drawing, sound output
// and screen capture. The headless backend implements all of it with neutral values, the SDL
// backend with a window and an audio device, the web backend with the page's canvas and Web Audio.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/Accessibility.h"
#include "engine/core/DrawList.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"

namespace engine {

class FrameStats;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // `channel` identifies one audio source for its whole life.
    virtual void Play(int channel, const std::string& clip, bool loop, float volume) = 0;
    virtual void Stop(int channel) = 0;
    virtual bool IsPlaying(int channel) const = 0;
    // The channel's source is gone: nothing is kept for it any more.
    virtual void Release(int channel) { Stop(channel); }
};

class Backend {
public:
    virtual ~Backend() = default;
    // Gathers this frame's input and returns the seconds since the previous frame. `busy` says
    // whether anything is animating or due soon: an idle backend may wait for events instead.
    virtual double BeginFrame(Input& input, bool busy, double nextDueIn) = 0;
    virtual Vec2 ScreenSize() const = 0;
    virtual void Draw(const DrawList& list) = 0;
    virtual void Present() = 0;
    virtual AudioOutput& Audio() = 0;
    // Writes the last drawn frame as an RGB PNG.
    virtual bool CaptureScreen(const std::filesystem::path& file, std::string& error) = 0;
    virtual bool QuitRequested() const = 0;
    // Whether the app may end itself: a web page can't (its tab is closed by the player).
    virtual bool CanQuit() const { return true; }
    virtual void SetScreenNeverSleeps(bool) {}
    // Any thread: a BeginFrame waiting for events returns soon, so that an answer that came on
    // another thread is handed over in the next frame.
    virtual void Wake() {}
    virtual bool IsHeadless() const = 0;
    // Whether the backend waits for input while the engine isn't busy: the engine then compares
    // the scene's picture with the one last drawn before it lets a frame wait.
    virtual bool SleepsWhenIdle() const { return false; }
    // Screen pixels per unit of the pointer's coordinates (a page's CSS pixel, a window's unit).
    virtual float PixelsPerPoint() const { return 1; }
    // Called when the app may be stopped without notice (it lost focus or goes to the background):
    // whatever must survive is written then.
    virtual void SetSuspendHandler(std::function<void()>) {}
    // A driven run: every frame advances the clock by `seconds` and never waits for events, so a
    // script runs the same in a window as headless. 0 goes back to real time.
    virtual void SetFixedStep(double) {}
    // Whether the player's system asks for reduced motion (a page's prefers-reduced-motion).
    virtual bool PrefersReducedMotion() const { return false; }
    // The size in screen pixels a text is drawn at, once best fit has shrunk it, and whether it fits its
    // box whole; false where the backend doesn't measure text (headless).
    virtual bool MeasureText(const DrawText&, float& /*size*/, bool& /*fits*/) const { return false; }
    // Whether a screen reader is to be told of the screen (the page): the engine then hands over
    // the accessibility tree whenever it changed, and each announcement as it is made.
    virtual bool WantsAccessibility() const { return false; }
    virtual void UpdateAccessibility(const AccessTree&) {}
    virtual void Announce(const std::string&) {}
    // What the backend measured of its frames, or nullptr when it keeps no figures.
    virtual const FrameStats* Stats() const { return nullptr; }
};

}  // namespace engine
