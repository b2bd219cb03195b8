#include "engine/ui/Label.h"

#include <algorithm>

namespace engine {

bool ParseAlignment(std::string_view text, HAlign& h, VAlign& v) {
    h = HAlign::Center;
    v = VAlign::Middle;
    // Read for every label on every frame: words split in place.
    constexpr std::string_view space = " \t\n\v\f\r";
    for (size_t start = text.find_first_not_of(space); start != std::string_view::npos;
         start = text.find_first_not_of(space, start)) {
        const size_t end = std::min(text.find_first_of(space, start), text.size());
        const std::string_view w = text.substr(start, end - start);
        start = end;
        if (w == "left") h = HAlign::Left;
        else if (w == "center") h = HAlign::Center;
        else if (w == "right") h = HAlign::Right;
        else if (w == "top") v = VAlign::Top;
        else if (w == "middle") v = VAlign::Middle;
        else if (w == "bottom") v = VAlign::Bottom;
        else return false;
    }
    return true;
}

void Label::AppendDrawing(DrawContext& context) const {
    DrawText t;
    t.rect = context.onScreen;
    t.text = text;
    t.fontSize = std::max(fontSize * context.pixelScale, context.readableSize);
    t.minFontSize = std::clamp(minFontSize * context.pixelScale, context.readableSize, t.fontSize);
    t.color = color;
    t.color.a *= context.alpha;
    ParseAlignment(alignment, t.hAlign, t.vAlign);
    t.bold = bold;
    t.italic = italic;
    t.rich = IsRich();
    t.bestFit = bestFit;
    t.wrap = wrap;
    t.smooth = smooth;
    t.language = language.empty() ? std::string(context.language) : language;
    if (!t.text.empty() && t.color.a > 0) context.list.commands.push_back(std::move(t));
}

}  // namespace engine
