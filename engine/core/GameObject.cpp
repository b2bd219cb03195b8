/*
 * Places rectangles and keeps the object tree, its active flags and its components in step with
 * the host. Structural changes call TreeChanged, while activation calls go to the host just for
 * live objects whose ancestors are active.
 */
#include "engine/core/GameObject.h"

#include <cassert>

#include "engine/core/Component.h"
#include "engine/core/ObjectHost.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

Rect RectTransform::Resolve(const Rect& p) const {
    const float minX = p.x + p.width * anchorMin.x, maxX = p.x + p.width * anchorMax.x;
    const float minY = p.y + p.height * anchorMin.y, maxY = p.y + p.height * anchorMax.y;
    // With equal anchors sizeDelta is the size itself; with spread anchors it is added to their
    // span. A 200 wide parent, anchors 0 to 1 and sizeDelta -20 give 180, at x 10 for a centred
    // pivot.
    const float w = (maxX - minX) + sizeDelta.x, h = (maxY - minY) + sizeDelta.y;
    // The anchors' reference point is where the pivot would sit inside the anchor box.
    const float refX = minX + (maxX - minX) * pivot.x, refY = minY + (maxY - minY) * pivot.y;
    const float px = refX + anchoredPosition.x, py = refY + anchoredPosition.y;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

GameObject::GameObject(std::string name) : Name(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const {
    for (auto* o = this; o; o = o->parent)
        if (!o->activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool value) {
    if (value == activeSelf) return;
    const bool parentActive = !parent || parent->ActiveInHierarchy();
    // Set before the host is called, so ActiveInHierarchy already answers with the new state.
    activeSelf = value;
    if (host) host->TreeChanged();
    if (live && host && parentActive && !destroyed) {
        if (value) host->ActivateTree(*this);
        else host->DeactivateTree(*this);
    }
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (auto& c : children)
        if (c->Name == name) return c.get();
    return nullptr;
}

// An empty path gives this object. The starting object's own name is not part of the path, unlike
// in Path(), which begins with the root's name.
GameObject* GameObject::FindPath(std::string_view path) {
    GameObject* at = this;
    while (at && !path.empty()) {
        auto slash = path.find('/');
        at = at->FindChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}

std::string GameObject::Path() const {
    return parent ? parent->Path() + "/" + Name : Name;
}

GameObject& GameObject::AddChild(std::unique_ptr<GameObject> child) {
    child->parent = this;
    child->host = host;
    if (host) host->TreeChanged();
    children.push_back(std::move(child));
    return *children.back();
}

std::unique_ptr<GameObject> GameObject::DetachChild(GameObject* child) {
    for (auto it = children.begin(); it != children.end(); ++it)
        if (it->get() == child) {
            if (host) host->TreeChanged();
            // Ownership moves out before the erase, which would otherwise destroy the child.
            auto out = std::move(*it);
            children.erase(it);
            out->parent = nullptr;
            return out;
        }
    return nullptr;
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
    component->owner = this;
    // Components made in code get their scene-data name too, for the driver and for copies.
    if (component->typeName.empty() && host) component->typeName = host->Registry().NameOf(*component);
    components.push_back(std::move(component));
    if (host) host->TreeChanged();
    // Taken before the lifecycle calls: the component lives on the heap, so this reference holds
    // even if waking it adds more components and the vector grows.
    Component& c = *components.back();
    if (live && host && ActiveInHierarchy()) {
        host->AwakeComponent(c);
        host->EnableComponent(c);
    }
    return c;
}

}  // namespace engine
