#pragma once
// What objects and components ask of the engine that runs them: its lifecycle calls, its routines
// and the scene-data names of types. The object model sits below the engine and reaches it only
// through this.
namespace engine {

class Component;
class GameObject;
class RoutineScheduler;
class TypeRegistry;

class ObjectHost {
public:
    // The live tree changed: what was found in it may no longer be the answer.
    virtual void TreeChanged() = 0;
    virtual void ActivateTree(GameObject& object) = 0;
    virtual void DeactivateTree(GameObject& object) = 0;
    virtual void AwakeComponent(Component& c) = 0;
    virtual void EnableComponent(Component& c) = 0;
    virtual void DisableComponent(Component& c) = 0;
    virtual RoutineScheduler& Routines() = 0;
    virtual const TypeRegistry& Registry() const = 0;

protected:
    ~ObjectHost() = default;
};

}  // namespace engine
