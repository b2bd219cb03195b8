#include "engine/backends/sdl/SdlPainter.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float Pi = 3.14159265358979f;

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* r, const SdlFonts& fonts) : renderer(r), texts(r, fonts) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) corners = Corners::Disc;
}

SdlPainter::~SdlPainter() {
    for (auto& [radius, texture] : discs) SDL_DestroyTexture(texture);
}

void SdlPainter::Paint(const DrawList& list) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, Channel(list.clear.r), Channel(list.clear.g), Channel(list.clear.b), 255);
    SDL_RenderClear(renderer);
    PaintCommands(list, nullptr, 0);
    texts.EndFrame();
}

void SdlPainter::Paint(const DrawList& list, const std::vector<PixelRect>& parts) {
    for (const PixelRect& part : parts) {
        const SDL_Rect clip{part.x, part.y, part.width, part.height};
        SDL_RenderSetClipRect(renderer, &clip);
        // Start at the last opaque rectangle that hides the whole part: most of a part is under
        // a panel or the board, and filling what is painted over again is most of the work.
        const std::optional<size_t> covering = LastCovering(list, part);
        if (!covering) {
            // Clearing ignores the clip; a fill doesn't.
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, Channel(list.clear.r), Channel(list.clear.g), Channel(list.clear.b), 255);
            SDL_RenderFillRect(renderer, &clip);
        }
        PaintCommands(list, &part, covering.value_or(0));
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    texts.EndFrame();
}

void SdlPainter::PaintCommands(const DrawList& list, const PixelRect* part, size_t first) {
    // Geometry without a texture blends with the draw blend mode.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (size_t i = first; i < list.commands.size(); ++i) {
        const auto& command = list.commands[i];
        if (part && !PaintedBounds(command).Intersects(*part)) continue;
        if (auto* rect = std::get_if<DrawRect>(&command)) {
            if (corners == Corners::Mesh) AddRect(*rect);
            else DrawSnapped(*rect);
        } else {
            FlushRects();
            texts.Draw(std::get<DrawText>(command));
        }
    }
    FlushRects();
}

void SdlPainter::AddRect(const DrawRect& d) {
    float x = d.rect.x, y = d.rect.y, w = d.rect.width, h = d.rect.height;
    float alpha = std::clamp(d.color.a, 0.0f, 1.0f);
    if (!(w > 0) || !(h > 0) || !(alpha > 0) || !std::isfinite(x + y + w + h)) return;
    // Thinner than a pixel: a pixel-wide rectangle as faint as the part of the pixel it covers.
    if (w < 1) {
        alpha *= w;
        x -= (1 - w) / 2;
        w = 1;
    }
    if (h < 1) {
        alpha *= h;
        y -= (1 - h) / 2;
        h = 1;
    }
    const float r = std::clamp(std::isfinite(d.radius) ? d.radius : 0.0f, 0.0f, std::min(w, h) / 2);
    // The fill stops half a pixel inside the edge and the fringe fades to nothing half a pixel
    // outside it, so each pixel gets about the share of colour the shape covers of it.
    const float innerR = std::max(r - 0.5f, 0.0f), outerR = r > 0 ? r + 0.5f : 0.0f;
    const int steps = std::clamp(static_cast<int>(std::ceil(r / 2)), 1, 48);
    const SDL_Color solid{Channel(d.color.r), Channel(d.color.g), Channel(d.color.b), Channel(alpha)};
    SDL_Color clear = solid;
    clear.a = 0;

    const int base = static_cast<int>(vertices.size());
    vertices.push_back({{x + w / 2, y + h / 2}, solid, {0, 0}});
    // Corner centres clockwise from the top left (y down), each with its quarter's start angle.
    const float cx[4] = {x + r, x + w - r, x + w - r, x + r};
    const float cy[4] = {y + r, y + r, y + h - r, y + h - r};
    const float start[4] = {Pi, 1.5f * Pi, 0, 0.5f * Pi};
    // Square corners offset by half a pixel along both axes, round ones along the radius.
    const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    int ring = 0;
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s <= steps; ++s) {
            float a = start[c] + 0.5f * Pi * static_cast<float>(s) / static_cast<float>(steps);
            float ux = std::cos(a), uy = std::sin(a);
            SDL_FPoint inner, outer;
            if (r > 0) {
                inner = {cx[c] + ux * innerR - (r < 0.5f ? sx[c] * (0.5f - r) : 0), cy[c] + uy * innerR - (r < 0.5f ? sy[c] * (0.5f - r) : 0)};
                outer = {cx[c] + ux * outerR, cy[c] + uy * outerR};
            } else {
                inner = {cx[c] - sx[c] * 0.5f, cy[c] - sy[c] * 0.5f};
                outer = {cx[c] + sx[c] * 0.5f, cy[c] + sy[c] * 0.5f};
            }
            vertices.push_back({inner, solid, {0, 0}});
            vertices.push_back({outer, clear, {0, 0}});
            ++ring;
        }
    for (int i = 0; i < ring; ++i) {
        const int j = (i + 1) % ring;
        const int inI = base + 1 + 2 * i, outI = inI + 1, inJ = base + 1 + 2 * j, outJ = inJ + 1;
        indices.insert(indices.end(), {base, inI, inJ, inI, outI, outJ, inI, outJ, inJ});
    }
}

