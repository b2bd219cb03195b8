#pragma once
// Android's back key arrives from SDL as the "AC back" key; the game treats it as its Escape.
// Installed with SDL_SetEventFilter(BackKeyAsEscape, nullptr): the back key's events are dropped
// and the same events with Escape take their place.
#include <SDL.h>

inline int BackKeyAsEscape(void*, SDL_Event* event) {
    if ((event->type != SDL_KEYDOWN && event->type != SDL_KEYUP) || event->key.keysym.sym != SDLK_AC_BACK) return 1;
    SDL_Event escape = *event;
    escape.key.keysym.sym = SDLK_ESCAPE;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&escape);
    return 0;
}
