/*
 * Compares two frames' draw lists, returns the few rectangles that must be painted again, and
 * finds the command from which painting a part may begin. Damage strips the equal commands at both
 * ends, pairs the rest by a longest common subsequence and turns each unpaired command into its
 * PaintedBounds. CoverParts clips those to the screen and merges them in a Region, or gives back
 * the whole screen past a set share. LastCovering searches a list from the top with FillsWhole.
 * Nothing is kept between calls.
 */
#include "engine/core/DrawDamage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

namespace engine {

namespace {

constexpr float Far = 1 << 24;  // beyond any screen, still exact as an int

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// Takes the bit pattern, not the number: 0.0f and -0.0f compare equal but hash apart, which at
// worst leaves a pair unmatched and repaints more.
std::uint64_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

std::uint64_t MixRect(std::uint64_t h, const Rect& r) {
    return Mix(Mix(Mix(Mix(h, Bits(r.x)), Bits(r.y)), Bits(r.width)), Bits(r.height));
}

std::uint64_t MixColor(std::uint64_t h, const Color& c) {
    return Mix(Mix(Mix(Mix(h, Bits(c.r)), Bits(c.g)), Bits(c.b)), Bits(c.a));
}

// Equal hashes only propose a pair, which Damage confirms with ==. The seeds 1 and 2 set
// rectangles and texts apart.
std::uint64_t HashOf(const DrawCommand& command) {
    if (auto* r = std::get_if<DrawRect>(&command)) return Mix(MixColor(MixRect(1, r->rect), r->color), Bits(r->radius));
    const auto& t = std::get<DrawText>(command);
    std::uint64_t h = MixColor(MixRect(2, t.rect), t.color);
    h = Mix(Mix(h, Bits(t.fontSize)), Bits(t.minFontSize));
    // An alignment has three values and fits its four bits, so no flag overlaps another: Right,
    // Bottom and bold give 2 | 2 << 4 | 1 << 8 = 290.
    h = Mix(h, static_cast<std::uint64_t>(t.hAlign) | static_cast<std::uint64_t>(t.vAlign) << 4 |
                   static_cast<std::uint64_t>(t.bold) << 8 | static_cast<std::uint64_t>(t.italic) << 9 |
                   static_cast<std::uint64_t>(t.rich) << 10 | static_cast<std::uint64_t>(t.bestFit) << 11 |
                   static_cast<std::uint64_t>(t.wrap) << 12 | static_cast<std::uint64_t>(t.smooth) << 13);
    return Mix(h, std::hash<std::string>{}(t.text));
}

// Rounds outwards, so a partly covered pixel counts as touched: x 10.4 and width 5 with margin 1
// give 9.4 and 16.4, hence edges 9 and 17.
PixelRect Around(const Rect& r, float margin) {
    const float values[4] = {r.x - margin, r.y - margin, r.x + r.width + margin, r.y + r.height + margin};
    int edges[4];
    for (int i = 0; i < 4; ++i) {
        // The clamp comes before the cast, as a float outside the range of int has no defined
        // conversion. It also keeps the sums in Union and Clip from overflowing.
        const float v = std::clamp(i < 2 ? std::floor(values[i]) : std::ceil(values[i]), -Far, Far);
        edges[i] = static_cast<int>(v);
    }
    return {edges[0], edges[1], edges[2] - edges[0], edges[3] - edges[1]};
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect Clip(const PixelRect& r, int width, int height) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Changed parts kept few and apart: each new one swallows those it overlaps, and past the limit
// the two whose union wastes the least area become one.
class Region {
public:
    // At least 1, so that Add, once over the limit, has two rectangles to join.
    explicit Region(int limit) : limit(std::max(1, limit)) {}

    // Between calls the rectangles are pairwise disjoint and no more than the limit. Absorb adds
    // at most one, so a single merge is enough to get back under it.
    void Add(PixelRect r) {
        if (r.Empty()) return;
        Absorb(r);
        if (static_cast<int>(rects.size()) <= limit) return;
        size_t bestI = 0, bestJ = 1;
        long long bestWaste = -1;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                // Disjoint rectangles make this the area neither covers, never negative, so -1 can
                // stand for "none yet". Two 10 by 10 squares at x 0 and x 20 waste 300 - 200 =
                // 100.
                const long long waste = Union(rects[i], rects[j]).Area() - rects[i].Area() - rects[j].Area();
                if (bestWaste < 0 || waste < bestWaste) bestWaste = waste, bestI = i, bestJ = j;
            }
        PixelRect merged = Union(rects[bestI], rects[bestJ]);
        // bestJ is the larger index: erasing it first leaves bestI pointing at the right element.
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestI));
        // The union may reach into a third rectangle, so it goes through Absorb again.
        Absorb(merged);
    }

    std::vector<PixelRect> rects;

private:
    void Absorb(PixelRect r) {
        // Starts over after each union, because the grown rectangle may now overlap one already
        // passed. Each round erases one, so the loop ends.
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t i = 0; i < rects.size(); ++i)
                if (rects[i].Intersects(r)) {
                    r = Union(r, rects[i]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
                    grew = true;
                    break;
                }
        }
        rects.push_back(r);
    }

    int limit;
};

}  // namespace

