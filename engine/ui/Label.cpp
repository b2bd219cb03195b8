/*
 * Gives a label its two outputs: plain text for screen readers and a text command for the draw
 * list. AccessText also decides whether DescribeAccess adds a node, and ParseAlignment turns the
 * alignment words into the values AppendDrawing needs.
 */
#include "engine/ui/Label.h"

#include <algorithm>

namespace engine {

// In a rich label "<b>New</b>\ngame " becomes "New game". Other tags, and a '<' that is never
// closed, stay as text. Decorative or blank labels give an empty string.
std::string Label::AccessText() const {
    if (decorative) return {};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Markup is for the eye; line breaks read as spaces.
        if (IsRich() && text[i] == '<') {
            const size_t close = text.find('>', i);
            const std::string_view tag = close == std::string::npos ? std::string_view() : std::string_view(text).substr(i, close - i + 1);
            if (tag == "<b>" || tag == "</b>" || tag == "<i>" || tag == "</i>") {
                // The loop's own increment then steps past the '>'.
                i = close;
                continue;
            }
        }
        out += text[i] == '\n' ? ' ' : text[i];
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

void Label::DescribeAccess(AccessContext& context) const {
    // A node without words would only be an empty stop for a screen reader.
    if (AccessText().empty()) return;
    AccessNode node;
    node.role = AccessRole::Text;
    node.name = context.Name();
    node.rect = context.onScreen;
    context.Add(std::move(node));
}

// Both outputs are set even on failure: "left foo" returns false with Left and Middle. Empty text
// is valid and means centred both ways, and a later word overrides an earlier one for the same
// direction.
bool ParseAlignment(std::string_view text, HAlign& h, VAlign& v) {
    h = HAlign::Center;
    v = VAlign::Middle;
    // Read for every label on every frame: words split in place.
    constexpr std::string_view space = " \t\n\v\f\r";
    for (size_t start = text.find_first_not_of(space); start != std::string_view::npos;
         start = text.find_first_not_of(space, start)) {
        // The last word has no space after it, so npos is cut down to the text's length.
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
    // fontSize was raised to readableSize first, which keeps the clamp's bounds in order. Size 48
    // at scale 0.25 with a readable size of 14 gives 14 for both sizes.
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
