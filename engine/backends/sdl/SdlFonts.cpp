/*
 * Loads a directory of font files into memory, works out which face can draw each character, and
 * hands out SDL_ttf fonts at the sizes asked for. Text is first cut by Pieces, which asks small
 * probe fonts about glyphs; PieceFont then turns a piece into a sized font through the cache in
 * OpenAt, and Width adds up the results. SDL_ttf reads the byte buffers in place, so they must
 * stay unchanged and outlive the fonts opened on them. The const methods fill shared caches, and a
 * call that opens a font may close one returned earlier.
 */
#include "engine/backends/sdl/SdlFonts.h"

#include <algorithm>
#include <string>

#include <woff2/decode.h>
#include <woff2/output.h>

#include "engine/core/SafeFile.h"

namespace engine {

namespace {
// Enough for every size a screen shows at once in a few scripts plus a best-fit search; more are reopened.
constexpr size_t MaxOpenFonts = 32;
// Which characters a face has doesn't depend on the size, so one small size answers for all of
// them.
constexpr int ProbeSize = 16;

// Far above any face the game ships; past it the file is not one of them.
constexpr size_t MaxFontBytes = 64u << 20;

// One sized read of a regular file: a FIFO or a device in a face's place must not hold up the start.
std::vector<unsigned char> ReadFile(const std::filesystem::path& file, Log& log) {
    std::string bytes;
    const ReadResult read = ReadRegularFile(file, MaxFontBytes, bytes);
    if (!read.Ok()) {
        // A missing file is left for the caller to report. Any failure comes back as an empty
        // vector, the same as an empty file.
        if (read.status != ReadStatus::Missing) log.Error("font " + file.string() + " " + read.error);
        return {};
    }
    return {bytes.begin(), bytes.end()};
}

// The next code point of UTF-8 text from `at`, which it moves past; a broken byte reads as U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto c = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length: 0xE2 matches the 0xE0 pattern, so 3. A continuation byte
    // (0x80 to 0xBF) can't start a character and gives 0.
    const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        // At least one byte is consumed on each path, or the loops that call this would never end.
        ++at;
        return 0xFFFD;
    }
    // The shift drops the length bits of the lead byte. For E2 82 AC the mask is 0x0F, leaving 2;
    // the next bytes make it 0x82, then 0x20AC.
    char32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is given up, so a good character right after it survives: E2 41
            // 42 reads as U+FFFD, "A", "B".
            ++at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    at += length;
    return cp;
}

bool IsRtlLetter(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Characters that belong to no script: they join the piece of the letters before them.
bool IsNeutral(char32_t c) {
    if (c < 0x80) return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    return c == 0xA0 || (c >= 0x2000 && c <= 0x206F) || c == 0x200C || c == 0x200D;
}

// The ISO 15924 script HarfBuzz shapes a piece as, from its first letter.
const char* ScriptOf(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        if (IsNeutral(c)) continue;
        if (c >= 0x0590 && c <= 0x05FF) return "Hebr";
        // The main Hebrew block is already handled, so of the right-to-left ranges only the Hebrew
        // presentation forms need telling apart here.
        if (IsRtlLetter(c)) return (c >= 0xFB1D && c <= 0xFB4F) ? "Hebr" : "Arab";
        if (c >= 0x0900 && c <= 0x097F) return "Deva";
        if (c >= 0x0E00 && c <= 0x0E7F) return "Thai";
        if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF)) return "Hang";
        if (c >= 0x3040 && c <= 0x30FF) return "Hira";
        if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) return "Hani";
        if (c >= 0x0370 && c <= 0x03FF) return "Grek";
        if (c >= 0x0400 && c <= 0x04FF) return "Cyrl";
        return "Latn";
    }
    // Nothing but neutral characters, or no text: "Zyyy" is the code for an undetermined script.
    return "Zyyy";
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

