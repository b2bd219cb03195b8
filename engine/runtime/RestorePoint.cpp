// Engine::SetRestorePoint and RestoreToPoint: the live scene kept and set back in place.
#include "engine/runtime/RestorePoint.h"

#include <algorithm>
#include <typeinfo>

namespace engine {

void Engine::RetirePoint() {
    if (!point) return;
    std::erase_if(pointStorage, [&](const auto& kept) { return kept->scene == point->scene; });
    pointStorage.push_back(std::move(point));
    if (pointStorage.size() > 2) pointStorage.erase(pointStorage.begin());
}

bool Engine::SetRestorePoint(std::string& why) {
    RetirePoint();
    if (inFrame) why = "inside a frame";
    else if (routines.Count() > 0) why = std::to_string(routines.Count()) + " routine(s) running";
    else if (pendingLoad) why = "a scene load is waiting";
    if (!why.empty()) return false;

    // A storage used on this scene before is filled again: its copies and lists take the new
    // values where they are, without allocating.
    std::unique_ptr<RestorePoint> kept;
    auto used = std::find_if(pointStorage.begin(), pointStorage.end(),
                             [&](const auto& storage) { return storage->scene == sceneName; });
    if (used != pointStorage.end()) {
        kept = std::move(*used);
        pointStorage.erase(used);
    } else {
        kept = std::make_unique<RestorePoint>();
    }
    kept->scene = sceneName;
    kept->id = ++pointsSet;
    kept->broken = false;
    kept->sceneRoots.clear();
    kept->persistentRoots.clear();
    for (auto& r : sceneRoots) kept->sceneRoots.push_back(r.get());
    for (auto& r : persistentRoots) kept->persistentRoots.push_back(r.get());
    std::vector<GameObject*> stack;
    for (auto* list : {&kept->sceneRoots, &kept->persistentRoots}) stack.insert(stack.end(), list->begin(), list->end());
    size_t objects = 0, components = 0;
    while (!stack.empty()) {
        GameObject& o = *stack.back();
        stack.pop_back();
        if (objects == kept->objects.size()) kept->objects.emplace_back();
        RestorePoint::ObjectState& state = kept->objects[objects++];
        state.object = &o;
        state.parent = o.parent;
        state.values.Take(o);
        state.children.clear();
        state.components.clear();
        for (auto& child : o.children) {
            state.children.push_back(child.get());
            stack.push_back(child.get());
        }
        for (auto& c : o.components) {
            const Component& component = *c;
            const TypeInfo* type = registry.Find(component.TypeName());
            if (!type || !type->assign || !type->clone || type->cppType != typeid(component)) {
                why = "component " + (c->TypeName().empty() ? std::string("of a type not registered") : c->TypeName()) +
                      " on '" + o.Path() + "' can't be copied";
                return false;
            }
            state.components.push_back(c.get());
            // A copy made by the type's copy constructor, lifecycle flags and owner kept as they are.
            if (components == kept->components.size()) kept->components.push_back({nullptr, nullptr, nullptr});
            RestorePoint::ComponentState& copy = kept->components[components++];
            if (copy.type == type && copy.values) type->assign(*copy.values, component);
            else copy.values = type->clone(component);
            copy.live = c.get();
            copy.type = type;
        }
        o.restorePoint = kept->id;
    }
    kept->objects.resize(objects);
    kept->components.resize(components);
    // Assigned into the storage kept: its lists take the new values where they are.
    kept->state = static_cast<const EngineSceneState&>(*this);
    point = std::move(kept);
    return true;
}

void Engine::DropRestorePoint() {
    RetirePoint();
}

// Whether the objects of the point are all there, in their places, with their components, once the
// objects made since are left out.
bool Engine::PointStillFits() const {
    if (!point || point->broken) return false;
    auto same = [&](const std::vector<std::unique_ptr<GameObject>>& now, const std::vector<GameObject*>& then) {
        size_t i = 0;
        for (auto& o : now) {
            if (!IsPointMember(*o)) continue;
            if (i >= then.size() || then[i] != o.get()) return false;
            ++i;
        }
        return i == then.size();
    };
    if (!same(sceneRoots, point->sceneRoots) || !same(persistentRoots, point->persistentRoots)) return false;
    for (const auto& s : point->objects) {
        const GameObject& o = *s.object;
        if (o.parent != s.parent || o.destroyed || !same(o.children, s.children) || o.components.size() != s.components.size())
            return false;
        for (size_t i = 0; i < s.components.size(); ++i)
            if (o.components[i].get() != s.components[i]) return false;
    }
    return true;
}

bool Engine::RestoreToPoint() {
    if (!point) return false;
    if (inFrame || !PointStillFits()) {
        RetirePoint();
        return false;
    }
    // Routines first: their frames may hold objects that act when they end (a batch of saves).
    routines.StopEverything();
    auto madeSince = [&] {
        std::vector<GameObject*> made;
        for (auto* list : {&sceneRoots, &persistentRoots})
            for (auto& r : *list)
                if (!IsPointMember(*r)) made.push_back(r.get());
        for (const auto& s : point->objects)
            for (auto& child : s.object->children)
                if (!IsPointMember(*child)) made.push_back(child.get());
        return made;
    };
    for (int round = 0; round < 4; ++round) {
        const auto made = madeSince();
        if (made.empty()) break;
        // Each is the top of a tree of its own; their OnDestroy calls may make or destroy others.
        for (auto* o : made) DestroyNow(*o);
        routines.StopEverything();
    }
    if (!madeSince().empty() || !PointStillFits()) {
        RetirePoint();
        return false;
    }
    for (const auto& s : point->objects) s.values.PutBack(*s.object);
    for (const auto& c : point->components) c.type->assign(*c.live, *c.values);
    const bool neverSleeps = screenNeverSleeps;
    static_cast<EngineSceneState&>(*this) = point->state;
    if (screenNeverSleeps != neverSleeps) backend.SetScreenNeverSleeps(screenNeverSleeps);
    pendingLoad.reset();
    routines.SetClock(time, frame);
    startsMayBePending = true;
    TreeChanged();
    return true;
}

}  // namespace engine
