#pragma once
// The renderer's choice, in two steps around the window's creation.
#include <SDL.h>

#include <string>

namespace engine {

// Before the window opens: asks for SDL's software renderer where nothing would accelerate (no
// screen behind the window, no GPU under X11), unless the user chose a renderer.
void ChooseRenderDriver(const std::string& videoDriver, bool noScreen);
// The window's renderer: the one asked for or SDL's first accelerated one, falling back to
// software. nullptr when none opens.
SDL_Renderer* OpenRenderer(SDL_Window* window);

}  // namespace engine
