// The window module's entry points (see WindowModule.h).
#include "app/WindowModule.h"

#include <SDL.h>

#include <cstddef>

#include "BuildSettings.h"
#include "engine/backends/sdl/SdlBackend.h"

// The icon's PNG, embedded at build time from the icon source.
extern const unsigned char karvo_window_icon_png[];
extern const std::size_t karvo_window_icon_png_size;

extern "C" {

engine::Backend* karvo_window_create(bool mute, engine::Log* log, const char* assetsDir, std::string* error) {
    engine::SdlBackendConfig config;
    config.assetsDir = assetsDir;
    config.mute = mute;
    config.title = "Karvo 2048";
    config.appId = build::AppIdentifier;
    config.iconPng = {karvo_window_icon_png, karvo_window_icon_png_size};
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
