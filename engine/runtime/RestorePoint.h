#pragma once
// What Engine::SetRestorePoint keeps (engine-internal: Engine.cpp and RestorePoint.cpp).
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"

namespace engine {

struct Engine::RestorePoint {
    // An object's own values, taken and put back together: a field added here is kept both ways.
    struct ObjectValues {
        std::string name;
        RectTransform rect;
        std::optional<RectTransform> landscapeRect;
        VisualState visual;
        engine::Rect worldRect;
        bool activeSelf = true;

        void Take(const GameObject& o) {
            name = o.Name;
            rect = o.Rect;
            landscapeRect = o.LandscapeRect;
            visual = o.Visual;
            worldRect = o.worldRect;
            activeSelf = o.activeSelf;
        }
        void PutBack(GameObject& o) const {
            o.Name = name;
            o.Rect = rect;
            o.LandscapeRect = landscapeRect;
            o.Visual = visual;
            o.worldRect = worldRect;
            o.activeSelf = activeSelf;
        }
    };
    struct ObjectState {
        GameObject* object;
        GameObject* parent;
        ObjectValues values;
        std::vector<GameObject*> children;
        std::vector<Component*> components;
    };
    struct ComponentState {
        Component* live;
        const TypeInfo* type;
        // A copy of the live component as it was: its values, its owner and its lifecycle flags.
        std::unique_ptr<Component> values;
    };
    std::vector<ObjectState> objects;
    std::vector<ComponentState> components;
    // What the objects of the point carry in GameObject::restorePoint.
    std::uint64_t id = 0;
    // The scene it was set on: a later point on the same scene fills this storage again.
    std::string scene;
    std::vector<GameObject*> sceneRoots;
    std::vector<GameObject*> persistentRoots;

    EngineSceneState state;

    // An object of the point was destroyed, or the scene unloaded: the point can't be set back.
    bool broken = false;
};

inline bool Engine::IsPointMember(const GameObject& o) const {
    return point && o.restorePoint == point->id;
}

}  // namespace engine
