// SDL's events as the engine's input: keys, fingers and the mouse as touches in drawable pixels
// with y up, and what the window itself tells (resized, hidden, closed).
#include "engine/backends/sdl/SdlBackendState.h"

#include <exception>

namespace engine {

// Scales each axis by itself, then flips y. With a 400x300 window and an 800x600 drawable, (100,
// 50) becomes (200, 500). An axis without size is scaled by 1, avoiding a division by zero.
Vec2 WindowToScreen(Vec2 p, Vec2 windowSize, Vec2 screenSize) {
    const float sx = windowSize.x > 0 ? screenSize.x / windowSize.x : 1;
    const float sy = windowSize.y > 0 ? screenSize.y / windowSize.y : 1;
    return {p.x * sx, screenSize.y - p.y * sy};
}

void SdlBackend::State::UpdateSizes() {
    int w = 0, h = 0;
    // A failed or empty answer keeps the last good size, so later conversions never work with a
    // zero drawable.
    if (SDL_GetRendererOutputSize(renderer, &w, &h) == 0 && w > 0 && h > 0) screen = {float(w), float(h)};
    SDL_GetWindowSize(window, &w, &h);
    if (w > 0 && h > 0) windowSize = {float(w), float(h)};
}

// Records a touch for this frame and keeps openTouches in step, which is what CancelTouches later
// relies on to know who is still down.
void SdlBackend::State::AddTouch(Input& input, int finger, TouchPhase phase, Vec2 at) {
    if (phase == TouchPhase::Moved) {
        // Several moves of a finger within one frame: its latest place is what counts.
        for (auto it = input.touches.rbegin(); it != input.touches.rend(); ++it)
            if (it->fingerId == finger) {
                if (it->phase == TouchPhase::Moved) {
                    it->position = at;
                    openTouches[finger] = at;
                    return;
                }
                // The finger's newest entry is not a move, so this one is appended after it;
                // merging into an older move would put it before that entry.
                break;
            }
    }
    input.touches.push_back({finger, phase, at});
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) openTouches.erase(finger);
    else openTouches[finger] = at;
}

void SdlBackend::State::CancelTouches(Input& input) {
    // A moved-from map has no guaranteed contents, so it is cleared explicitly.
    auto open = std::move(openTouches);
    openTouches.clear();
    for (auto& [finger, at] : open) input.touches.push_back({finger, TouchPhase::Canceled, at});
    // Forgetting the fingers and the button makes their later moves and releases count for nothing
    // until a new press, so a canceled touch is not also ended.
    fingers.clear();
    mouseDown = false;
}

void SdlBackend::State::Suspend() {
    if (!onSuspend) return;
    // Exceptions from the handler stop here and are logged, so event handling goes on.
    try {
        onSuspend();
    } catch (const std::exception& e) {
        log.Error(std::string("saving on suspend failed: ") + e.what());
    } catch (...) {
        log.Error("saving on suspend failed");
    }
}

void SdlBackend::State::ToggleFullscreen() {
    const bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log.Error(std::string("fullscreen can't be switched: ") + SDL_GetError());
    // Set even when the switch failed; the cost is one extra drawing.
    redraw = true;
}

void SdlBackend::State::PushKey(Input& input, SDL_Keycode sym, Uint16 mod) {
    switch (sym) {
    case SDLK_LEFT: input.keysDown.push_back(Key::Left); break;
    case SDLK_RIGHT: input.keysDown.push_back(Key::Right); break;
    case SDLK_UP: input.keysDown.push_back(Key::Up); break;
    case SDLK_DOWN: input.keysDown.push_back(Key::Down); break;
    case SDLK_ESCAPE: input.keysDown.push_back(Key::Escape); break;
    case SDLK_SPACE: input.keysDown.push_back(Key::Space); break;
    case SDLK_TAB: input.keysDown.push_back(mod & KMOD_SHIFT ? Key::BackTab : Key::Tab); break;
    case SDLK_F11:
        // F11 toggles and is still reported as a key, whereas Alt+Enter below toggles without
        // reporting Enter.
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

void SdlBackend::State::Handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
    case SDL_QUIT: quit = true; break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_TERMINATING:
        // The cancellations are only queued in the input here, while the suspend handler runs at
        // once, before this call returns.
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
        // The window's contents may have been lost while it was covered or hidden, so an unchanged
        // list must be drawn too.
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
        // A second press without a release between is ignored, so finger 0 never begins twice.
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
        // SDL gives finger positions as fractions of the window with y down, so they scale
        // straight to the drawable: (0.25, 0.25) on 800x600 becomes (200, 450).
        const Vec2 at{e.tfinger.x * screen.x, (1 - e.tfinger.y) * screen.y};
        auto it = fingers.find(key);
        if (e.type == SDL_FINGERDOWN) {
            if (it != fingers.end()) break;
            // Ids count up from 1 and are not reused, which keeps them apart from the mouse's 0
            // and from fingers lifted earlier.
            int id = nextFinger++;
            fingers[key] = id;
            AddTouch(input, id, TouchPhase::Began, at);
        } else if (it != fingers.end()) {
            const bool up = e.type == SDL_FINGERUP;
            AddTouch(input, it->second, up ? TouchPhase::Ended : TouchPhase::Moved, at);
            // Erased only after AddTouch has read the id through the iterator.
            if (up) fingers.erase(it);
        }
        break;
    }
    default: break;
    }
}

}  // namespace engine
