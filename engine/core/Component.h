#pragma once
// The base of every scene component. The engine calls, in this order for a scene:
//   Awake()      once, when the component's object is first active in a live scene;
//   OnEnable()   after Awake and whenever the component or its object is switched back on;
//   Start()      once, before the component's first Update (after every Awake of the scene);
//   Update()     every frame while the object is active in the hierarchy and the component enabled;
//   OnDisable()  when switched off; OnDestroy() once, when the component goes with its object.
// Routines started with StartCoroutine run on the engine's main thread and are stopped for good by
// StopAllCoroutines, by destruction and by the object leaving the hierarchy's active part.
#include <string>
#include <string_view>

#include "engine/core/Routine.h"
#include "engine/core/ScreenElement.h"

namespace engine {

class Engine;
class GameObject;

class Component : public ScreenElement {
public:

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    GameObject& gameObject() const { return *owner; }
    // Defined with Engine (engine/runtime/Engine.h).
    inline Engine& engine() const;
    // The registered type name, as scene data writes it.
    const std::string& TypeName() const { return typeName; }

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled and on an object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Runs the routine's first step at once, inside this call.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

private:
    void ResetForCopy() {
        owner = nullptr;
        awoken = started = destroyed = enableCalled = false;
    }
    friend class GameObject;
    friend class Engine;
    friend class SceneBuilder;
    friend class TypeRegistry;

    GameObject* owner = nullptr;
    std::string typeName;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool destroyed = false;
    bool enableCalled = false;  // OnEnable ran and OnDisable hasn't since
};

}  // namespace engine