PixelRect PaintedBounds(const DrawCommand& command) {
    if (auto* r = std::get_if<DrawRect>(&command)) {
        // One NaN or infinite term makes the whole sum so, which lets a single test cover all
        // four.
        if (!std::isfinite(r->rect.x + r->rect.y + r->rect.width + r->rect.height)) return {};
        // Snapping to whole pixels, a thin line widened to one, or a smoothed fringe.
        return Around(r->rect, 1);
    }
    const auto& t = std::get<DrawText>(command);
    if (!std::isfinite(t.rect.x + t.rect.y + t.rect.width + t.rect.height + t.fontSize)) return {};
    // A slanted face leans out of its box by about a quarter of its size.
    return Around(t.rect, std::clamp(t.fontSize, 0.0f, Far) / 4 + 3);
}

std::vector<PixelRect> Damage(const DrawList& before, const DrawList& after, int width, int height,
                              const DamageLimits& limits) {
    const PixelRect whole{0, 0, std::max(0, width), std::max(0, height)};
    if (whole.Empty()) return {};
    if (!(before.clear == after.clear)) return {whole};
    const auto& a = before.commands;
    const auto& b = after.commands;
    size_t start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start]) ++start;
    // Stops at start, so no command is counted at both ends: [A] against [A, A] leaves n = 0 and m
    // = 1.
    size_t endA = a.size(), endB = b.size();
    while (endA > start && endB > start && a[endA - 1] == b[endB - 1]) --endA, --endB;
    const size_t n = endA - start, m = endB - start;
    if (n == 0 && m == 0) return {};

    std::vector<bool> keptA(n, false), keptB(m, false);
    if (n > 0 && m > 0 && static_cast<long long>(n) * static_cast<long long>(m) <= limits.maxCompared) {
        std::vector<std::uint64_t> ha(n), hb(m);
        for (size_t i = 0; i < n; ++i) ha[i] = HashOf(a[start + i]);
        for (size_t j = 0; j < m; ++j) hb[j] = HashOf(b[start + j]);
        // lengths[i][j]: the longest common run of a[i..] and b[j..], by hash.
        const size_t stride = m + 1;
        // The extra row and column of zeros stand for empty tails, so i + 1 and j + 1 need no
        // bounds check. Filling runs backwards because each cell reads those after it.
        std::vector<std::uint32_t> lengths((n + 1) * stride, 0);
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                lengths[i * stride + j] = ha[i] == hb[j] ? lengths[(i + 1) * stride + j + 1] + 1
                                                         : std::max(lengths[(i + 1) * stride + j], lengths[i * stride + j + 1]);
        // Both indices only move forward, so kept pairs have the same order in both lists. Two
        // commands that swapped places can't both be kept, and the place of the other is
        // repainted.
        for (size_t i = 0, j = 0; i < n && j < m;) {
            if (ha[i] == hb[j] && lengths[i * stride + j] == lengths[(i + 1) * stride + j + 1] + 1) {
                // A hash collision leaves both unmatched: more damage, never a stale pixel.
                if (a[start + i] == b[start + j]) keptA[i] = keptB[j] = true;
                ++i, ++j;
            } else if (lengths[(i + 1) * stride + j] >= lengths[i * stride + j + 1]) {
                ++i;
            } else {
                ++j;
            }
        }
    }

    // A command that moved is unpaired in both lists, so its old place and its new one are both
    // painted again.
    std::vector<PixelRect> changed;
    for (size_t i = 0; i < n; ++i)
        if (!keptA[i]) changed.push_back(PaintedBounds(a[start + i]));
    for (size_t j = 0; j < m; ++j)
        if (!keptB[j]) changed.push_back(PaintedBounds(b[start + j]));
    return CoverParts(changed, width, height, limits);
}

std::vector<PixelRect> CoverParts(const std::vector<PixelRect>& places, int width, int height,
                                  const DamageLimits& limits) {
    const PixelRect whole{0, 0, std::max(0, width), std::max(0, height)};
    Region region(limits.maxRects);
    for (const auto& place : places) region.Add(Clip(place, whole.width, whole.height));
    long long area = 0;
    for (const auto& r : region.rects) area += r.Area();
    // Comes before the share test, which an empty screen would pass with 0 >= 0.
    if (region.rects.empty()) return {};
    if (static_cast<double>(area) >= limits.wholeScreenShare * static_cast<double>(whole.Area())) return {whole};
    return region.rects;
}

bool FillsWhole(const DrawRect& d, const PixelRect& part) {
    if (!std::isfinite(d.rect.x + d.rect.y + d.rect.width + d.rect.height + d.radius)) return false;
    const long x0 = std::lround(d.rect.x), x1 = std::lround(d.rect.x + d.rect.width);
    const long y0 = std::lround(d.rect.y), y1 = std::lround(d.rect.y + d.rect.height);
    const long r = std::max(0L, std::lround(d.radius)) + 1;
    auto inside = [&](long ax0, long ay0, long ax1, long ay1) {
        return part.x >= ax0 && part.y >= ay0 && part.x + part.width <= ax1 && part.y + part.height <= ay1;
    };
    // The part must fit between the left and right corners at full height, or between the upper
    // and lower ones at full width. A 100 by 100 square with radius 10 has r = 11, so a part from
    // x 11 to 89 passes at any height inside it.
    return inside(x0 + r, y0, x1 - r, y1) || inside(x0, y0 + r, x1, y1 - r);
}

std::optional<size_t> LastCovering(const DrawList& list, const PixelRect& part) {
    for (size_t i = list.commands.size(); i-- > 0;) {
        const auto* rect = std::get_if<DrawRect>(&list.commands[i]);
        // An alpha under 1 blends with what is below, however little.
        if (rect && rect->color.a >= 1 && FillsWhole(*rect, part)) return i;
    }
    return std::nullopt;
}

}  // namespace engine
