#pragma once
// The running game: one scene at a time plus the objects that live across scene loads, and the
// services every component reaches through Component::engine().
//
// One frame, always in this order (RunFrame):
//   1. input: the backend's events and whatever the driver queued; touches reach the controls
//   2. Start of every component that hasn't started (after every Awake of its scene)
//   3. Update of every active, enabled component, in scene order
//   4. routines waiting for seconds or a frame whose time has come
//   5. objects whose destruction was asked for (at once or after a delay that ran out)
//   6. animators, then layout
//   7. drawing
//   8. routines waiting for the end of the frame
//   9. present
//  10. a scene load asked for during the frame
// The game clock advances once, at the start of the frame: every call of a frame sees one time.
// A frame waits for input (on a backend that sleeps while idle) only when the picture the scene
// makes then is the one last drawn: a change made after step 7 is drawn by the next frame.
#include <any>
#include <cstdint>
#include <type_traits>
#include <new>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Component.h"
#include "engine/core/DrawList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectHost.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/resources/SceneLibrary.h"
#include "engine/resources/Resources.h"

namespace engine {

struct SoundEvent {
    bool play;
    std::string clip;
};

struct EngineConfig {
    std::filesystem::path assetsDir;
    // The game's scenes by number, as the app hands them in; "NAME" is scenes/NAME.json.
    std::vector<std::string> buildList;
    std::uint64_t seed = 0x2048;
    // Scenes kept parsed and built, shared with engines made before or after this one (never two
    // at once); the engine keeps its own when this is empty.
    std::shared_ptr<SceneLibrary> sceneLibrary;
    // Every animation shows its end state at once (the player asked for reduced motion).
    bool reduceMotion = false;
    // The picture scene data is laid out in, in reference units: the whole of it is fitted to the
    // screen, centred. The game's own; without one (a size not positive) the engine logs it and
    // lays out in a single unit.
    Vec2 canvas;
};

// What a scene's run changes in the engine itself besides its objects: a restore point keeps and sets
// back this whole value, so a field added here is restored with the rest.
struct EngineSceneState {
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
    // A ring of the newest MaxSoundEvents from soundFirst: an entry keeps its clip's buffer for the
    // next event recorded there.
    std::vector<SoundEvent> soundEvents;
    size_t soundFirst = 0, soundCount = 0;
    int nextChannel = 1;

    struct PendingDestroy {
        GameObject* object;
        double at;
    };
    std::vector<PendingDestroy> destroyQueue;

    struct PressState {
        int fingerId;
        Component* control;
    };
    std::vector<PressState> presses;
    // Compared with the live controls before any use, never followed on its own.
    Component* focused = nullptr;
    bool focusShown = false;
    // The finger that began on an element taking the next touch (an open list) keeps going to it
    // until it lifts: a drag can scroll the list.
    std::optional<int> nextTouchFinger;
};

class Engine final : public ObjectHost, private EngineSceneState {
public:
    // A screen wider than tall lays the scene out on the game's canvas turned on its side, with each
    // object's landscape rectangle where it has one. Only a scene that gives landscape rectangles
    // turns; any other keeps the upright canvas, letterboxed.
    static bool IsLandscape(Vec2 screen) { return screen.x > screen.y; }
    Vec2 CanvasFor(Vec2 screen, bool turns) const {
        return turns && IsLandscape(screen) ? Vec2{config.canvas.y, config.canvas.x} : config.canvas;
    }
    // The picture in reference units: the game's canvas, turned on a screen wider than tall.
    Vec2 Canvas() const { return CanvasFor(backend.ScreenSize(), sceneTurns); }
    bool Landscape() const { return sceneTurns && IsLandscape(backend.ScreenSize()); }

    Engine(Backend& backend, PreferenceStore& prefs, const TypeRegistry& registry, EngineConfig config, Log& log);
    ~Engine();
    Engine(const Engine&) = delete;

