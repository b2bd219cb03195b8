/*
 * Opens the window in one straight sequence and hands the result out through thin accessors.
 * Create fills a State step by step: SDL's hints, SDL itself, the window, the renderer, the sizes,
 * then fonts, painter and audio, each step relying on the ones before it. A failure along the way
 * sets the error text and returns null, and State's destructor undoes just what was reached.
 * Afterwards the backend's methods read or set fields of that State, which event handling and
 * capture share.
 */
#include "engine/backends/sdl/SdlBackend.h"

#include "engine/backends/sdl/SdlBackendState.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/backends/sdl/SdlRendererChoice.h"
#include "engine/backends/sdl/SdlWindowIcon.h"

namespace engine {

namespace {

// A 9:16 window taking most of the desktop's height, narrower if the desktop is.
void PortraitSize(int& w, int& h) {
    SDL_Rect usable;
    // With no usable bounds to measure, the fixed fallback size is taken as it is, past the limits
    // below.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        w = FallbackWidth;
        h = FallbackHeight;
        return;
    }
    // Height leads: a usable area of 1920x1040 gives 936 high and 526 wide. If that is too wide,
    // width leads instead: 500x1000 first gives 506x900, over the limit of 450, so the window
    // becomes 450x800.
    h = static_cast<int>(usable.h * 0.9);
    w = h * 9 / 16;
    if (w > usable.w * 9 / 10) {
        w = usable.w * 9 / 10;
        h = w * 16 / 9;
    }
    // The floors apply to each side separately, so on a very small desktop they can break the 9:16
    // shape and exceed the usable area.
    w = std::max(w, 180);
    h = std::max(h, 320);
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlBackendConfig& config, Log& log, std::string& error) {
    // Held by the unique_ptr from the start, so every early return below releases the window,
    // renderer and SDL as far as they were set.
    auto s = std::make_unique<State>(log);
    // SDL keeps the screen awake by default; the game asks for that itself when it wants it.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL by default asks X11 window managers to stop compositing for its windows; "0" leaves the
    // desktop's effects running.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
#ifdef SDL_HINT_APP_NAME
    SDL_SetHint(SDL_HINT_APP_NAME, config.title.c_str());
#endif
    // SDL reads the window class from the environment only, once, when its video starts; a value
    // the user set wins.
    if (!config.appId.empty()) {
        // The final 0 means an existing variable is not overwritten.
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", config.appId.c_str(), 0);
        SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", config.appId.c_str(), 0);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display to open the game's window on (") + SDL_GetError() +
                "). Start it from a desktop session, or run it with --drive for the headless game";
        return nullptr;
    }
    s->sdlStarted = true;
    // The driver name can be null, and a std::string must not be built from a null pointer.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const bool noScreen = driver == "offscreen" || driver == "dummy";
    // SDL falls back to a window in memory when it finds no display; a player would wait for a
    // window that never shows. Only a run that asks for it by name gets one.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // The hint may be a list of drivers, so the name is looked for anywhere in it, ignoring case.
    if (noScreen && !(asked && SDL_strcasestr(asked, driver.c_str()))) {
        error = "no display to open the game's window on (neither DISPLAY nor WAYLAND_DISPLAY leads to one). Start it "
                "from a desktop session, or run it with --drive for the headless game (SDL_VIDEODRIVER=offscreen "
                "gives --drive --window a window in memory)";
        return nullptr;
    }
    ChooseRenderDriver(driver, noScreen);
    int w = config.width, h = config.height;
    // One missing dimension replaces both: a width of 800 with height 0 still gets the portrait
    // size.
    if (w <= 0 || h <= 0) PortraitSize(w, h);
    s->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s->window) {
        error = std::string("the game's window can't be opened: ") + SDL_GetError() +
                ". Run it with --drive for the headless game";
        return nullptr;
    }
    SDL_SetWindowMinimumSize(s->window, 180, 180);
    SetWindowIcon(s->window, config.iconPng, log);
    // The game reads keys, never text: no input method should pop up over it.
    SDL_StopTextInput();
    s->renderer = OpenRenderer(s->window);
    if (!s->renderer) {
        error = std::string("the game's window can't be drawn in: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(s->renderer, &info) == 0) {
        s->rendererName = info.name;
        s->keepsPixels = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    SDL_DisplayMode mode;
    // The display index is negative on failure, hence the clamp to the first display. A refresh
    // rate of 0 means unknown and leaves the period at 1/60 s; 144 Hz gives about 6.9 ms.
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(s->window)), &mode) == 0 && mode.refresh_rate > 0)
        s->framePeriod = 1.0 / mode.refresh_rate;
    SDL_EnableScreenSaver();
    // Needs both the window and the renderer, since it asks each for its own size.
    s->UpdateSizes();
    log.Info("window: " + std::to_string(int(s->screen.x)) + "x" + std::to_string(int(s->screen.y)) + " pixels, " +
             SDL_GetCurrentVideoDriver() + " video, " + s->rendererName + " renderer");
    s->fonts = std::make_unique<SdlFonts>(config.assetsDir / "fonts", log);
    // The painter is given the renderer and the fonts, so it is made after them and State's
    // destructor drops it first.
    s->painter = std::make_unique<SdlPainter>(s->renderer, *s->fonts);
    s->audio = std::make_unique<SdlAudio>(config.assetsDir / "sounds", config.mute, log);
    s->lastFrame = SdlClock::now();
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(s)));
}

