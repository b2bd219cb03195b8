#pragma once
// Text boxes turned into textures for one renderer. A texture holds the text set in white, so its
// colour and alpha come from the texture's modulation at draw time: a fading label costs no new
// texture. It is rebuilt only when what shapes the glyphs changes (text, sizes, faces, box size
// for best fit and wrapping, line alignment); textures unused for a while are freed.
//
// A text growing or shrinking with its box (a tile appearing or merging) would need a texture a
// frame. While its size keeps changing it is drawn instead from the largest texture of the same
// text in a box of the same proportions, scaled; a size drawn two frames running gets its own
// texture. The places drawn that way are handed to the backend to paint again next frame, so
// the text always ends sharp.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/backends/sdl/SdlFonts.h"
#include "engine/core/DrawDamage.h"
#include "engine/core/DrawList.h"

namespace engine {

class SdlTextCache {
public:
    SdlTextCache(SDL_Renderer* renderer, const SdlFonts& fonts);
    ~SdlTextCache();
    SdlTextCache(const SdlTextCache&) = delete;
    SdlTextCache& operator=(const SdlTextCache&) = delete;

    void Draw(const DrawText& text);
    // After a frame's drawing: frees what the last frames did not draw.
    void EndFrame();

    size_t Size() const { return entries.size(); }
    std::uint64_t TexturesBuilt() const { return built; }
    std::uint64_t DrawnScaled() const { return scaled; }
    // Where texts were drawn scaled since the last call: to be painted again next frame.
    std::vector<PixelRect> TakeScaledPlaces();
    // The block the last Draw laid out, in pixels relative to the texture (for tests).
    const TextBlock& LastBlock() const { return lastBlock; }
    // How the last Draw aligned its lines: the text's alignment, mirrored for right-to-left text.
    HAlign LastAlign() const { return lastAlign; }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;  // of the texture
        int padX = 0;               // transparent margin either side, for oblique overhangs
        TextBlock block;
        float fontSize = 0;
        HAlign align = HAlign::Left;  // the text's, mirrored for a right-to-left paragraph
        std::uint64_t lastFrame = 0;
    };
    static std::string Key(const DrawText& text);
    // The same for every size of a text whose box scales with it.
    static std::string ShapeKey(const DrawText& text);
    Entry Build(const DrawText& text);
    bool DrawScaledStandIn(const DrawText& text, const std::string& key, const std::string& shape);
    void Place(const DrawText& text, const Entry& entry, float scale);

    SDL_Renderer* renderer;
    const SdlFonts& fonts;
    std::unordered_map<std::string, Entry> entries;
    std::uint64_t frame = 1;
    std::uint64_t built = 0, scaled = 0;
    std::unordered_map<std::string, std::string> largestOfShape;  // shape key -> key
    // Keys drawn scaled this frame and the last: asked for again, they get their own texture.
    std::unordered_set<std::string> standIns, lastStandIns;
    std::vector<PixelRect> scaledPlaces;
    int maxTextureWidth = 8192, maxTextureHeight = 8192;
    TextBlock lastBlock;
    HAlign lastAlign = HAlign::Left;
};

}  // namespace engine
