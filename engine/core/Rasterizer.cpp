/*
 * Paints the clear colour over the whole picture, then blends each rectangle of the list over it
 * in list order, so later ones lie on top. Commands of other kinds are passed over. The result has
 * three bytes per pixel, row y = 0 first.
 */
#include "engine/core/Rasterizer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

std::vector<std::uint8_t> RasterizeShapes(const DrawList& list, int width, int height) {
    std::vector<std::uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = Byte(list.clear.r);
        px[i + 1] = Byte(list.clear.g);
        px[i + 2] = Byte(list.clear.b);
    }
    for (auto& cmd : list.commands) {
        const auto* r = std::get_if<DrawRect>(&cmd);
        if (!r) continue;
        // The bounds grow outwards to whole pixels and are clipped to the picture: x 2.5 with
        // width 3 covers columns 2 to 5. A rectangle wholly outside leaves an empty loop.
        const int x0 = std::max(0, static_cast<int>(std::floor(r->rect.x)));
        const int y0 = std::max(0, static_cast<int>(std::floor(r->rect.y)));
        const int x1 = std::min(width, static_cast<int>(std::ceil(r->rect.x + r->rect.width)));
        const int y1 = std::min(height, static_cast<int>(std::ceil(r->rect.y + r->rect.height)));
        // Half the shorter side is the largest radius that fits: 20 on a 40 by 10 rectangle
        // becomes 5.
        const float rad = std::min({r->radius, r->rect.width / 2, r->rect.height / 2});
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
                // Distance outside the rounded corner decides coverage.
                const float dx = std::max({r->rect.x + rad - cx, 0.0f, cx - (r->rect.x + r->rect.width - rad)});
                const float dy = std::max({r->rect.y + rad - cy, 0.0f, cy - (r->rect.y + r->rect.height - rad)});
                // The edge fades over one pixel: with radius 5, a distance of 4.5 gives full
                // cover, 5 gives half and 5.5 none.
                float cover = rad > 0 ? std::clamp(rad - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f) : 1.0f;
                const float a = r->color.a * cover;
                if (a <= 0) continue;
                auto* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
                // Blends with the byte already there: white at alpha 0.5 over black gives 128.
                p[0] = Byte(r->color.r * a + static_cast<float>(p[0]) / 255.0f * (1 - a));
                p[1] = Byte(r->color.g * a + static_cast<float>(p[1]) / 255.0f * (1 - a));
                p[2] = Byte(r->color.b * a + static_cast<float>(p[2]) / 255.0f * (1 - a));
            }
    }
    return px;
}

}  // namespace engine
