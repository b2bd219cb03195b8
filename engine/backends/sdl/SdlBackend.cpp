#include "engine/backends/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <vector>

#include "engine/backends/sdl/GpuDevices.h"
#include "engine/backends/sdl/SdlAudio.h"
#include "engine/backends/sdl/SdlFonts.h"
#include "engine/backends/sdl/SdlPainter.h"
#include "engine/backends/sdl/SdlWindowIcon.h"
#include "engine/core/PngWriter.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double MaxFrameSeconds = 0.1;
constexpr int FallbackWidth = 540, FallbackHeight = 960;

// A 9:16 window taking most of the desktop's height, narrower if the desktop is.
void PortraitSize(int& w, int& h) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        w = FallbackWidth;
        h = FallbackHeight;
        return;
    }
    h = static_cast<int>(usable.h * 0.9);
    w = h * 9 / 16;
    if (w > usable.w * 9 / 10) {
        w = usable.w * 9 / 10;
        h = w * 16 / 9;
    }
    w = std::max(w, 180);
    h = std::max(h, 320);
}

}  // namespace

Vec2 WindowToScreen(Vec2 p, Vec2 windowSize, Vec2 screenSize) {
    const float sx = windowSize.x > 0 ? screenSize.x / windowSize.x : 1;
    const float sy = windowSize.y > 0 ? screenSize.y / windowSize.y : 1;
    return {p.x * sx, screenSize.y - p.y * sy};
}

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

    void UpdateSizes() {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer, &w, &h) == 0 && w > 0 && h > 0) screen = {float(w), float(h)};
        SDL_GetWindowSize(window, &w, &h);
        if (w > 0 && h > 0) windowSize = {float(w), float(h)};
    }

    Vec2 FromWindow(float x, float y) const { return WindowToScreen({x, y}, windowSize, screen); }

    void AddTouch(Input& input, int finger, TouchPhase phase, Vec2 at) {
        if (phase == TouchPhase::Moved) {
            // Several moves of a finger within one frame: its latest place is what counts.
            for (auto it = input.touches.rbegin(); it != input.touches.rend(); ++it)
                if (it->fingerId == finger) {
                    if (it->phase == TouchPhase::Moved) {
                        it->position = at;
                        openTouches[finger] = at;
                        return;
                    }
                    break;
                }
        }
        input.touches.push_back({finger, phase, at});
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) openTouches.erase(finger);
        else openTouches[finger] = at;
    }

    void CancelTouches(Input& input) {
        auto open = std::move(openTouches);
        openTouches.clear();
        for (auto& [finger, at] : open) input.touches.push_back({finger, TouchPhase::Canceled, at});
        fingers.clear();
        mouseDown = false;
    }

    void Suspend() {
        if (!onSuspend) return;
        try {
            onSuspend();
        } catch (const std::exception& e) {
            log.Error(std::string("saving on suspend failed: ") + e.what());
        } catch (...) {
            log.Error("saving on suspend failed");
        }
    }

    void ToggleFullscreen() {
        const bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            log.Error(std::string("fullscreen can't be switched: ") + SDL_GetError());
        redraw = true;
    }

    void PushKey(Input& input, SDL_Keycode sym, Uint16 mod) {
        switch (sym) {
        case SDLK_LEFT: input.keysDown.push_back(Key::Left); break;
        case SDLK_RIGHT: input.keysDown.push_back(Key::Right); break;
        case SDLK_UP: input.keysDown.push_back(Key::Up); break;
        case SDLK_DOWN: input.keysDown.push_back(Key::Down); break;
        case SDLK_ESCAPE: input.keysDown.push_back(Key::Escape); break;
        case SDLK_SPACE: input.keysDown.push_back(Key::Space); break;
        case SDLK_TAB: input.keysDown.push_back(mod & KMOD_SHIFT ? Key::BackTab : Key::Tab); break;
        case SDLK_F11:
            ToggleFullscreen();
            input.keysDown.push_back(Key::F11);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (mod & KMOD_ALT) ToggleFullscreen();
            else input.keysDown.push_back(Key::Enter);
            break;
        default: break;
        }
    }

    void Handle(const SDL_Event& e, Input& input) {
        switch (e.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_TERMINATING:
            CancelTouches(input);
            Suspend();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                UpdateSizes();
                redraw = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED: redraw = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                CancelTouches(input);
                Suspend();
                break;
            case SDL_WINDOWEVENT_CLOSE: quit = true; break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat) PushKey(input, e.key.keysym.sym, e.key.keysym.mod);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouseDown) break;
            mouseDown = true;
            AddTouch(input, MouseFinger, TouchPhase::Began, FromWindow(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown) break;
            AddTouch(input, MouseFinger, TouchPhase::Moved, FromWindow(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown) break;
            mouseDown = false;
            AddTouch(input, MouseFinger, TouchPhase::Ended, FromWindow(float(e.button.x), float(e.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const auto key = std::make_pair(e.tfinger.touchId, e.tfinger.fingerId);
            const Vec2 at{e.tfinger.x * screen.x, (1 - e.tfinger.y) * screen.y};
            auto it = fingers.find(key);
            if (e.type == SDL_FINGERDOWN) {
                if (it != fingers.end()) break;
                int id = nextFinger++;
                fingers[key] = id;
                AddTouch(input, id, TouchPhase::Began, at);
            } else if (it != fingers.end()) {
                const bool up = e.type == SDL_FINGERUP;
                AddTouch(input, it->second, up ? TouchPhase::Ended : TouchPhase::Moved, at);
                if (up) fingers.erase(it);
            }
            break;
        }
        default: break;
        }
    }

    // Waits at most `seconds` (infinity: until an event) for an event, handling the one that ends
    // the wait. Whether an event ended it.
    bool WaitFor(double seconds, Input& input) {
        SDL_Event e;
        if (!(seconds < MaxWaitSeconds)) {
            if (!SDL_WaitEvent(&e)) return false;
            Handle(e, input);
            return true;
        }
        const int ms = static_cast<int>(std::ceil(seconds * 1000));
        if (ms <= 0 || !SDL_WaitEventTimeout(&e, ms)) return false;
        Handle(e, input);
        return true;
    }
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
    Clock::time_point lastFrame;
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

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlBackendConfig& config, Log& log, std::string& error) {
    auto s = std::make_unique<State>(log);
    // SDL keeps the screen awake by default; the game asks for that itself when it wants it.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
#ifdef SDL_HINT_APP_NAME
    SDL_SetHint(SDL_HINT_APP_NAME, config.title.c_str());
#endif
    // SDL reads the window class from the environment only, once, when its video starts; a value
    // the user set wins.
    if (!config.appId.empty()) {
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", config.appId.c_str(), 0);
        SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", config.appId.c_str(), 0);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display to open the game's window on (") + SDL_GetError() +
                "). Start it from a desktop session, or run it with --drive for the headless game";
        return nullptr;
    }
    s->sdlStarted = true;
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const bool noScreen = driver == "offscreen" || driver == "dummy";
    // SDL falls back to a window in memory when it finds no display; a player would wait for a
    // window that never shows. Only a run that asks for it by name gets one.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (noScreen && !(asked && SDL_strcasestr(asked, driver.c_str()))) {
        error = "no display to open the game's window on (neither DISPLAY nor WAYLAND_DISPLAY leads to one). Start it "
                "from a desktop session, or run it with --drive for the headless game (SDL_VIDEODRIVER=offscreen "
                "gives --drive --window a window in memory)";
        return nullptr;
    }
    // With no screen behind the window there is nothing to accelerate: drawing in memory spares
    // loading a GL stack (which also leaves allocations behind at exit).
    if (noScreen && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // Without a GPU, GL would be drawn by the CPU after loading a whole GL stack; SDL's own
    // software renderer starts in a fraction of the time and draws the game's shapes faster.
    // Under X11 it hands its pixels over as they are (elsewhere they would go through GL anyway).
    if (driver == "x11" && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !HasGpuDevice())
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    int w = config.width, h = config.height;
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
    // SDL's software renderer otherwise hands its pixels to the window through a GL texture where
    // it finds GL, loading a whole GL stack (tens of MiB, a software one without a GPU) to copy
    // one image that the window system takes as it is.
    auto plainFramebuffer = [] {
        if (!SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    };
    if (const char* wanted = SDL_GetHint(SDL_HINT_RENDER_DRIVER); wanted && SDL_strcasecmp(wanted, "software") == 0)
        plainFramebuffer();
    s->renderer = SDL_CreateRenderer(s->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!s->renderer) plainFramebuffer();
    if (!s->renderer) s->renderer = SDL_CreateRenderer(s->window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
    if (!s->renderer) s->renderer = SDL_CreateRenderer(s->window, -1, SDL_RENDERER_SOFTWARE);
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
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(s->window)), &mode) == 0 && mode.refresh_rate > 0)
        s->framePeriod = 1.0 / mode.refresh_rate;
    SDL_EnableScreenSaver();
    s->UpdateSizes();
    log.Info("window: " + std::to_string(int(s->screen.x)) + "x" + std::to_string(int(s->screen.y)) + " pixels, " +
             SDL_GetCurrentVideoDriver() + " video, " + s->rendererName + " renderer");
    s->fonts = std::make_unique<SdlFonts>(config.assetsDir / "fonts", log);
    s->painter = std::make_unique<SdlPainter>(s->renderer, *s->fonts);
    s->audio = std::make_unique<SdlAudio>(config.assetsDir / "sounds", config.mute, log);
    s->lastFrame = Clock::now();
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(s)));
}

