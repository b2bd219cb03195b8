/*
 * Keeps the checkmark object in step with isOn and reports changes. A tap reaches SetIsOn through
 * Press, and only SetIsOn runs the bindings.
 */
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
    // The state and checkmark are already updated, so a binding that reads the toggle sees the new
    // state. Without an engine the log passed is null.
    InvokeBindings(onValueChanged.bindings, value, gameObject().GetEngine() ? &engine().GetLog() : nullptr);
}

bool Toggle::Press() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    SetIsOn(!isOn);
    return true;
}

void Toggle::DescribeAccess(AccessContext& context) const {
    AccessNode node;
    node.role = AccessRole::CheckBox;
    node.name = context.Name();
    node.rect = context.onScreen;
    node.checked = isOn;
    node.disabled = !interactable;
    context.Add(std::move(node));
    context.coversChildren = true;
}

}  // namespace engine
