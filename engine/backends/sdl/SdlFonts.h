#pragma once
// The game's four faces (DejaVu Sans regular, bold, oblique, bold oblique) read once from
// <assets>/fonts into memory (the regular face at the start, the others on first use), with an SDL_ttf font opened per face and pixel size on first use;
// past a few dozen open sizes the least recently used one is closed. A missing bold or oblique file falls back to the
// regular face drawn bold or slanted by SDL_ttf; without the regular face no text is drawn (one
// error line). Keeps SDL_ttf initialised while it lives. Not thread-safe: the render thread's.
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "engine/backends/sdl/TextLayout.h"
#include "engine/core/Log.h"

namespace engine {

class SdlFonts : public FontMetrics {
public:
    SdlFonts(const std::filesystem::path& fontsDir, Log& log);
    ~SdlFonts() override;
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    bool HasFonts() const { return !data[0].empty(); }
    // nullptr without fonts. Valid until the next call: the least recently used font is closed
    // when too many sizes are open.
    TTF_Font* Font(FontFace face, int size) const;

    int Width(FontFace face, int size, std::string_view text) const override;
    int Height(int size) const override;
    int LineSkip(int size) const override;

    static const char* FileName(FontFace face);

private:
    struct Open {
        TTF_Font* font;
        std::uint64_t lastUse;
    };
    Log& log;
    std::array<std::filesystem::path, FontFaceCount> files;
    mutable std::array<std::vector<unsigned char>, FontFaceCount> data;
    mutable std::array<bool, FontFaceCount> synthetic{};
    mutable std::map<std::pair<int, int>, Open> open;
    mutable std::uint64_t uses = 0;
    bool ttfReady = false;
};

}  // namespace engine
