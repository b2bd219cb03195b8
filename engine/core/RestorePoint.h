#pragma once
// What Engine::SetRestorePoint keeps (engine-internal: Engine.cpp and RestorePoint.cpp).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

struct Engine::RestorePoint {
    struct ObjectState {
        GameObject* object;
        GameObject* parent;
        std::string name;
        RectTransform rect;
        VisualState visual;
        engine::Rect worldRect;
        bool activeSelf;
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

    double time = 0;
    double deltaTime = 0;
    std::uint64_t frame = 0;
    Random random;
    Input input;
    std::vector<Key> queuedKeys;
    std::vector<Touch> queuedTouches;
    bool quitRequested = false;
    bool screenNeverSleeps = false;
    DrawList drawList;
    std::deque<SoundEvent> soundEvents;
    int nextChannel = 1;
    std::vector<PressState> presses;
    std::vector<PendingDestroy> destroyQueue;

    // An object of the point was destroyed, or the scene unloaded: the point can't be set back.
    bool broken = false;
};

inline bool Engine::IsPointMember(const GameObject& o) const {
    return point && o.restorePoint == point->id;
}

}  // namespace engine
