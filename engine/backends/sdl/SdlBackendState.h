#pragma once
// What the window backend keeps between frames, shared by its parts: the window and renderer
// (SdlBackend.cpp), event translation (SdlEvents.cpp), the idle wait (SdlIdleWait.cpp), partial
// repaint (SdlRepaint.cpp) and capture (SdlCapture.cpp). Private to the backend.
#include <SDL.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/backends/sdl/SdlAudio.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/backends/sdl/SdlFonts.h"
#include "engine/backends/sdl/SdlPainter.h"

namespace engine {

using SdlClock = std::chrono::steady_clock;

inline constexpr double MaxFrameSeconds = 0.1;
inline constexpr int FallbackWidth = 540, FallbackHeight = 960;

struct SdlBackend::State {
    explicit State(Log& l) : log(l) {}
    ~State() {
        // Textures and fonts go before their renderer and SDL_ttf; SDL goes last.
        painter.reset();
        fonts.reset();
        audio.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (sdlStarted) SDL_Quit();
    }

    void UpdateSizes();
    Vec2 FromWindow(float x, float y) const { return WindowToScreen({x, y}, windowSize, screen); }
    void AddTouch(Input& input, int finger, TouchPhase phase, Vec2 at);
    void CancelTouches(Input& input);
    void Suspend();
    void ToggleFullscreen();
    void PushKey(Input& input, SDL_Keycode sym, Uint16 mod);
    void Handle(const SDL_Event& e, Input& input);

    // Waits at most `seconds` (infinity: until an event) for an event, handling the one that ends
    // the wait. Whether an event ended it.
    bool WaitFor(double seconds, Input& input);
    static constexpr double MaxWaitSeconds = 1e6;

    static constexpr int MouseFinger = 0;

    Log& log;
    bool sdlStarted = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string rendererName;
    std::unique_ptr<SdlFonts> fonts;
    std::unique_ptr<SdlPainter> painter;
    std::unique_ptr<SdlAudio> audio;
    FrameStats stats;
    std::function<void()> onSuspend;
    double fixedStep = 0;
    bool screenNeverSleeps = false;
    double framePeriod = 1.0 / 60;
    SdlClock::time_point lastFrame;
    bool firstFrame = true;
    Vec2 screen{FallbackWidth, FallbackHeight}, windowSize{FallbackWidth, FallbackHeight};
    DrawList last;
    bool hasLast = false, drew = false, presentPending = false, redraw = true;
    // The software renderer draws straight into the window's pixels, which stay as they were
    // drawn: a frame repaints only what changed, while the size they were painted at holds.
    bool keepsPixels = false;
    Vec2 paintedSize;
    // Texts drawn scaled in the last frame, to be drawn sharp in the next.
    std::vector<PixelRect> carried;
    bool quit = false;
    bool mouseDown = false;
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;
    int nextFinger = 1;
    std::map<int, Vec2> openTouches;
};

}  // namespace engine