    // Services.
    Log& GetLog() { return log; }
    PreferenceStore& Prefs() { return prefs; }
    const Input& GetInput() const { return input; }
    Random& GetRandom() { return random; }
    Resources& GetResources() { return resources; }
    const TypeRegistry& Registry() const override { return registry; }
    Backend& GetBackend() { return backend; }
    RoutineScheduler& Routines() override { return routines; }
    double Time() const { return time; }
    double DeltaTime() const { return deltaTime; }
    std::uint64_t FrameCount() const { return frame; }
    void SetScreenNeverSleeps(bool never);
    bool ScreenNeverSleeps() const { return screenNeverSleeps; }
    // Reduced motion: asked for by the app (a flag, the desktop's setting) or by the backend's
    // system; animators then put every clip at its end state. Rules and timings don't change.
    void SetReducedMotion(bool reduce) { config.reduceMotion = reduce; }
    bool ReducedMotion() const { return config.reduceMotion || backend.PrefersReducedMotion(); }
    void Quit() { quitRequested = true; }
    // Whether Quit can end the app on this platform; a game shows no quit control where it can't.
    bool CanQuit() const { return backend.CanQuit(); }
    bool QuitRequested() const { return quitRequested || backend.QuitRequested(); }
    // One object of a layer above the engine (the platform's services) that the app hands over
    // for components to reach through engine(). The engine only keeps the pointer; the app keeps
    // the object alive for the engine's whole life. Extension<T>() is null unless a T* was set.
    template <class T>
    void SetExtension(T* object) {
        extension = object;
    }
    template <class T>
    T* Extension() const {
        auto* held = std::any_cast<T*>(&extension);
        return held ? *held : nullptr;
    }

    // Scenes. LoadScene defers the load to the end of the current frame.
    void LoadScene(std::string_view name);
    void LoadScene(int buildIndex);
    // Loads at once, outside a frame (start-up, tests). A name ending in ".json" is a file path.
    // A file loaded before and unchanged since is not built again: its objects are copies of
    // those first built from it, references followed, exactly as a build would make them.
    bool LoadSceneNow(std::string_view nameOrPath);
    int ActiveSceneIndex() const { return sceneIndex; }
    const std::string& ActiveSceneName() const { return sceneName; }
    int SceneIndexByName(std::string_view name) const;
    bool SceneLoadPending() const { return pendingLoad.has_value(); }

    // A restore point: the scene and the objects living across loads as they are now (every
    // object's place, rectangle and active flag, every component's values with its lifecycle
    // state), with the clock, the frame count, the random generator, the input queued, the touches
    // held, the destructions waiting and the last draw list, to be set back in place later.
    // Setting it back makes no object and calls no Awake or Start: it is far quicker than loading
    // the scene again, for a caller that runs many scripts from one state (the driver's fuzzer).
    // Kept only between frames with no routine running and no scene load waiting; false
    // otherwise, with the reason. What lives outside the objects is not part of it: class-wide
    // fields, the preference store and the backend are the caller's to keep. A new point replaces
    // the last one.
    bool SetRestorePoint(std::string& why);
    // Sets the scene back to the point: every routine stopped, every object made since destroyed
    // (with its OnDisable and OnDestroy), then the values of the point given back. False when the
    // scene went past what a point undoes (another scene loaded, an object of the point destroyed
    // or moved to another parent, a component added to one): the point is dropped then, and the
    // caller loads the scene anew. Not inside a frame.
    bool RestoreToPoint();
    bool HasRestorePoint() const { return point != nullptr; }
    void DropRestorePoint();

    // Objects of the scene, then those living across loads.
    std::vector<GameObject*> Roots() const;
    GameObject* FindPath(std::string_view path) const;
    void DontDestroyOnLoad(GameObject& object);
    bool IsPersistent(const GameObject& object) const;
    // Copies an object tree (a template or a live object) into the scene as a new root, or under
    // `parent`. The copy's components are created at once; their references to objects and
    // components of the copied tree lead to the copy's own.
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Destroys an object with everything under it at the next safe point of the frame, or once
    // `delay` seconds of game clock have passed.
    void Destroy(GameObject& object, double delay = 0);

