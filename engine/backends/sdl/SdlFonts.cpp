#include "engine/backends/sdl/SdlFonts.h"

#include <algorithm>
#include <string>

#include "engine/core/SafeFile.h"

namespace engine {

namespace {
// Enough for every size a screen shows at once plus a best-fit search; more are reopened.
constexpr size_t MaxOpenFonts = 16;

// Far above any face the game ships; past it the file is not one of them.
constexpr size_t MaxFontBytes = 64u << 20;

std::vector<unsigned char> ReadFile(const std::filesystem::path& file, Log& log) {
    std::string bytes;
    const ReadResult read = ReadRegularFile(file, MaxFontBytes, bytes);
    if (!read.Ok()) {
        if (read.status != ReadStatus::Missing) log.Error("font " + file.string() + " " + read.error);
        return {};
    }
    return {bytes.begin(), bytes.end()};
}
}  // namespace

const char* SdlFonts::FileName(FontFace face) {
    switch (face) {
    case FontFace::Regular: return "DejaVuSans.ttf";
    case FontFace::Bold: return "DejaVuSans-Bold.ttf";
    case FontFace::Italic: return "DejaVuSans-Oblique.ttf";
    case FontFace::BoldItalic: return "DejaVuSans-BoldOblique.ttf";
    }
    return "DejaVuSans.ttf";
}

SdlFonts::SdlFonts(const std::filesystem::path& fontsDir, Log& log) : log(log) {
    if (TTF_Init() != 0) {
        log.Error(std::string("text can't be drawn: SDL_ttf failed to start: ") + TTF_GetError());
        return;
    }
    ttfReady = true;
    for (int i = 0; i < FontFaceCount; ++i) {
        auto file = fontsDir / FileName(static_cast<FontFace>(i));
        files[static_cast<size_t>(i)] = file;
        // The regular face is read now; the others when text first asks for them.
        std::error_code ec;
        const bool there = i == 0 ? !(data[0] = ReadFile(file, log)).empty()
                                  : std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0;
        if (!there) {
            if (i == 0) {
                log.Error("text can't be drawn: the font " + file.string() + " is missing or empty");
                return;
            }
            log.Error("font " + file.string() + " is missing; its text is drawn with the regular face");
            synthetic[static_cast<size_t>(i)] = true;
        }
    }
}

SdlFonts::~SdlFonts() {
    for (auto& [key, entry] : open) TTF_CloseFont(entry.font);
    if (ttfReady) TTF_Quit();
}

TTF_Font* SdlFonts::Font(FontFace face, int size) const {
    if (!HasFonts()) return nullptr;
    size = std::max(size, 1);
    auto index = static_cast<size_t>(face);
    const auto key = std::make_pair(static_cast<int>(face), size);
    if (auto it = open.find(key); it != open.end()) {
        it->second.lastUse = ++uses;
        return it->second.font;
    }
    if (open.size() >= MaxOpenFonts) {
        auto oldest = std::min_element(open.begin(), open.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        TTF_CloseFont(oldest->second.font);
        open.erase(oldest);
    }
    if (!synthetic[index] && data[index].empty()) {
        data[index] = ReadFile(files[index], log);
        if (data[index].empty()) synthetic[index] = true;  // gone or unreadable since the start
    }
    const auto& bytes = synthetic[index] ? data[0] : data[index];
    TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, size);
    if (!font) return nullptr;
    if (synthetic[index])
        TTF_SetFontStyle(font, (face == FontFace::Bold || face == FontFace::BoldItalic ? TTF_STYLE_BOLD : 0) |
                                   (face == FontFace::Italic || face == FontFace::BoldItalic ? TTF_STYLE_ITALIC : 0));
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    open[key] = {font, ++uses};
    return font;
}

int SdlFonts::Width(FontFace face, int size, std::string_view text) const {
    TTF_Font* font = Font(face, size);
    if (!font || text.empty()) return 0;
    int w = 0, h = 0;
    std::string copy(text);
    if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) != 0) return 0;
    return w;
}

int SdlFonts::Height(int size) const {
    TTF_Font* font = Font(FontFace::Regular, size);
    return font ? TTF_FontHeight(font) : size;
}

int SdlFonts::LineSkip(int size) const {
    TTF_Font* font = Font(FontFace::Regular, size);
    return font ? TTF_FontLineSkip(font) : size;
}

}  // namespace engine
