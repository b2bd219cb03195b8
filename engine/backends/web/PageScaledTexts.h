#pragma once
// Which size the page lays a text out at while it grows or shrinks. A text scaled by an animation
// (a tile popping, the score's pulse) has a new font size in every frame, and the browser makes a
// font of each new size and measures the text in it anew: a few milliseconds of a frame on a slow
// phone. Instead it is drawn from a text laid out before, scaled about its box's corner, as
// vector glyphs: the largest laid out of the same text in a box of the same proportions, or, for
// a text not seen yet (the score's new number), the same text laid out at the size of the latest
// text of its style when that is near. No new font size is made while it moves.
//
// A text asked for again, unchanged, in the frame after it was drawn scaled has come to rest: it
// is laid out at its own size from then on, as any still text is, and looks as it always did. The
// places drawn scaled are the owner's to paint again in the next frame.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/DrawList.h"

namespace engine {

class PageScaledTexts {
public:
    explicit PageScaledTexts(size_t maxKept = 512) : maxKept(maxKept) {}

    // What to lay out for `text`: the text itself (scale 1, `laidOut` the text), or another laid
    // out before, to be drawn `scale` times its size from the text's box's corner. `laidOut`
    // stays valid until the next call.
    struct Choice {
        const DrawText* laidOut = nullptr;
        float scale = 1;
    };
    Choice Find(const DrawText& text);
    // Before a frame's painting: what the last one drew scaled may have come to rest.
    void BeginFrame();
    void Clear();
    size_t Size() const { return largest.size() + latest.size(); }

private:
    void Laid(const DrawText& text);

    size_t maxKept;
    std::unordered_map<std::string, DrawText> largest;  // by the text and its box's proportions
    std::unordered_map<std::string, DrawText> latest;   // by the proportions of any text of a style
    // What was drawn scaled this frame and the last.
    std::unordered_set<std::string> scaled, scaledBefore;
    DrawText made;  // a new text laid out at its style's size
};

}  // namespace engine