    // The first component of type T on an object active in the hierarchy, or nullptr. The game
    // asks for the same few types several times per merge: an answer holds until the live tree
    // changes (an object added, destroyed, moved or switched on or off, a component added).
    template <class T>
    T* FindObjectOfType() const {
        const auto key = FoundKey{&typeid(T), nullptr};
        if (void* known = nullptr; Remembered(key, known)) return static_cast<T*>(known);
        T* found = dynamic_cast<T*>(FindActive([](Component& c) { return IsA<T>(c); }));
        Remember(key, found);
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        VisitActive([&](Component& c) {
            if (IsA<T>(c)) out.push_back(dynamic_cast<T*>(&c));
        });
        return out;
    }
    // Whether a component is a T. dynamic_cast compares type names character by character on this
    // ABI, and the game asks several times per merge over a few hundred components: the answer for
    // each concrete type is remembered.
    template <class T>
    static bool IsA(const Component& c) {
        struct Known {
            const std::type_info* type;
            bool is;
        };
        thread_local std::vector<Known> known;
        const std::type_info* type = &typeid(c);
        for (const Known& k : known)
            if (k.type == type) return k.is;
        const bool is = dynamic_cast<const T*>(&c) != nullptr;
        known.push_back({type, is});
        return is;
    }
    Component* FindComponentByTypeName(std::string_view typeName) const;
    void VisitActive(const std::function<void(Component&)>& visit) const;
    // The first live component on an active object, in the order VisitActive meets them, that
    // `match` accepts; the walk stops there.
    Component* FindActive(const std::function<bool(Component&)>& match) const;
    // Called whenever the live tree changes: what was found in it may no longer be the answer.
    void TreeChanged() override { ++treeVersion; }

    // Frames. The clock advances by what the backend measured, but by no more than `longestStep`:
    // a driven touch that must last an exact time ends on a shorter last frame.
    void RunFrame(double longestStep = std::numeric_limits<double>::infinity());
    // Queued for the next frame's input, on top of the backend's.
    void QueueKey(Key key) { queuedKeys.push_back(key); }
    void QueueTouch(Touch touch) { queuedTouches.push_back(touch); }
    // Something changed between frames (an answer from another thread was handed over): the next
    // frame runs and draws it without waiting for input.
    void RequestFrame() { frameRequested = true; }
    // Runs at the start of every frame, before input, inside the frame's saves (the app hands
    // over the answers of its services there).
    void SetFrameStartHook(std::function<void()> hook) { frameStartHook = std::move(hook); }
    // Drops what was queued and not yet taken by a frame.
    void ClearQueuedInput() {
        queuedKeys.clear();
        queuedTouches.clear();
    }
    const DrawList& LastDrawList() const { return drawList; }
    // The controls the keyboard reaches now, in reading order: those of the scene, or of the
    // panel over the whole picture when one is open. The focused one (nullptr: none, or it went);
    // its ring shows once Tab was pressed.
    std::vector<Component*> FocusOrder() const;
    Component* Focused() const;
    // What a screen reader is told of the screen now (Accessibility.h): the controls, texts and
    // boards of the scene, or of the panel over the whole picture, in reading order.
    AccessTree AccessibilitySnapshot() const;
    // A screen reader pressed the node with that id (as a tap would), or moved the focus to it;
    // false when the id names nothing on screen now.
    bool ActivateAccessible(std::string_view id);
    bool FocusAccessible(std::string_view id);
    // Tells a screen reader, politely, what just changed (a move's outcome, a message shown).
    void Announce(std::string text);
    // The same, with the text made only when a reader is there now or the announcements are
    // taken: a move is announced every time and most are never read. `make` holds what it needs
    // by value and is copied as plain bytes into a slot of its own: no allocation a move.
    template <class Make>
        requires std::is_invocable_r_v<std::string, const Make&>
    void Announce(Make make) {
        static_assert(std::is_trivially_copyable_v<Make> && sizeof(Make) <= MakerBytes &&
                          alignof(Make) <= alignof(std::max_align_t),
                      "an announcement's maker holds plain values, at most MakerBytes of them");
        // Where a reader listens the text is made now, as it is told at the next frame.
        if (WantsReader()) return Announce(std::string(make()));
        Announcement& slot = NextAnnouncement();
        ::new (static_cast<void*>(slot.maker)) Make(make);
        slot.make = [](const void* bytes) { return std::string((*std::launder(static_cast<const Make*>(bytes)))()); };
    }
    static constexpr size_t MakerBytes = 96;
    // What was announced since the last call (the newest MaxAnnouncements), for the driver and tests.
    static constexpr size_t MaxAnnouncements = 64;
    std::vector<std::string> TakeAnnouncements();
    // The name a screen reader gives an object: what one of its components calls it, or the texts
    // of its labels in reading order.
    std::string AccessNameOf(const GameObject& object) const;
    std::vector<std::string> AccessLabels(const GameObject& object) const;
    // A rectangle in reference units (y up) in screen pixels, origin top left, y down.
    Rect ReferenceToScreen(const Rect& reference) const;
    // The picture the scene makes now, laid out afresh; no component runs. Between frames it may
    // differ from LastDrawList: what changed after the last drawing.
    const DrawList& PictureNow();
    // Whether the next frame may not wait for input: a frame was asked for, input is queued,
    // something is due, held or animating, or, on a backend that sleeps while idle, the picture
    // differs from the one last drawn.
    bool NeedsFrame() { return NeedsFrame(NextDueIn()); }
    // Seconds of game clock until the next routine or timed destruction is due (infinity: none).
    double NextDueIn() const;
    // Writes the last drawn frame as a PNG.
    bool CaptureScreen(const std::filesystem::path& file, std::string& error) { return backend.CaptureScreen(file, error); }
    // Whether anything animates or a routine or timer is due: an idle frame can wait for input.
    bool Busy() const;