SdlFonts::SdlFonts(const std::filesystem::path& fontsDir, Log& l) : log(l) {
    if (TTF_Init() != 0) {
        log.Error(std::string("text can't be drawn: SDL_ttf failed to start: ") + TTF_GetError());
        // The data stays empty, so HasFonts is false, and ttfReady stays false, so the destructor
        // doesn't call TTF_Quit.
        return;
    }
    ttfReady = true;
    for (int i = 0; i < FontFaceCount; ++i) {
        auto file = fontsDir / FileName(static_cast<FontFace>(i));
        data[static_cast<size_t>(i)] = ReadFile(file, log);
        if (data[static_cast<size_t>(i)].empty()) {
            if (i == 0) {
                log.Error("text can't be drawn: the font " + file.string() + " is missing or empty");
                // With no regular face there are no probes or fallback faces either: Provides then
                // answers false and Pieces leaves all text to source 0.
                return;
            }
            log.Error("font " + file.string() + " is missing; its text is drawn with the regular face");
            synthetic[static_cast<size_t>(i)] = true;
        }
    }
    std::vector<std::filesystem::path> others;
    // With an error code, a directory that can't be opened gives an empty loop instead of an
    // exception.
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(fontsDir, error)) {
        const auto name = entry.path().filename().string();
        const auto ext = entry.path().extension();
        bool own = false;
        for (int i = 0; i < FontFaceCount; ++i) own |= name == FileName(static_cast<FontFace>(i));
        if (!own && (ext == ".ttf" || ext == ".otf" || ext == ".woff2") && entry.is_regular_file(error)) others.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting keeps source numbers, and which face wins a
    // character, the same for the same set of files.
    std::sort(others.begin(), others.end());
    for (auto& file : others) {
        auto bytes = ReadFile(file, log);
        if (bytes.empty()) {
            log.Error("font " + file.string() + " can't be read; its characters are drawn as boxes");
            continue;
        }
        // "NotoSansCJK-Regular.ja.woff2": the stem's last dot marks the language.
        const std::string stem = file.stem().string();
        const size_t dot = stem.rfind('.');
        fallback.push_back({file, std::move(bytes), dot == std::string::npos ? std::string() : stem.substr(dot + 1)});
    }
    for (int i = 0; i < FontFaceCount; ++i) {
        const auto& bytes = synthetic[static_cast<size_t>(i)] ? data[0] : data[static_cast<size_t>(i)];
        // Probes are indexed by face, so a face that fails to open keeps its place as a null. The
        // 1 makes SDL_ttf close the stream with the font, but the bytes stay ours.
        probes.push_back(TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, ProbeSize));
    }
}

const SdlFonts::FallbackFace* SdlFonts::Loaded(int source) const {
    if (source < 1 || static_cast<size_t>(source) > fallback.size()) return nullptr;
    FallbackFace& f = fallback[static_cast<size_t>(source - 1)];
    // A face that failed before has no probe: it is neither tried nor logged again.
    if (f.loaded) return f.probe ? &f : nullptr;
    // Made ready the first time a character is looked for there, before any answer is given:
    // until then no text has been set with it.
    f.loaded = true;
    if (f.file.extension() == ".woff2") {
        // Unpacked once: FreeType would unpack it again at every size it is opened at.
        std::string sfnt;
        woff2::WOFF2StringOut out(&sfnt);
        // A file that would unpack beyond the limit fails to convert, which also keeps the size
        // within the int that SDL_RWFromConstMem takes.
        out.SetMaxSize(MaxFontBytes);
        if (!woff2::ConvertWOFF2ToTTF(f.bytes.data(), f.bytes.size(), &out)) {
            log.Error("font " + f.file.string() + " is not a readable WOFF2 file; its characters are drawn as boxes");
            f.bytes.clear();
            return nullptr;
        }
        // Must come before the probe is opened: replacing the bytes may move the buffer a font
        // reads from.
        f.bytes.assign(sfnt.begin(), sfnt.begin() + static_cast<std::ptrdiff_t>(out.Size()));
    }
    f.probe = TTF_OpenFontRW(SDL_RWFromConstMem(f.bytes.data(), static_cast<int>(f.bytes.size())), 1, ProbeSize);
    if (!f.probe) log.Error("font " + f.file.string() + " can't be opened (" + TTF_GetError() + "); its characters are drawn as boxes");
    return f.probe ? &f : nullptr;
}

// Fonts are closed before TTF_Quit, and the byte buffers go last, as members are destroyed after
// this body.
SdlFonts::~SdlFonts() {
    for (auto& [key, entry] : open) TTF_CloseFont(entry.font);
    for (TTF_Font* probe : probes)
        if (probe) TTF_CloseFont(probe);
    for (auto& f : fallback)
        if (f.probe) TTF_CloseFont(f.probe);
    if (ttfReady) TTF_Quit();
}

// The key must stand for both the bytes and the style, as the style is not compared on a cache
// hit.
TTF_Font* SdlFonts::OpenAt(int key, const std::vector<unsigned char>& bytes, int style, int size) const {
    size = std::max(size, 1);
    const auto at = std::make_pair(key, size);
    if (auto it = open.find(at); it != open.end()) {
        it->second.lastUse = ++uses;
        return it->second.font;
    }
    if (open.size() >= MaxOpenFonts) {
        auto oldest = std::min_element(open.begin(), open.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        TTF_CloseFont(oldest->second.font);
        open.erase(oldest);
    }
    TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, size);
    // A failure isn't cached, so the next call for this size tries again.
    if (!font) return nullptr;
    if (style) TTF_SetFontStyle(font, style);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    open[at] = {font, ++uses};
    return font;
}

TTF_Font* SdlFonts::Font(FontFace face, int size) const {
    if (!HasFonts()) return nullptr;
    auto index = static_cast<size_t>(face);
    const bool bold = face == FontFace::Bold || face == FontFace::BoldItalic;
    const bool italic = face == FontFace::Italic || face == FontFace::BoldItalic;
    // A missing bold italic gets both flags on the regular bytes; a face with its own file gets
    // none.
    const int style = synthetic[index] ? (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0) : 0;
    return OpenAt(static_cast<int>(face), synthetic[index] ? data[0] : data[index], style, size);
}