SdlBackend::SdlBackend(std::unique_ptr<State> s) : state(std::move(s)) {}

SdlBackend::~SdlBackend() = default;

double SdlBackend::BeginFrame(Input& input, bool busy, double nextDueIn) {
    State& s = *state;
    s.stats.BeginFrame();
    double maxStep = MaxFrameSeconds;
    if (s.fixedStep <= 0 && !s.firstFrame) {
        if (!busy && !s.redraw && s.carried.empty()) {
            double wait = nextDueIn;
            // Music asked for while the sound device is sought starts on the frame after it opens.
            if (s.audio->Searching()) wait = std::min(wait, 0.05);
            // SDL resets the X screen saver only while it handles events: every 30 s it must.
            if (s.screenNeverSleeps) wait = std::min(wait, 30.0);
            // A wait that ran its time takes it into the clock at once, so what was due then runs;
            // nothing animated meanwhile. One that input ended counts as a frame at most, as
            // whatever starts now animates from this frame.
            if (!s.WaitFor(wait, input) && std::isfinite(wait)) maxStep = std::max(maxStep, wait + 0.05);
        } else if (busy) {
            // Where presenting doesn't wait for the display (no vsync, or an unchanged frame),
            // a busy game would otherwise spin.
            double elapsed = std::chrono::duration<double>(Clock::now() - s.lastFrame).count();
            double remaining = 0.9 * s.framePeriod - elapsed;
            if (remaining > 0.001) s.WaitFor(remaining, input);
        }
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) s.Handle(e, input);
    s.UpdateSizes();
    // The sound device is sought once the first frame is out.
    if (!s.firstFrame) s.audio->Idle();

    const auto now = Clock::now();
    double dt = 0;
    if (s.fixedStep > 0) dt = s.fixedStep;
    else if (!s.firstFrame) dt = std::clamp(std::chrono::duration<double>(now - s.lastFrame).count(), 0.0, maxStep);
    s.lastFrame = now;
    s.firstFrame = false;
    return dt;
}

