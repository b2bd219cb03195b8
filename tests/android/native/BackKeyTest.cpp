/*
 * Sends a press and release of the back key, then a press of the left arrow, through SDL's event
 * queue with BackKeyAsEscape as the filter, and expects Escape down, Escape up and Left down when
 * polling.
 */
#include "android/native/BackKey.h"

#include <gtest/gtest.h>

namespace {

TEST(BackKey, ArrivesAsEscapeAndOtherKeysPass) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // SDL runs the filter as an event is added to the queue, so it has to be set before the
    // pushes.
    SDL_SetEventFilter(BackKeyAsEscape, nullptr);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    auto push = [](Uint32 type, SDL_Keycode sym, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    };
    push(SDL_KEYDOWN, SDLK_AC_BACK, SDL_SCANCODE_AC_BACK);
    push(SDL_KEYUP, SDLK_AC_BACK, SDL_SCANCODE_AC_BACK);
    push(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
    std::vector<std::pair<Uint32, SDL_Keycode>> seen;
    // Other event types are skipped, so they can't upset the comparison.
    for (SDL_Event e; SDL_PollEvent(&e);)
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) seen.emplace_back(e.type, e.key.keysym.sym);
    const std::vector<std::pair<Uint32, SDL_Keycode>> expected{
        {SDL_KEYDOWN, SDLK_ESCAPE}, {SDL_KEYUP, SDLK_ESCAPE}, {SDL_KEYDOWN, SDLK_LEFT}};
    EXPECT_EQ(seen, expected);
    SDL_SetEventFilter(nullptr, nullptr);
    SDL_Quit();
}

}  // namespace