SDL_Texture* SdlPainter::Disc(int radius) {
    if (auto it = discs.find(radius); it != discs.end()) return it->second;
    // Animated sizes make many radii; they are cheap to make again.
    if (discs.size() >= 128) {
        for (auto& [r, texture] : discs) SDL_DestroyTexture(texture);
        discs.clear();
    }
    const int size = 2 * radius;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    // Coverage of each pixel by the disc, from 4 x 4 samples.
    constexpr int n = 4;
    auto* pixels = static_cast<Uint32*>(surface->pixels);
    const float r2 = static_cast<float>(radius) * static_cast<float>(radius);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    float dx = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / n - static_cast<float>(radius);
                    float dy = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / n - static_cast<float>(radius);
                    inside += dx * dx + dy * dy <= r2;
                }
            const auto alpha = static_cast<Uint32>((inside * 255 + n * n / 2) / (n * n));
            pixels[static_cast<size_t>(y) * static_cast<size_t>(surface->pitch / 4) + static_cast<size_t>(x)] =
                alpha << 24 | 0xFFFFFFu;
        }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    discs[radius] = texture;
    return texture;
}

void SdlPainter::DrawSnapped(const DrawRect& d) {
    float alpha = std::clamp(d.color.a, 0.0f, 1.0f);
    if (!(d.rect.width > 0) || !(d.rect.height > 0) || !(alpha > 0) ||
        !std::isfinite(d.rect.x + d.rect.y + d.rect.width + d.rect.height))
        return;
    auto x0 = static_cast<int>(std::lround(d.rect.x)), x1 = static_cast<int>(std::lround(d.rect.x + d.rect.width));
    auto y0 = static_cast<int>(std::lround(d.rect.y)), y1 = static_cast<int>(std::lround(d.rect.y + d.rect.height));
    // Narrower than a pixel once snapped: a pixel as faint as the part of it covered.
    if (x1 <= x0) {
        alpha *= std::min(d.rect.width, 1.0f);
        x1 = x0 + 1;
    }
    if (y1 <= y0) {
        alpha *= std::min(d.rect.height, 1.0f);
        y1 = y0 + 1;
    }
    const int w = x1 - x0, h = y1 - y0;
    const int r = std::clamp(static_cast<int>(std::lround(std::isfinite(d.radius) ? d.radius : 0.0f)), 0, std::min(w, h) / 2);
    const Uint8 cr = Channel(d.color.r), cg = Channel(d.color.g), cb = Channel(d.color.b), ca = Channel(alpha);
    SDL_SetRenderDrawColor(renderer, cr, cg, cb, ca);
    // An opaque fill is a plain copy, many times faster than blending every pixel in software.
    if (ca == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_Texture* disc = r > 0 ? Disc(r) : nullptr;
    if (!disc) {
        SDL_Rect all{x0, y0, w, h};
        SDL_RenderFillRect(renderer, &all);
    } else {
        // A middle column and two side strips between the corners: no pixel is covered twice.
        const SDL_Rect parts[3] = {{x0 + r, y0, w - 2 * r, h}, {x0, y0 + r, r, h - 2 * r}, {x1 - r, y0 + r, r, h - 2 * r}};
        for (const auto& part : parts)
            if (part.w > 0 && part.h > 0) SDL_RenderFillRect(renderer, &part);
    }
    if (ca == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    if (!disc) return;
    SDL_SetTextureColorMod(disc, cr, cg, cb);
    SDL_SetTextureAlphaMod(disc, ca);
    const SDL_Rect from[4] = {{0, 0, r, r}, {r, 0, r, r}, {r, r, r, r}, {0, r, r, r}};
    const SDL_Rect to[4] = {{x0, y0, r, r}, {x1 - r, y0, r, r}, {x1 - r, y1 - r, r, r}, {x0, y1 - r, r, r}};
    for (int i = 0; i < 4; ++i) SDL_RenderCopy(renderer, disc, &from[i], &to[i]);
}

void SdlPainter::FlushRects() {
    if (indices.empty()) return;
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
    vertices.clear();
    indices.clear();
}

}  // namespace engine
