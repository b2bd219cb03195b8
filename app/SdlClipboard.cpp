#include <SDL.h>

#include "app/Clipboard.h"

namespace app {

bool CopyToClipboard(const std::string& text) {
    // SDL's clipboard belongs to its video subsystem, which only a window run starts.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace app
