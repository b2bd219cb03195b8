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

    static void Describe(TypeBuilder<Image>& t) {
        t.Field("color", &Image::color).Field("cornerRadius", &Image::cornerRadius).Field("raycastTarget", &Image::raycastTarget);
    }
};

}  // namespace engine
