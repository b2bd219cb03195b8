// The window module's entry points (see WindowModule.h).
#include "app/WindowModule.h"

#include <SDL.h>

#include "engine/backends/sdl/SdlBackend.h"

extern "C" {

engine::Backend* karvo_window_create(bool mute, engine::Log* log, const char* assetsDir, std::string* error) {
    engine::SdlBackendConfig config;
    config.assetsDir = assetsDir;
    config.mute = mute;
    config.title = "Karvo 2048";
    return engine::SdlBackend::Create(config, *log, *error).release();
}

bool karvo_window_copy_to_clipboard(const char* text) {
    // SDL's clipboard belongs to its video subsystem, which only a window run starts.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text) == 0;
}

}

// The loader looks the entry points up by these names.
static_assert(sizeof(&karvo_window_create) == sizeof(app::WindowCreate));
