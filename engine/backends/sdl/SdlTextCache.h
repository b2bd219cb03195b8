#pragma once
// Text boxes turned into textures for one renderer. A texture holds the text set in white, so its
// colour and alpha come from the texture's modulation at draw time: a fading label costs no new
// texture. It is rebuilt only when what shapes the glyphs changes (text, sizes, faces, box size
// for best fit and wrapping, line alignment); textures unused for a while are freed.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/backends/sdl/SdlFonts.h"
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
    // The block the last Draw laid out, in pixels relative to the texture (for tests).
    const TextBlock& LastBlock() const { return lastBlock; }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;  // of the texture
        int padX = 0;               // transparent margin either side, for oblique overhangs
        TextBlock block;
        std::uint64_t lastFrame = 0;
    };
    static std::string Key(const DrawText& text);
    Entry Build(const DrawText& text);

    SDL_Renderer* renderer;
    const SdlFonts& fonts;
    std::unordered_map<std::string, Entry> entries;
    std::uint64_t frame = 1;
    std::uint64_t built = 0;
    int maxTextureWidth = 8192, maxTextureHeight = 8192;
    TextBlock lastBlock;
};

}  // namespace engine
