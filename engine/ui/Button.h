#pragma once
// A control that runs its bindings when clicked (touch down and up on it, or the driver's click).
#include "engine/core/Binding.h"

namespace engine {

class Button : public Component {
public:
    bool interactable = true;
    ClickEvent onClick;

    // Runs the bindings if the button can be used now; false otherwise.
    bool Click();

    bool TakesTaps() const override { return true; }
    void Tap() override { Click(); }

    static void Describe(TypeBuilder<Button>& t) {
        t.Field("interactable", &Button::interactable).Field("onClick", &Button::onClick);
    }
};

}  // namespace engine
