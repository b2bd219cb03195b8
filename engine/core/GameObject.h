#pragma once
// A named node of a scene: it owns its components and its children, carries a rectangle in
// reference units and an active flag. Objects are made by the scene loader or by Engine::Instantiate
// and destroyed through Engine::Destroy, which defers the deletion to a safe point of the frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Component;
class Engine;
class ObjectHost;

// Unity-style placement: anchors are fractions of the parent's rectangle, the pivot a fraction
// of this one; position is the pivot's offset from the anchors' reference point, y up.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // This rectangle inside the given parent rectangle.
    Rect Resolve(const Rect& parent) const;
};

// What an animator does to its object and everything under it, on top of the layout.
struct VisualState {
    float scale = 1;
    float alpha = 1;
    Vec2 offset{0, 0};
};

class GameObject {
public:
    explicit GameObject(std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string Name;
    RectTransform Rect;
    // Where the object goes on a screen wider than tall; without one it keeps Rect there too.
    std::optional<RectTransform> LandscapeRect;
    // The placement the layout uses on a screen of that orientation.
    const RectTransform& Placement(bool landscape) const { return landscape && LandscapeRect ? *LandscapeRect : Rect; }
    VisualState Visual;

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    // Shows or hides the object; components of an object shown for the first time are created then.
    void SetActive(bool value);

    GameObject* Parent() const { return parent; }
    size_t ChildCount() const { return children.size(); }
    GameObject* Child(size_t index) const { return index < children.size() ? children[index].get() : nullptr; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return children; }
    // A direct child by name, or nullptr.
    GameObject* FindChild(std::string_view name) const;
    // A descendant by a path of names joined with '/', or nullptr.
    GameObject* FindPath(std::string_view path);
    // Names from the root down, joined with '/'.
    std::string Path() const;

    GameObject& AddChild(std::unique_ptr<GameObject> child);
    std::unique_ptr<GameObject> DetachChild(GameObject* child);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // The first component of type T on this object or, depth first, on its descendants.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    // Attaches a component; on a live object active in the hierarchy it is created at once.
    Component& AddComponent(std::unique_ptr<Component> component);
    template <class T>
    T& AddComponent() {
        return static_cast<T&>(AddComponent(std::make_unique<T>()));
    }

    // Defined with Engine (engine/runtime/Engine.h): null until the object joins one.
    inline Engine* GetEngine() const;
    ObjectHost* Host() const { return host; }
    bool IsDestroyed() const { return destroyed; }
    bool IsLive() const { return live; }

private:
    friend class Engine;
    friend class SceneBuilder;

    void PropagateActivation(bool nowActive);

    bool activeSelf = true;
    bool destroyed = false;
    bool live = false;  // belongs to a running scene: lifecycle calls apply
    std::uint64_t restorePoint = 0;  // the engine's restore point that holds this object, if any
    engine::Rect worldRect;  // reference units, y up, as of the last layout pass
    GameObject* parent = nullptr;
    ObjectHost* host = nullptr;
    std::vector<std::unique_ptr<Component>> components;
    std::vector<std::unique_ptr<GameObject>> children;
};

}  // namespace engine