Vec2 SdlBackend::ScreenSize() const {
    return state->screen;
}

void SdlBackend::Draw(const DrawList& list) {
    State& s = *state;
    if (s.keepsPixels && !s.redraw && s.hasLast && s.paintedSize == s.screen) {
        const int width = static_cast<int>(s.screen.x), height = static_cast<int>(s.screen.y);
        auto parts = Damage(s.last, list, width, height);
        if (!s.carried.empty()) {
            parts.insert(parts.end(), s.carried.begin(), s.carried.end());
            parts = CoverParts(parts, width, height);
        }
        if (parts.empty()) {
            s.drew = false;
            return;
        }
        s.painter->Paint(list, parts);
    } else if (!s.redraw && s.hasLast && list == s.last && s.carried.empty()) {
        s.drew = false;
        return;
    } else {
        s.painter->Paint(list);
    }
    s.carried = s.painter->Texts().TakeScaledPlaces();
    s.last = list;
    s.hasLast = true;
    s.paintedSize = s.screen;
    s.drew = s.presentPending = true;
    s.redraw = false;
}

void SdlBackend::Present() {
    State& s = *state;
    if (!s.presentPending) return;
    SDL_RenderPresent(s.renderer);
    s.presentPending = false;
    s.stats.Presented();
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

bool SdlBackend::CaptureScreen(const std::filesystem::path& file, std::string& error) {
    State& s = *state;
    if (!s.hasLast) {
        error = "nothing has been drawn yet";
        return false;
    }
    s.painter->Paint(s.last);
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    return ReadScreen(rgb, w, h, error) && WritePngRgb(file, rgb.data(), w, h, error);
}

const std::vector<PixelRect>& SdlBackend::PlacesToPaintAgain() const {
    return state->carried;
}

bool SdlBackend::ReadScreen(std::vector<std::uint8_t>& rgb, int& w, int& h, std::string& error) {
    State& s = *state;
    if (SDL_GetRendererOutputSize(s.renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        error = std::string("the window has no size: ") + SDL_GetError();
        return false;
    }
    rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0) {
        error = std::string("the window's pixels can't be read: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool SdlBackend::QuitRequested() const {
    return state->quit;
}

void SdlBackend::Wake() {
    // SDL's event queue takes events from any thread; this one only ends the wait.
    SDL_Event wake{};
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
    state->fixedStep = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

const FrameStats* SdlBackend::Stats() const {
    return &state->stats;
}

Vec2 SdlBackend::WindowSize() const {
    return state->windowSize;
}

float SdlBackend::PixelsPerPoint() const {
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
