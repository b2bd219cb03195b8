#pragma once
// What one frame shows, in screen pixels with y down, back to front. The engine builds it from the
// scene; a backend only has to draw rounded rectangles and text boxes.
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct DrawRect {
    Rect rect;  // x, y of the top-left corner
    Color color;
    float radius = 0;
    friend bool operator==(const DrawRect&, const DrawRect&) = default;
};

struct DrawText {
    Rect rect;
    std::string text;
    float fontSize = 40;  // pixels
    float minFontSize = 10;
    Color color;
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    bool bold = false, italic = false;
    bool rich = false;     // <b> and <i> markup
    bool bestFit = false;  // shrink to fit the rectangle
    bool wrap = false;
    bool smooth = true;    // bilinear filtering of the glyphs
    // The language the text is written in (a language file's code, "ja", "zh-Hans"); empty when
    // unknown. It chooses the face of letters whose shapes differ by language, and the line breaks.
    std::string language;
    friend bool operator==(const DrawText&, const DrawText&) = default;
};

using DrawCommand = std::variant<DrawRect, DrawText>;

struct DrawList {
    std::vector<DrawCommand> commands;
    Color clear{0.98f, 0.96f, 0.92f, 1};
    // Where the game's whole canvas lands on the screen, in screen pixels (origin top left, y down).
    Rect picture;
    // The same picture: every command and the clear colour equal.
    friend bool operator==(const DrawList&, const DrawList&) = default;
};

}  // namespace engine