    // The smallest size text is drawn at, in points (CSS pixels in the page): smaller is hard to
    // read on any screen, so a text that needs less room is given more or is cut, never shrunk.
    static constexpr float ReadableTextPoints = 11;
    // The smallest control a finger can hit reliably, in points: a button, toggle or drop-down laid
    // out smaller on this screen grows to it around its pivot.
    static constexpr float TouchTargetPoints = 44;
    // The language the shown texts are in (a language file's code); a label that names no
    // language of its own is drawn as written in it.
    void SetTextLanguage(std::string code) { textLanguage = std::move(code); }
    const std::string& TextLanguage() const { return textLanguage; }

    // Screen pixels (y up) to reference units and back.
    Vec2 ScreenToReference(Vec2 screen) const;
    float ReferenceScale() const;
    // An object's rectangle in reference units as of the last layout pass (y up).
    Rect WorldRect(const GameObject& object) const;
    // The same rectangle in screen pixels, origin top left, y down (its visual scale and offset left out).
    Rect ScreenRect(const GameObject& object) const;

    // Plays and stops of audio sources since the last call, for tests and the driver: the newest
    // MaxSoundEvents, so a session nobody asks stays within a fixed memory.
    static constexpr size_t MaxSoundEvents = 1024;
    std::vector<SoundEvent> TakeSoundEvents();
    void RecordSound(bool play, const std::string& clip);
    int NewAudioChannel() { return nextChannel++; }

