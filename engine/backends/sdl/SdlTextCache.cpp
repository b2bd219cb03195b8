#include "engine/backends/sdl/SdlTextCache.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/backends/sdl/BidiLine.h"

namespace engine {

namespace {
// About five seconds at 60 Hz of drawn frames; an idle screen draws none, so nothing expires then.
constexpr std::uint64_t KeepFrames = 300;
// A texture drawn larger than this blurs its glyphs visibly even for a moment.
constexpr float MaxStandInScale = 1.25f;

// Clamped first, so a colour outside 0 to 1 saturates instead of wrapping in the byte; 0.5 becomes
// 127.5 and rounds to 128.
Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

TextBox BoxOf(const DrawText& t) {
    return {t.rect.width, t.rect.height, t.fontSize, t.minFontSize, t.bestFit, t.wrap, t.language};
}

// The share of the spare width that goes to the left of a line: with 40 pixels spare, 0, 20 or 40.
float AlignFactor(HAlign a) {
    return a == HAlign::Left ? 0.0f : a == HAlign::Center ? 0.5f : 1.0f;
}
}  // namespace

SdlTextCache::SdlTextCache(SDL_Renderer* r, const SdlFonts& f) : renderer(r), fonts(f) {
    SDL_RendererInfo info;
    // A renderer that reports 0 for a limit, or can't be queried, keeps the defaults set in the
    // class.
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        if (info.max_texture_width > 0) maxTextureWidth = info.max_texture_width;
        if (info.max_texture_height > 0) maxTextureHeight = info.max_texture_height;
    }
}

// Textures belong to the renderer, so the cache has to be destroyed before it.
SdlTextCache::~SdlTextCache() {
    for (auto& [key, entry] : entries)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

std::string SdlTextCache::Key(const DrawText& t) {
    // Sizes are whole pixels when set, so sub-pixel changes of an animated box share a texture.
    auto px = [](float v) { return std::to_string(std::lround(v)); };
    std::string key;
    key.reserve(t.text.size() + 48);
    key += px(t.fontSize) + ',' + px(t.minFontSize) + ',' + px(t.rect.width) + ',' + px(t.rect.height) + ',';
    // Flags are packed into one character each: bold and rich without italic give '0' + 1 + 4,
    // which is '5'.
    key += static_cast<char>('0' + (t.bold ? 1 : 0) + (t.italic ? 2 : 0) + (t.rich ? 4 : 0));
    key += static_cast<char>('0' + (t.bestFit ? 1 : 0) + (t.wrap ? 2 : 0) + 4 * static_cast<int>(t.hAlign));
    // The language chooses faces and line breaks: the same letters in two languages differ.
    key += std::to_string(t.language.size()) + ':' + t.language;
    key += '|';
    key += t.text;
    return key;
}

std::string SdlTextCache::ShapeKey(const DrawText& t) {
    // Measures are taken in 256ths of the font size: a box 200 wide at size 20 and one 100 wide at
    // size 10 both give 2560, so they share a shape. Dividing needs a font size above zero, which
    // Draw has checked before it calls this.
    auto share = [&](float v) { return std::to_string(std::lround(v / t.fontSize * 256)); };
    std::string key;
    key.reserve(t.text.size() + 24);
    key += share(t.minFontSize) + ',' + share(t.rect.width) + ',' + share(t.rect.height) + ',';
    key += static_cast<char>('0' + (t.bold ? 1 : 0) + (t.italic ? 2 : 0) + (t.rich ? 4 : 0));
    key += static_cast<char>('0' + (t.bestFit ? 1 : 0) + (t.wrap ? 2 : 0) + 4 * static_cast<int>(t.hAlign));
    // The language chooses faces and line breaks: the same letters in two languages differ.
    key += std::to_string(t.language.size()) + ':' + t.language;
    key += '|';
    key += t.text;
    return key;
}

SdlTextCache::Entry SdlTextCache::Build(const DrawText& t) {
    // Every early return below hands back an entry without a texture. Draw stores it all the same,
    // so a text with nothing to show isn't laid out again in each frame.
    Entry entry;
    // Right-to-left paragraphs start from the right: their left-aligned lines sit at the right.
    entry.align = t.hAlign;
    if (t.hAlign != HAlign::Center && IsRightToLeft(t.text)) entry.align = t.hAlign == HAlign::Left ? HAlign::Right : HAlign::Left;
    auto spans = ParseMarkup(t.text, t.rich, t.bold, t.italic);
    TextBox box = BoxOf(t);
    // Rounded the same way as in Key, so texts sharing a key get the same box; the upper bound
    // keeps the layout within what one texture can hold.
    box.width = std::clamp(std::round(box.width), 0.0f, static_cast<float>(maxTextureWidth));
    box.height = std::clamp(std::round(box.height), 0.0f, static_cast<float>(maxTextureHeight));
    entry.block = FitText(spans, box, fonts);
    const TextBlock& block = entry.block;
    if (block.lines.empty() || block.width <= 0 || !fonts.HasFonts()) return entry;
    bool oblique = false;
    for (auto& line : block.lines)
        for (auto& run : line.runs) oblique |= run.face == FontFace::Italic || run.face == FontFace::BoldItalic;
    // Slanted glyphs lean out past their measured width. At size 20 the margin is 6 pixels a side,
    // making the texture 12 wider than the block; drawing subtracts padX again, so the margin
    // doesn't shift the text.
    entry.padX = oblique ? block.size / 4 + 1 : 1;
    entry.width = std::min(block.width + 2 * entry.padX, maxTextureWidth);
    // At least one pixel high, as a surface without height could not become a texture.
    entry.height = std::min(std::max(block.height, 1), maxTextureHeight);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, entry.width, entry.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return entry;
    // Transparent white: blending white glyphs onto it keeps their edges white, not grey.
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 0));
    const SDL_Color white{255, 255, 255, 255};
    const int skip = fonts.LineSkip(block.size);
    TTF_Font* regular = fonts.Font(FontFace::Regular, block.size);
    const int ascent = regular ? TTF_FontAscent(regular) : block.size;
    const bool rtl = IsRightToLeft(t.text);
    for (size_t i = 0; i < block.lines.size(); ++i) {
        const TextLine& line = block.lines[i];
        // Lines are aligned within the block, not the box: a 60 pixel line in a 100 pixel block
        // starts 40 in when right-aligned. The block itself is placed in the box at draw time,
        // with the same factor.
        const int lineX = entry.padX + static_cast<int>(std::lround(static_cast<float>(block.width - line.width) * AlignFactor(entry.align)));
        for (const VisualPiece& piece : VisualLine(line, rtl, block.size, fonts, t.language)) {
            TTF_Font* font = fonts.PieceFont(piece.face, piece.piece, block.size);
            if (!font) continue;
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, piece.piece.text.c_str(), white);
            if (!glyphs) continue;  // a run of spaces has no pixels
            SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
            // Faces of other scripts stand on the same baseline as the label's own.
            SDL_Rect at{lineX + piece.x, static_cast<int>(i) * skip + ascent - TTF_FontAscent(font), glyphs->w, glyphs->h};
            SDL_BlitSurface(glyphs, nullptr, surface, &at);
            SDL_FreeSurface(glyphs);
        }
    }
    entry.texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    ++built;
    return entry;
}

