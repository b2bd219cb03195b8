#pragma once
// A control that runs its bindings when clicked (touch down and up on it, or the driver's click).
#include "engine/core/Binding.h"

namespace engine {

class Button : public Component {
public:
    bool interactable = true;
    // Escape presses it (a panel's close or cancel button).
    bool cancel = false;
    ClickEvent onClick;

    // Runs the bindings if the button can be used now; false otherwise.
    bool Click();

    bool TakesTaps() const override { return true; }
    void Tap() override { Click(); }
    bool CancelsPanel() const override { return cancel; }
    void DescribeAccess(AccessContext& context) const override;

    static void Describe(TypeBuilder<Button>& t) {
        t.Field("interactable", &Button::interactable).Field("cancel", &Button::cancel).Field("onClick", &Button::onClick);
    }
};

}  // namespace engine
