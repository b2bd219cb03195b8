#pragma once
// The game's four faces (DejaVu Sans regular, bold, oblique, bold oblique) read once from
// <assets>/fonts into memory, with an SDL_ttf font opened per face and pixel size on first use;
// past a few dozen open sizes the least recently used one is closed. A missing bold or oblique file falls back to the
// regular face drawn bold or slanted by SDL_ttf; without the regular face no text is drawn (one
// error line). Keeps SDL_ttf initialised while it lives. Not thread-safe: the render thread's.
//
// Every other font file there (.ttf, .otf, .woff2, by name) is a fallback face: a character the label's
// face lacks is drawn by the first fallback face that has it (bold faces draw it emboldened).
// A face named NAME.LANGUAGE.EXT ("NotoSansCJK-Regular.ja.woff2") is its language's own: text in
// that language looks there first, so Chinese, Japanese and Korean letters take their own shapes.
// Spaces, digits and ASCII punctuation stay with the face of the letters before them, so a run of
// one script is shaped as one piece by HarfBuzz, right to left for Arabic and Hebrew.
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backends/sdl/LineBreaker.h"
#include "engine/text/TextLayout.h"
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

    // A stretch of text drawn by one font: `source` 0 is the label's face, 1.. the fallback faces.
    struct Piece {
        std::string text;
        int source = 0;
        bool rtl = false;  // of a right-to-left script: shaped and drawn right to left
    };
    // The text, written in `language`, cut where the drawing font changes.
    std::vector<Piece> Pieces(FontFace face, std::string_view text, std::string_view language = {}) const;
    // Whether the face (source 0) or fallback face draws the code point with a glyph of its own.
    bool Provides(FontFace face, int source, char32_t codePoint) const;
    size_t FallbackCount() const { return fallback.size(); }
    // The language a fallback face (source 1..) is the own face of, or empty.
    const std::string& FallbackLanguage(int source) const;
    // The font of a piece at a size, its direction and script set for it. Valid as Font's.
    TTF_Font* PieceFont(FontFace face, const Piece& piece, int size) const;
    // Width of a piece as PieceFont shapes it.
    int PieceWidth(FontFace face, const Piece& piece, int size) const;

    int Width(FontFace face, int size, std::string_view text, std::string_view language) const override;
    std::vector<size_t> LineBreaks(std::string_view paragraph, std::string_view language) const override;
    int Height(int size) const override;
    int LineSkip(int size) const override;

    static const char* FileName(FontFace face);

private:
    struct Open {
        TTF_Font* font;
        std::uint64_t lastUse;
    };
    TTF_Font* OpenAt(int key, const std::vector<unsigned char>& bytes, int style, int size) const;
    std::array<std::vector<unsigned char>, FontFaceCount> data;
    struct FallbackFace {
        std::filesystem::path file;
        std::vector<unsigned char> bytes;  // as read, then as FreeType opens it
        std::string language;              // the language it is the own face of, or empty
        bool loaded = false;
        TTF_Font* probe = nullptr;  // kept open to ask which characters it has
    };
    // The face ready to draw with (a WOFF2 file unpacked) on first use, or nullptr when it can't be.
    const FallbackFace* Loaded(int source) const;
    Log& log;
    mutable std::vector<FallbackFace> fallback;
    // The order fallback faces are tried in for text of a language: its own faces first.
    const std::vector<int>& SearchOrder(std::string_view language) const;
    mutable std::map<std::string, std::vector<int>, std::less<>> searchOrders;
    LineBreaker breaker;
    // One font per label face kept open to ask which characters it has.
    std::vector<TTF_Font*> probes;
    std::array<bool, FontFaceCount> synthetic{};
    mutable std::map<std::pair<int, int>, Open> open;
    mutable std::uint64_t uses = 0;
    bool ttfReady = false;
};

}  // namespace engine