bool SdlFonts::Provides(FontFace face, int source, char32_t codePoint) const {
    if (source == 0) {
        const auto probe = static_cast<size_t>(face);
        return probe < probes.size() && probes[probe] && TTF_GlyphIsProvided32(probes[probe], codePoint);
    }
    const FallbackFace* f = Loaded(source);
    return f && TTF_GlyphIsProvided32(f->probe, codePoint);
}

const std::string& SdlFonts::FallbackLanguage(int source) const {
    static const std::string none;
    return source >= 1 && static_cast<size_t>(source) <= fallback.size() ? fallback[static_cast<size_t>(source - 1)].language : none;
}

// Faces for the language come first, then those without one, then those of other languages, by
// name within each group. With faces 1 "ja", 2 unmarked and 3 "ko", "ko-KR" gives 3, 2, 1 and no
// language gives 2, 1, 3. The reference stays valid as later orders are added, since map entries
// don't move.
const std::vector<int>& SdlFonts::SearchOrder(std::string_view language) const {
    if (auto it = searchOrders.find(language); it != searchOrders.end()) return it->second;
    // "zh-Hant-TW" is served by a face for "zh-Hant".
    auto serves = [&](const std::string& own) {
        // The next character must be a dash, or a face for "fi" would also serve "fil".
        return !own.empty() && language.starts_with(own) && (language.size() == own.size() || language[own.size()] == '-');
    };
    std::vector<int> order;
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < fallback.size(); ++i) {
            const std::string& own = fallback[i].language;
            const int rank = serves(own) ? 0 : own.empty() ? 1 : 2;
            if (rank == pass) order.push_back(static_cast<int>(i) + 1);
        }
    return searchOrders.emplace(std::string(language), std::move(order)).first->second;
}

std::vector<SdlFonts::Piece> SdlFonts::Pieces(FontFace face, std::string_view text, std::string_view language) const {
    std::vector<Piece> pieces;
    const std::vector<int>& order = SearchOrder(language);
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        const char32_t c = NextCodePoint(text, at);
        int source = 0;
        // A space after fallback letters stays with their face even if the label's face has one,
        // so the run isn't cut. A leading neutral character has no piece to join and is looked up
        // like a letter.
        if (!pieces.empty() && IsNeutral(c) && Provides(face, pieces.back().source, c)) {
            source = pieces.back().source;
        } else if (!Provides(face, 0, c)) {
            // If no face has the character, source stays 0 and the label's face draws its
            // missing-glyph box.
            for (int s : order)
                if (Provides(face, s, c)) {
                    source = s;
                    break;
                }
        }
        if (pieces.empty() || pieces.back().source != source) pieces.push_back({"", source, false});
        // The original bytes are copied, broken ones included, so the pieces joined together give
        // back the text exactly.
        pieces.back().text.append(text.substr(start, at - start));
        pieces.back().rtl |= IsRtlLetter(c);
    }
    return pieces;
}

TTF_Font* SdlFonts::PieceFont(FontFace face, const Piece& piece, int size) const {
    TTF_Font* font = nullptr;
    // A fallback face that can't be made ready leaves the piece to the label's face.
    if (const FallbackFace* f = piece.source == 0 ? nullptr : Loaded(piece.source)) {
        // A script face has one weight: bold labels embolden it.
        const bool bold = face == FontFace::Bold || face == FontFace::BoldItalic;
        // Keys never collide: with four label faces those use 0 to 3, source 1 uses 8 and 9 for
        // bold, source 2 uses 12 and 13.
        font = OpenAt(FontFaceCount * (1 + piece.source) + (bold ? 1 : 0), f->bytes, bold ? TTF_STYLE_BOLD : 0, size);
    } else {
        font = Font(face, size);
    }
    if (!font) return nullptr;
    // Set on each call, because pieces of different scripts can share one cached font. Measure or
    // draw with it before asking for the next piece's font.
    TTF_SetFontDirection(font, piece.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(font, ScriptOf(piece.text));
    return font;
}

int SdlFonts::PieceWidth(FontFace face, const Piece& piece, int size) const {
    TTF_Font* font = PieceFont(face, piece, size);
    int w = 0, h = 0;
    if (!font || piece.text.empty() || TTF_SizeUTF8(font, piece.text.c_str(), &w, &h) != 0) return 0;
    return w;
}

int SdlFonts::Width(FontFace face, int size, std::string_view text, std::string_view language) const {
    if (!HasFonts() || text.empty()) return 0;
    int width = 0;
    // Each piece is shaped alone, so there is no kerning across a change of font.
    for (const Piece& piece : Pieces(face, text, language)) width += PieceWidth(face, piece, size);
    return width;
}

std::vector<size_t> SdlFonts::LineBreaks(std::string_view paragraph, std::string_view language) const {
    return breaker.Breaks(paragraph, language);
}

// The regular face sets the height whatever face the text uses. Without a font the size itself
// stands in, so layout still gets a usable number.
int SdlFonts::Height(int size) const {
    TTF_Font* font = Font(FontFace::Regular, size);
    return font ? TTF_FontHeight(font) : size;
}

int SdlFonts::LineSkip(int size) const {
    TTF_Font* font = Font(FontFace::Regular, size);
    return font ? TTF_FontLineSkip(font) : size;
}

}  // namespace engine
