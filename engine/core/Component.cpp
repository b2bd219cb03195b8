#include "engine/core/Component.h"

#include "engine/runtime/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Engine& Component::engine() const {
    return *owner->GetEngine();
}

void Component::SetEnabled(bool value) {
    if (value == enabled) return;
    enabled = value;
    if (!owner || !owner->IsLive() || !owner->ActiveInHierarchy() || destroyed) return;
    if (value) engine().EnableComponent(*this);
    else engine().DisableComponent(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled && !destroyed && owner && owner->ActiveInHierarchy();
}

void Component::StartCoroutine(Routine routine) {
    if (destroyed || !owner || !owner->GetEngine()) return;
    engine().Routines().Start(*this, std::move(routine));
}

void Component::StopAllCoroutines() {
    if (owner && owner->GetEngine()) engine().Routines().StopAll(*this);
}

}  // namespace engine
