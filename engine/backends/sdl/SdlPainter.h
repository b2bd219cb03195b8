#pragma once
// Draws a whole draw list onto a renderer's current target: the clear colour, then every command
// back to front. On a GPU a rounded rectangle is a triangle mesh with a one-pixel fringe fading
// to nothing around it, which smooths the corners at any sub-pixel place and keeps straight edges
// on whole pixels crisp; runs of rectangles go to the renderer in one call. The software renderer
// places triangle corners on half pixels only, which makes such a fringe ragged, so there the
// rectangle is snapped to whole pixels and its corners are quarters of a smoothed disc texture.
// Text goes through the text cache. Where the target keeps its pixels between frames, only the
// changed parts need painting: each is cleared and gets the commands that reach into it, clipped.
#include <SDL.h>

#include <map>
#include <vector>

#include "engine/backends/sdl/SdlFonts.h"
#include "engine/backends/sdl/SdlTextCache.h"
#include "engine/core/DrawDamage.h"
#include "engine/core/DrawList.h"

namespace engine {

class SdlPainter {
public:
    enum class Corners { Mesh, Disc };

    SdlPainter(SDL_Renderer* renderer, const SdlFonts& fonts);
    ~SdlPainter();
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;

    void Paint(const DrawList& list);
    void Paint(const DrawList& list, const std::vector<PixelRect>& parts);
    SdlTextCache& Texts() { return texts; }
    Corners CornerStyle() const { return corners; }
    void SetCornerStyle(Corners style) { corners = style; }

private:
    void PaintCommands(const DrawList& list, const PixelRect* part, size_t first);
    void AddRect(const DrawRect& rect);
    void FlushRects();
    void DrawSnapped(const DrawRect& rect);
    SDL_Texture* Disc(int radius);

    SDL_Renderer* renderer;
    SdlTextCache texts;
    Corners corners = Corners::Mesh;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::map<int, SDL_Texture*> discs;  // white, by radius in pixels
};

}  // namespace engine
