#pragma once
// A text over its object's rectangle. The rich kind renders <b> and <i> markup.
#include "engine/core/DrawList.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Label : public Component {
public:
    std::string text;
    Color color{0.2f, 0.2f, 0.2f, 1};
    float fontSize = 48;
    float minFontSize = 12;
    bool bold = false;
    bool italic = false;
    // Shrinks the text until it fits the rectangle.
    bool bestFit = true;
    bool wrap = false;
    // "left", "center" or "right", then optionally "top", "middle" or "bottom": "left top".
    std::string alignment = "center";
    bool raycastTarget = false;
    bool smooth = true;
    // The language of the text when it is not the one the game's texts are in now (a language's
    // own name in a chooser); empty otherwise.
    std::string language;
    // An icon drawn as a character (an arrow, a cross): a screen reader is told nothing of it.
    bool decorative = false;

    virtual bool IsRich() const { return false; }
    void SetText(std::string value) { text = std::move(value); }

    void AppendDrawing(DrawContext& context) const override;
    bool CatchesTouches() const override { return raycastTarget; }
    // Read as a text of its own, or as part of the name of the control it is on.
    void DescribeAccess(AccessContext& context) const override;
    std::string AccessText() const override;

    static void Describe(TypeBuilder<Label>& t) {
        t.Field("text", &Label::text)
            .Field("color", &Label::color)
            .Field("fontSize", &Label::fontSize)
            .Field("minFontSize", &Label::minFontSize)
            .Field("bold", &Label::bold)
            .Field("italic", &Label::italic)
            .Field("bestFit", &Label::bestFit)
            .Field("wrap", &Label::wrap)
            .Field("alignment", &Label::alignment)
            .Field("raycastTarget", &Label::raycastTarget)
            .Field("smooth", &Label::smooth)
            .Field("decorative", &Label::decorative);
    }
};

class RichLabel : public Label {
public:
    bool IsRich() const override { return true; }
    static void Describe(TypeBuilder<RichLabel>& t) { t.Inherit<Label>(); }
};

// Parses "left top" style alignment; false on unknown words.
bool ParseAlignment(std::string_view text, HAlign& h, VAlign& v);

}  // namespace engine
