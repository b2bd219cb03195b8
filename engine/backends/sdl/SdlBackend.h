#pragma once
// The desktop backend: one resizable window (portrait by default), its renderer and the audio
// device, on SDL2. Owned by the app for the whole run; all calls come from the main thread, and
// one lives at a time in a process (it starts and stops SDL).
//
// Frames: BeginFrame gathers SDL's events into the engine's Input and returns the real seconds
// since the previous frame (at most 0.1). When the engine is not busy (it counts a picture that
// changed since the last drawing as busy) it first waits for an event or the next due time; when
// busy it keeps the pace of the display even where presenting doesn't wait for it. Draw skips a
// list equal to the one drawn last and Present then shows nothing new, so an idle game costs next
// to no CPU. With the software renderer, whose pixels stay in the window from one frame to the
// next, Draw paints again only the parts of the screen that changed (a few board cells while tiles
// slide). ScreenSize is the drawable size in pixels (HiDPI).
//
// Input: arrow keys, Escape, Enter and Space as they go down (key repeat ignored); F11 and
// Alt+Enter toggle fullscreen. Fingers, and the left mouse button as finger 0, become touches in
// drawable pixels with y up; touch-made mouse events are left to the finger events. Losing focus
// cancels the open touches and, like going to the background, calls the suspend handler.
//
// CaptureScreen draws the last list again into the back buffer and reads it there: a frame pays
// nothing for captures nobody asks for, and the same list always gives the same picture.
//
// The header carries no SDL type: the app and the game never see SDL. Its parts, one idea a file:
// SdlBackend.cpp (the window and its renderer), SdlRendererChoice.cpp, SdlEvents.cpp (SDL's events
// as the engine's input), SdlIdleWait.cpp, SdlRepaint.cpp (partial repaint) and SdlCapture.cpp.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/DrawDamage.h"
#include "engine/core/FrameStats.h"
#include "engine/core/Log.h"

namespace engine {

struct SdlBackendConfig {
    std::filesystem::path assetsDir;  // fonts/ and sounds/ are read from here
    bool mute = false;
    std::string title;  // the window's and the app's name
    // The window's class (X11) and app id (Wayland): the desktop entry's name, so that the desktop
    // ties the window to its menu entry. Empty leaves SDL's own.
    std::string appId;
    // A PNG for the window's icon; empty leaves the window system's default.
    std::span<const unsigned char> iconPng;
    // The window's size in window units; 0 picks a 9:16 portrait window that fits the desktop.
    int width = 0, height = 0;
};

// A point SDL gives in window units (y down) as the engine wants it: drawable pixels, y up. On a
// HiDPI display the drawable has more pixels than the window has units.
Vec2 WindowToScreen(Vec2 window, Vec2 windowSize, Vec2 screenSize);

class SdlAudio;
class SdlPainter;
class SdlTextCache;

class SdlBackend : public Backend {
public:
    // nullptr with the reason when SDL can't open a window (no display) or a renderer.
    static std::unique_ptr<SdlBackend> Create(const SdlBackendConfig& config, Log& log, std::string& error);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    double BeginFrame(Input& input, bool busy, double nextDueIn) override;
    Vec2 ScreenSize() const override;
    void Draw(const DrawList& list) override;
    void Present() override;
    AudioOutput& Audio() override;
    bool CaptureScreen(const std::filesystem::path& file, std::string& error) override;
    bool QuitRequested() const override;
    void SetScreenNeverSleeps(bool never) override;
    void Wake() override;
    bool IsHeadless() const override { return false; }
    bool SleepsWhenIdle() const override { return true; }
    void SetSuspendHandler(std::function<void()> handler) override;
    void SetFixedStep(double seconds) override;
    const FrameStats* Stats() const override;

    // The window's size in window units (smaller than ScreenSize on a HiDPI display).
    Vec2 WindowSize() const;
    // Drawable pixels per window unit (more than 1 on a HiDPI display).
    float PixelsPerPoint() const override;
    void ToggleFullscreen();
    bool IsFullscreen() const;
    // Whether the last Draw drew (false: the list was unchanged).
    bool DrewLastFrame() const;
    const std::string& RendererName() const;
    // Where the last frame drew texts scaled while their size changed: painted again, sharp, in
    // the next frame even if nothing else changes.
    const std::vector<PixelRect>& PlacesToPaintAgain() const;
    // The window's pixels as they are now, RGB rows top to bottom, without drawing anything.
    bool ReadScreen(std::vector<std::uint8_t>& rgb, int& width, int& height, std::string& error);
    // SDL's id of the window, for events made up by tests.
    unsigned WindowId() const;
    SdlAudio& Sound();
    SdlTextCache& TextCache();
    SdlPainter& Painter();

private:
    struct State;
    explicit SdlBackend(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

}  // namespace engine
