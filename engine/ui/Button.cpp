/*
 * Runs a button's click bindings while it is interactable and active, and describes it to screen
 * readers as one node standing for its children.
 */
#include "engine/ui/Button.h"

#include "engine/runtime/Engine.h"

namespace engine {

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    InvokeBindings(onClick.bindings, std::monostate{}, &engine().GetLog());
    return true;
}

void Button::DescribeAccess(AccessContext& context) const {
    AccessNode node;
    node.role = AccessRole::Button;
    node.name = context.Name();
    node.rect = context.onScreen;
    node.disabled = !interactable;
    context.Add(std::move(node));
    context.coversChildren = true;
}

}  // namespace engine
