/*
 * Passes enabling and coroutine requests on to the owner's host, once the component's state allows
 * it.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/ObjectHost.h"
#include "engine/core/Routine.h"

namespace engine {

void Component::SetEnabled(bool value) {
    if (value == enabled) return;
    enabled = value;
    // The new flag is already stored, so IsActiveAndEnabled sees it even when the host isn't told.
    if (!owner || !owner->IsLive() || !owner->ActiveInHierarchy() || destroyed) return;
    if (value) owner->Host()->EnableComponent(*this);
    else owner->Host()->DisableComponent(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled && !destroyed && owner && owner->ActiveInHierarchy();
}

void Component::StartCoroutine(Routine routine) {
    // Without a host the routine is dropped before its first step.
    if (destroyed || !owner || !owner->Host()) return;
    owner->Host()->Routines().Start(*this, std::move(routine));
}

void Component::StopAllCoroutines() {
    if (owner && owner->Host()) owner->Host()->Routines().StopAll(*this);
}

}  // namespace engine
