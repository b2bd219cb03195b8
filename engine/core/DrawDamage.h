#pragma once
// Which parts of the screen differ between two frames' draw lists, for a backend that keeps its
// pixels from one frame to the next and need only paint those parts again. A sliding tile
// changes a few cells of the board; the rest of the screen stays as it was.
//
// The commands both lists share in the same order (a longest common subsequence) paint the same
// pixels in both frames; only where a command of one list has no partner in the other can a
// pixel change, so the damage is the bounds of those commands, merged into a few rectangles.
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/core/DrawList.h"

namespace engine {

// Whole screen pixels, y down, as draw lists are.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    long long Area() const { return static_cast<long long>(width) * height; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Intersects(const PixelRect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct DamageLimits {
    int maxRects = 8;
    // Past this share of the screen one whole repaint is cheaper than clipping to each part.
    double wholeScreenShare = 0.6;
    // Longest runs of differing commands compared one by one (their product); beyond it every
    // command of both runs counts as changed.
    long long maxCompared = 1 << 18;
};

// Every pixel a command can touch: rectangles may spread a pixel beyond their edges when snapped
// or smoothed, text a slanted glyph's overhang beyond its box. Empty for a command that draws
// nothing (non-finite).
PixelRect PaintedBounds(const DrawCommand& command);

// Empty when both lists draw the same picture; the whole screen when the clear colour differs or
// the damage is most of the screen; otherwise at most `maxRects` disjoint-or-overlapping
// rectangles inside the screen that cover every changed pixel.
// The same for any places on the screen: clipped to it, merged into at most `maxRects`, or the
// whole screen when they cover most of it.
std::vector<PixelRect> CoverParts(const std::vector<PixelRect>& places, int screenWidth, int screenHeight,
                                  const DamageLimits& limits = {});

std::vector<PixelRect> Damage(const DrawList& before, const DrawList& after, int screenWidth, int screenHeight,
                              const DamageLimits& limits = {});

// Whether the rectangle's shape (snapped to whole pixels as backends snap it, its rounded corners
// left out) holds every pixel of `part`, whatever its colour.
bool FillsWhole(const DrawRect& rect, const PixelRect& part);

// Where painting one part of the screen may start: the last opaque rectangle that covers the whole
// part (snapped to whole pixels as backends snap it, its rounded corners left out), since nothing
// drawn before it shows there. Absent when none does: the part starts from the clear colour.
std::optional<size_t> LastCovering(const DrawList& list, const PixelRect& part);

}  // namespace engine