void SdlTextCache::Draw(const DrawText& t) {
    // One sum tests all six values, since a NaN or an infinity in any of them makes it non-finite.
    // Rounding such a value to an integer for the key would have no defined result.
    if (!std::isfinite(t.rect.x + t.rect.y + t.rect.width + t.rect.height + t.fontSize + t.minFontSize)) return;
    // Text scaled down to nothing (an object appearing from zero size) has no glyph to show.
    if (t.fontSize < 1) return;
    auto key = Key(t);
    auto it = entries.find(key);
    if (it == entries.end()) {
        const std::string shape = ShapeKey(t);
        if (DrawScaledStandIn(t, key, shape)) return;
        it = entries.emplace(std::move(key), Build(t)).first;
        it->second.fontSize = t.fontSize;
        // Only a text that fits its box may stand in for other sizes; one that overflows needs the
        // clipping below, which Place doesn't do.
        if (it->second.texture && it->second.block.fits) {
            // The key was moved into the map, so it is read back from the entry. A shape already
            // known switches to this entry if its old one has been freed or was set at a smaller
            // size.
            auto [largest, added] = largestOfShape.try_emplace(shape, it->first);
            if (!added) {
                auto known = entries.find(largest->second);
                if (known == entries.end() || known->second.fontSize < t.fontSize) largest->second = it->first;
            }
        }
    }
    Entry& entry = it->second;
    entry.lastFrame = frame;
    lastBlock = entry.block;
    lastAlign = entry.align;
    if (!entry.texture) return;
    if (entry.block.fits) {
        Place(t, entry, 1);
        return;
    }
    const TextBlock& block = entry.block;
    float x = t.rect.x + (t.rect.width - static_cast<float>(block.width)) * AlignFactor(entry.align);
    float y = t.rect.y;
    if (t.vAlign == VAlign::Middle) y += (t.rect.height - static_cast<float>(block.height)) / 2;
    else if (t.vAlign == VAlign::Bottom) y += t.rect.height - static_cast<float>(block.height);
    SDL_Rect to{static_cast<int>(std::lround(x)) - entry.padX, static_cast<int>(std::lround(y)), entry.width, entry.height};
    SDL_SetTextureColorMod(entry.texture, Channel(t.color.r), Channel(t.color.g), Channel(t.color.b));
    SDL_SetTextureAlphaMod(entry.texture, Channel(t.color.a));
    SDL_SetTextureScaleMode(entry.texture, t.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // Cut to the box only when the text could not be made to fit it.
    SDL_Rect clip{static_cast<int>(std::floor(t.rect.x)), static_cast<int>(std::floor(t.rect.y)),
                  static_cast<int>(std::ceil(t.rect.width)), static_cast<int>(std::ceil(t.rect.height))};
    SDL_Rect visible;
    if (!SDL_IntersectRect(&clip, &to, &visible)) return;
    // The visible part in the texture's own coordinates, so the copy stays one to one. With the
    // texture at x 5, 80 wide, and the box from 10 to 60, columns 5 to 54 are copied to x 10.
    SDL_Rect from{visible.x - to.x, visible.y - to.y, visible.w, visible.h};
    SDL_RenderCopy(renderer, entry.texture, &from, &visible);
}

bool SdlTextCache::DrawScaledStandIn(const DrawText& t, const std::string& key, const std::string& shape) {
    // Asked for again right after being drawn scaled: its size has settled.
    if (lastStandIns.contains(key)) return false;
    auto largest = largestOfShape.find(shape);
    if (largest == largestOfShape.end()) return false;
    auto it = entries.find(largest->second);
    if (it == entries.end()) {
        // The entry was freed since; dropping the stale key lets the next Build register its own.
        largestOfShape.erase(largest);
        return false;
    }
    Entry& entry = it->second;
    const float scale = t.fontSize / entry.fontSize;
    // There is no lower limit: size 24 from a texture set at 20 is 1.2 and accepted, 26 is 1.3 and
    // refused, while any shrinking passes.
    if (!entry.texture || !(scale <= MaxStandInScale)) return false;
    // Counts as a use of the source, so it doesn't expire while only its scaled copies are on
    // screen.
    entry.lastFrame = frame;
    Place(t, entry, scale);
    standIns.insert(key);
    scaledPlaces.push_back(PaintedBounds(DrawCommand(t)));
    ++scaled;
    return true;
}

void SdlTextCache::Place(const DrawText& t, const Entry& entry, float scale) {
    const TextBlock& block = entry.block;
    // Alignment goes by the block's size, not the texture's, which includes the margins.
    const float width = static_cast<float>(block.width) * scale, height = static_cast<float>(block.height) * scale;
    float x = t.rect.x + (t.rect.width - width) * AlignFactor(entry.align);
    float y = t.rect.y;
    if (t.vAlign == VAlign::Middle) y += (t.rect.height - height) / 2;
    else if (t.vAlign == VAlign::Bottom) y += t.rect.height - height;
    SDL_SetTextureColorMod(entry.texture, Channel(t.color.r), Channel(t.color.g), Channel(t.color.b));
    SDL_SetTextureAlphaMod(entry.texture, Channel(t.color.a));
    if (scale == 1) {
        // Whole pixels keep the glyphs as sharp as they were rendered.
        SDL_SetTextureScaleMode(entry.texture, t.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_Rect to{static_cast<int>(std::lround(x)) - entry.padX, static_cast<int>(std::lround(y)), entry.width, entry.height};
        SDL_RenderCopy(renderer, entry.texture, nullptr, &to);
        return;
    }
    SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
    // The margin scales along with the glyphs: at scale 0.5 a 112 pixel texture with a margin of 6
    // is drawn 56 wide, starting 3 left of x. Fractional places let a moving text glide instead of
    // jumping by whole pixels.
    const SDL_FRect to{x - static_cast<float>(entry.padX) * scale, y, static_cast<float>(entry.width) * scale,
                       static_cast<float>(entry.height) * scale};
    SDL_RenderCopyF(renderer, entry.texture, nullptr, &to);
}

std::vector<PixelRect> SdlTextCache::TakeScaledPlaces() {
    return std::exchange(scaledPlaces, {});
}

void SdlTextCache::EndFrame() {
    ++frame;
    lastStandIns = std::move(standIns);
    // A moved-from set has no guaranteed content, so it is emptied explicitly.
    standIns.clear();
    if (frame % 60 != 0) return;
    std::erase_if(entries, [&](auto& item) {
        // Sweeps run only every 60 frames, so an entry can outlive the limit a little: one last
        // drawn in frame 100 stays at 360 and goes at 420.
        if (item.second.lastFrame + KeepFrames >= frame) return false;
        if (item.second.texture) SDL_DestroyTexture(item.second.texture);
        return true;
    });
    // Runs after the entries are swept, so that it sees which keys are gone.
    std::erase_if(largestOfShape, [&](auto& item) { return !entries.contains(item.second); });
}

}  // namespace engine
