#include "engine/ui/Button.h"

#include "engine/runtime/Engine.h"

namespace engine {

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    InvokeBindings(onClick.bindings, std::monostate{}, &engine().GetLog());
    return true;
}

}  // namespace engine
