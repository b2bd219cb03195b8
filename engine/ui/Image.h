#pragma once
// A filled rounded rectangle over its object's rectangle. Disabling it hides the picture only.
#include "engine/core/TypeRegistry.h"

namespace engine {

class Image : public Component {
public:
    Color color;
    float cornerRadius = 0;
    // Whether touches stop here (a dimmed backdrop swallows them).
    bool raycastTarget = true;

    void AppendDrawing(DrawContext& context) const override {
        Color col = color;
        col.a *= context.alpha;
        if (col.a > 0) context.list.commands.push_back(DrawRect{context.onScreen, col, cornerRadius * context.pixelScale});
    }
    bool CatchesTouches() const override { return raycastTarget; }

    static void Describe(TypeBuilder<Image>& t) {
        t.Field("color", &Image::color).Field("cornerRadius", &Image::cornerRadius).Field("raycastTarget", &Image::raycastTarget);
    }
};

}  // namespace engine
