#pragma once
// The window's icon from a PNG in memory.
#include <span>

#include "engine/core/Log.h"

struct SDL_Window;

namespace engine {

// An empty PNG leaves the default icon; one that can't be read is logged and left out too.
void SetWindowIcon(SDL_Window* window, std::span<const unsigned char> png, Log& log);

}  // namespace engine
