// Which of SDL's renderers draws the window: GL where a GPU draws it, SDL's software renderer
// where nothing would accelerate.
#include "engine/backends/sdl/SdlRendererChoice.h"

#include "engine/backends/sdl/GpuDevices.h"

namespace engine {

void ChooseRenderDriver(const std::string& driver, bool noScreen) {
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
}

SDL_Renderer* OpenRenderer(SDL_Window* window) {
    // SDL's software renderer otherwise hands its pixels to the window through a GL texture where
    // it finds GL, loading a whole GL stack (tens of MiB, a software one without a GPU) to copy
    // one image that the window system takes as it is.
    auto plainFramebuffer = [] {
        if (!SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    };
    if (const char* wanted = SDL_GetHint(SDL_HINT_RENDER_DRIVER); wanted && SDL_strcasecmp(wanted, "software") == 0)
        plainFramebuffer();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) plainFramebuffer();
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer;
}

}  // namespace engine