SdlBackend::SdlBackend(std::unique_ptr<State> s) : state(std::move(s)) {}

// Defined here because State is only declared in the public header, and the unique_ptr needs the
// complete type to delete it.
SdlBackend::~SdlBackend() = default;

Vec2 SdlBackend::ScreenSize() const {
    return state->screen;
}

AudioOutput& SdlBackend::Audio() {
    return *state->audio;
}

SdlAudio& SdlBackend::Sound() {
    return *state->audio;
}

SdlTextCache& SdlBackend::TextCache() {
    return state->painter->Texts();
}

SdlPainter& SdlBackend::Painter() {
    return *state->painter;
}

const std::vector<PixelRect>& SdlBackend::PlacesToPaintAgain() const {
    return state->carried;
}

bool SdlBackend::QuitRequested() const {
    return state->quit;
}

void SdlBackend::Wake() {
    // SDL's event queue takes events from any thread; this one only ends the wait.
    SDL_Event wake{};
    // Handle has no case for this type, so the event changes no input or state.
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}

void SdlBackend::SetScreenNeverSleeps(bool never) {
    state->screenNeverSleeps = never;
    if (never) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

void SdlBackend::SetSuspendHandler(std::function<void()> handler) {
    state->onSuspend = std::move(handler);
}

void SdlBackend::SetFixedStep(double seconds) {
    // NaN, infinity, zero and negative values all become 0, the field's initial value.
    state->fixedStep = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

const FrameStats* SdlBackend::Stats() const {
    return &state->stats;
}

Vec2 SdlBackend::WindowSize() const {
    return state->windowSize;
}

float SdlBackend::PixelsPerPoint() const {
    // A drawable 1080 wide in a window of 540 units gives 2; a window without width gives 1
    // instead of a division by zero.
    return state->windowSize.x > 0 ? state->screen.x / state->windowSize.x : 1;
}

void SdlBackend::ToggleFullscreen() {
    state->ToggleFullscreen();
}

bool SdlBackend::IsFullscreen() const {
    return (SDL_GetWindowFlags(state->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool SdlBackend::DrewLastFrame() const {
    return state->drew;
}

unsigned SdlBackend::WindowId() const {
    return SDL_GetWindowID(state->window);
}

const std::string& SdlBackend::RendererName() const {
    return state->rendererName;
}

}  // namespace engine
