#include "engine/ui/Toggle.h"

#include "engine/runtime/Engine.h"

namespace engine {

void Toggle::Awake() {
    if (checkmark) checkmark->SetActive(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    if (checkmark) checkmark->SetActive(value);
}

void Toggle::SetIsOn(bool value) {
    if (value == isOn) return;
    SetIsOnWithoutNotify(value);
    InvokeBindings(onValueChanged.bindings, value, gameObject().GetEngine() ? &engine().GetLog() : nullptr);
}

bool Toggle::Press() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    SetIsOn(!isOn);
    return true;
}

}  // namespace engine
