#pragma once
// An on/off control. Changing its state runs the value-changed bindings with the new state; the
// optional checkmark object is shown while it is on.
#include "engine/core/Binding.h"

namespace engine {

class Toggle : public Component {
public:
    bool isOn = false;
    bool interactable = true;
    GameObject* checkmark = nullptr;
    BoolEvent onValueChanged;

    bool IsOn() const { return isOn; }
    // Sets the state and, if it changed, tells the bindings.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    // A player's press: flips the state if the toggle can be used now.
    bool Press();

    bool TakesTaps() const override { return true; }
    void Tap() override { Press(); }
    void DescribeAccess(AccessContext& context) const override;

    void Awake() override;

    static void Describe(TypeBuilder<Toggle>& t) {
        t.Field("isOn", &Toggle::isOn)
            .Field("interactable", &Toggle::interactable)
            .Field("checkmark", &Toggle::checkmark)
            .Field("onValueChanged", &Toggle::onValueChanged);
    }
};

}  // namespace engine