    // Lifecycle plumbing used by GameObject and Component.
    void ActivateTree(GameObject& object) override;
    void DeactivateTree(GameObject& object) override;
    void AwakeComponent(Component& c) override;
    void EnableComponent(Component& c) override;
    void DisableComponent(Component& c) override;
    // Runs a component call, logging what it throws with the component and object named.
    template <class Call>
    void Guard(Component& c, const char* what, Call&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            LogThrown(c, what, e.what());
        } catch (...) {
            LogThrown(c, what, nullptr);
        }
    }

private:
    void LogThrown(Component& c, const char* what, const char* error);
    bool Animating() const;
    void WaitForFrame();  // the backend's wait for input or what comes due, and the clock
    void ProcessInput();
    void StartPending();
    void UpdateAll();
    void DestroyPending();
    void DestroyNow(GameObject& object);
    void AnimateAndLayout();
    void LayoutAll();
    void BuildDrawList(DrawList& out) const;
    bool NeedsFrame(double nextDue);
    void PerformPendingLoad();
    bool BuildScene(const std::filesystem::path& file, std::vector<std::unique_ptr<GameObject>>& roots);
    // A copy of an object tree, its components not yet created, recorded in `map`; then the
    // references of the copies in `map` turned to the copied objects and components.
    std::unique_ptr<GameObject> CopyTree(const GameObject& original, CopyMap& map) const;
    void FollowCopies(const CopyMap& map) const;
    void MakeLive(GameObject& root);
    void UnloadScene();
    bool PointStillFits() const;
    bool IsPointMember(const GameObject& o) const;
    void CollectComponents(std::vector<Component*>& out, bool onlyActive) const;
    // `touch`: the least size of a control a finger uses, in reference units.
    void LayoutTree(GameObject& object, Rect rect, bool landscape, float touch);
    void DrawTree(const GameObject& object, float parentAlpha, float scale, Vec2 origin);
    void DispatchTouch(const Touch& touch);
    void HandleFocusKeys();
    void AppendFocusRing(DrawList& out) const;
    // A touch-catching object over the whole picture (a panel's backdrop) hides every control before it.
    bool CoversPicture(const GameObject& object) const;
    bool FindAccessible(std::string_view id, Component*& owner, int& part) const;
    void PublishAccessibility();
    Component* HitTest(Vec2 reference) const;

    Backend& backend;
    PreferenceStore& prefs;
    const TypeRegistry& registry;
    EngineConfig config;
    Log& log;
    Resources resources;
    std::shared_ptr<SceneLibrary> scenes;
    RoutineScheduler routines;

    std::vector<std::unique_ptr<GameObject>> sceneRoots;
    std::vector<std::unique_ptr<GameObject>> persistentRoots;
    int sceneIndex = -1;
    bool sceneTurns = false;  // the scene has landscape rectangles
    static bool HasLandscapeRect(const GameObject& object);
    std::string sceneName;
    std::string textLanguage;
    std::optional<std::string> pendingLoad;

    double stepLimit = std::numeric_limits<double>::infinity();
    bool frameRequested = false;
    std::function<void()> frameStartHook;
    std::any extension;
    bool inFrame = false;
    // Set by an Awake or an OnEnable: a component may be waiting for its Start.
    bool startsMayBePending = true;
    // PictureNow's, kept to spare allocations when an idle frame compares.
    DrawList picture;
    // What the backend was last told of the screen, and the picture it was made from.
    AccessTree accessTree;
    DrawList accessPicture;
    bool accessPublished = false;
    // What was announced and not yet taken: a ring of MaxAnnouncements whose slots are reused.
    struct Announcement {
        std::string text;
        std::string (*make)(const void*) = nullptr;  // null: `text` is the announcement
        alignas(std::max_align_t) unsigned char maker[MakerBytes];
    };
    Announcement& NextAnnouncement();
    bool WantsReader() const;
    std::vector<Announcement> announced;
    size_t announcedFirst = 0, announcedCount = 0;
    std::vector<std::string> toAnnounce;

    // Answers of the find calls since the tree last changed, by the C++ type or the scene-data
    // type asked for.
    struct FoundKey {
        const std::type_info* type;
        const TypeInfo* dataType;
        friend bool operator==(const FoundKey&, const FoundKey&) = default;
    };
    bool Remembered(const FoundKey& key, void*& found) const;
    void Remember(const FoundKey& key, void* found) const;
    std::uint64_t treeVersion = 0;
    mutable std::uint64_t foundVersion = 0;
    mutable std::vector<std::pair<FoundKey, void*>> found;

    struct RestorePoint;
    std::unique_ptr<RestorePoint> point;
    // The storage of points dropped or replaced, one per scene for the last two scenes: a point set
    // again on one of them takes its copies where they are instead of allocating them anew.
    std::vector<std::unique_ptr<RestorePoint>> pointStorage;
    void RetirePoint();
    std::uint64_t pointsSet = 0;
};

// The object model's way to the engine, declared where the engine is not yet known.
inline Engine* GameObject::GetEngine() const {
    return static_cast<Engine*>(host);
}
inline Engine& Component::engine() const {
    return *owner->GetEngine();
}

}  // namespace engine
