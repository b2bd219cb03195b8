/*
 * Runs the game: loads scenes, carries objects and components through their life, and drives each
 * frame. A load builds a detached tree, swaps it for the current scene and makes it live, which
 * wakes and enables its components; StartPending and UpdateAll take over from there in the next
 * frames. Destroy and LoadScene only note a wish, carried out at fixed points of RunFrame, so that
 * running handlers keep their objects. Lookups are remembered until the tree's version changes, so
 * code that changes the tree must call TreeChanged. The layout must be current before a draw list
 * is built from it.
 */
#include "engine/runtime/Engine.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/runtime/RestorePoint.h"
#include "engine/resources/SceneBuilder.h"

namespace engine {

namespace {
// Collects the object and everything below it, active or not, so DestroyNow can tell which queued
// work belongs to the tree.
void CollectTree(GameObject& object, std::set<const GameObject*>& out) {
    out.insert(&object);
    for (auto& c : object.Children()) CollectTree(*c, out);
}
}  // namespace

Engine::Engine(Backend& b, PreferenceStore& p, const TypeRegistry& r, EngineConfig c, Log& l)
    : backend(b), prefs(p), registry(r), config(std::move(c)), log(l), resources(config.assetsDir, l, r),
      scenes(config.sceneLibrary ? config.sceneLibrary : std::make_shared<SceneLibrary>()) {
    random.Seed(config.seed);
    // Written as a negated test so that a NaN size is caught along with zero and negative ones.
    if (!(config.canvas.x > 0 && config.canvas.y > 0)) {
        log.Error("the engine was given no canvas (" + std::to_string(config.canvas.x) + " x " +
                  std::to_string(config.canvas.y) + " reference units): laying out in one unit");
        config.canvas = {1, 1};
    }
    // A shared library may come from an engine with another registry. Its prototypes are dropped,
    // while the parsed documents stay of use.
    if (scenes->registry != &registry) {
        scenes->prototypes.clear();
        scenes->registry = &registry;
    }
    // The callback captures nothing and gets the engine back through the context pointer, so the
    // engine must stay at the same address while its routines run.
    routines.onErrorContext = this;
    routines.onError = [](void* context, const Component& owner, const char* what) {
        auto* self = static_cast<Engine*>(context);
        self->log.Error("routine of " + owner.TypeName() + " on '" + owner.gameObject().Path() + "' threw: " + what);
    };
}

Engine::~Engine() {
    // Components see their destruction calls, in the scene and among the persistent objects alike.
    UnloadScene();
    while (!persistentRoots.empty()) DestroyNow(*persistentRoots.back());
}

// The error may be null, for a throw that carries no text; the line then ends at "threw".
void Engine::LogThrown(Component& c, const char* what, const char* error) {
    log.Error(std::string(what) + " of " + c.TypeName() + " on '" + c.gameObject().Path() + "' threw" +
              (error ? std::string(": ") + error : std::string()));
}

void Engine::SetScreenNeverSleeps(bool never) {
    screenNeverSleeps = never;
    backend.SetScreenNeverSleeps(never);
}

// ---- scenes ----

int Engine::SceneIndexByName(std::string_view name) const {
    for (size_t i = 0; i < config.buildList.size(); ++i)
        if (config.buildList[i] == name) return static_cast<int>(i);
    return -1;
}

// Only notes the name; PerformPendingLoad does the work. A name ending in .json is taken as a file
// path and needs no place in the build list. A second call before the load replaces the first.
void Engine::LoadScene(std::string_view name) {
    if (SceneIndexByName(name) < 0 && !name.ends_with(".json")) {
        log.Error("scene '" + std::string(name) + "' can't be loaded: it is not in the build list");
        return;
    }
    // Even outside a frame the load waits for the end of the next one: the caller may be a
    // handler that goes on using its scene.
    pendingLoad = std::string(name);
}

void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(config.buildList.size())) {
        log.Error("scene number " + std::to_string(buildIndex) + " can't be loaded: the build list has " +
                  std::to_string(config.buildList.size()) + " scenes");
        return;
    }
    LoadScene(config.buildList[static_cast<size_t>(buildIndex)]);
}

// Appends the scene's objects to roots, either copied from a prototype or built anew. On failure
// the errors are logged and roots is left as it was.
bool Engine::BuildScene(const std::filesystem::path& file, std::vector<std::unique_ptr<GameObject>>& roots) {
    std::string error;
    std::uint64_t version = 0;
    const nlohmann::json* document = scenes->documents.Get(file, error, &version);
    if (!document) {
        log.Error(LoadError{file.string(), "", "", error}.ToString());
        return false;
    }
    // The same document as a kept prototype's: the scene is the prototype's copy, exactly what
    // building it again would give.
    auto copyOf = [&](const SceneLibrary::Prototype& prototype) {
        // One map serves all roots, and references are followed only after the last is copied,
        // since an object under one root may refer to one under another.
        CopyMap map;
        for (auto& root : prototype.roots) roots.push_back(CopyTree(*root, map));
        FollowCopies(map);
    };
    for (const auto& p : scenes->prototypes)
        if (version != 0 && p.version == version && p.file == file) {
            copyOf(p);
            return true;
        }
    SceneBuilder builder(registry, file.string());
    std::vector<std::unique_ptr<GameObject>> built;
    if (!builder.Build(*document, built)) {
        for (auto& e : builder.errors) log.Error(e.ToString());
        return false;
    }
    // Version 0 can't be matched by a later load, so the tree is handed over directly and no
    // prototype is kept.
    if (version == 0) {
        roots = std::move(built);
        return true;
    }
    // Kept for as many documents as the cache keeps, the file's older one replaced.
    auto& prototypes = scenes->prototypes;
    // The file's older prototype goes first, so that replacing it doesn't push out another scene.
    // With two kept, A and B, loading C drops A, the one added earliest.
    std::erase_if(prototypes, [&](const SceneLibrary::Prototype& p) { return p.file == file; });
    if (prototypes.size() >= SceneLibrary::Kept) prototypes.erase(prototypes.begin());
    prototypes.push_back({file, version, std::move(built)});
    // The scene gets a copy even on the first load: the prototype must never go live, or play
    // would change what later loads start from.
    copyOf(prototypes.back());
    return true;
}

// Builds the new scene in full before touching the old one, so a load that fails leaves the
// current scene running. A path is used as given and leaves the scene index at -1; a name is
// looked up in the build list and read from the scenes directory.
bool Engine::LoadSceneNow(std::string_view nameOrPath) {
    std::filesystem::path file;
    int index = -1;
    std::string name;
    if (nameOrPath.ends_with(".json")) {
        file = std::filesystem::path(nameOrPath);
        name = file.stem().string();
    } else {
        index = SceneIndexByName(nameOrPath);
        if (index < 0) {
            log.Error("scene '" + std::string(nameOrPath) + "' can't be loaded: it is not in the build list");
            return false;
        }
        name = std::string(nameOrPath);
        file = resources.ScenesDir() / (name + ".json");
    }
    std::vector<std::unique_ptr<GameObject>> roots;
    if (!BuildScene(file, roots)) {
        log.Error("scene '" + name + "' was not loaded; the current scene stays");
        return false;
    }
    UnloadScene();
    sceneIndex = index;
    sceneName = name;
    sceneTurns = false;
    for (auto& r : roots) {
        // Asked before the move below, which leaves r empty. One landscape rectangle anywhere in
        // the scene is enough.
        sceneTurns = sceneTurns || HasLandscapeRect(*r);
        sceneRoots.push_back(std::move(r));
        MakeLive(*sceneRoots.back());
    }
    // Laid out at once: the first frame's touches and Start calls see where things are.
    LayoutAll();
    return true;
}

void Engine::PerformPendingLoad() {
    if (!pendingLoad) return;
    // The wish is taken out before the load starts, so a LoadScene called from an Awake of the new
    // scene is kept for the end of the next frame and not wiped.
    auto name = std::move(*pendingLoad);
    pendingLoad.reset();
    LoadSceneNow(name);
}

// Persistent objects stay. Presses are cleared first because they point at controls about to be
// destroyed.
void Engine::UnloadScene() {
    if (point) point->broken = true;
    presses.clear();
    while (!sceneRoots.empty()) DestroyNow(*sceneRoots.back());
}

void Engine::MakeLive(GameObject& root) {
    TreeChanged();
    // The whole tree is marked before the first Awake runs, so a handler that reaches for a child
    // or sibling finds it live already.
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o.host = this;
        o.live = true;
        for (auto& c : o.children) mark(*c);
    };
    mark(root);
    if (root.ActiveInHierarchy()) ActivateTree(root);
}

// Wakes parents before children, and components in their order. Awake runs for disabled components
// too, OnEnable only for enabled ones. The loops go by index because a handler may add components
// or children, which would invalidate iterators.
void Engine::ActivateTree(GameObject& object) {
    for (size_t i = 0; i < object.components.size(); ++i) {
        Component& c = *object.components[i];
        if (c.destroyed) continue;
        AwakeComponent(c);
        // Asked again for each component: an Awake before this may have switched the component or
        // its object off.
        if (c.enabled && object.ActiveInHierarchy()) EnableComponent(c);
    }
    for (size_t i = 0; i < object.children.size(); ++i) {
        GameObject& child = *object.children[i];
        if (child.activeSelf && !child.destroyed) ActivateTree(child);
    }
}

// Stops the routines of each component it reaches, even one that was never enabled. A child
// switched off by itself is passed over with all below it.
void Engine::DeactivateTree(GameObject& object) {
    for (auto& c : object.components) {
        DisableComponent(*c);
        routines.StopAll(*c);
    }
    for (auto& child : object.children)
        if (child->activeSelf) DeactivateTree(*child);
}

void Engine::AwakeComponent(Component& c) {
    if (c.awoken) return;
    // Set before the call, so that an Awake which leads back here doesn't run twice.
    c.awoken = true;
    startsMayBePending = true;
    Guard(c, "Awake", [&] { c.Awake(); });
}

// The enableCalled flag pairs the calls: OnEnable can't run twice without an OnDisable between,
// and OnDisable runs only after an OnEnable. A component not yet awake is refused, which keeps
// Awake first.
void Engine::EnableComponent(Component& c) {
    if (!c.awoken || !c.enabled || c.enableCalled || c.destroyed) return;
    c.enableCalled = true;
    startsMayBePending = true;
    Guard(c, "OnEnable", [&] { c.OnEnable(); });
}

void Engine::DisableComponent(Component& c) {
    if (!c.enableCalled) return;
    c.enableCalled = false;
    Guard(c, "OnDisable", [&] { c.OnDisable(); });
}

// Scene roots come before persistent ones, so lookups prefer the scene. The list is the caller's
// own, and roots added during a walk don't disturb it.
std::vector<GameObject*> Engine::Roots() const {
    std::vector<GameObject*> out;
    for (auto& r : sceneRoots) out.push_back(r.get());
    for (auto& r : persistentRoots) out.push_back(r.get());
    return out;
}

// Splits off the first name and lets the root resolve the rest: "Canvas/Panel/Title" looks for a
// root "Canvas" and asks it for "Panel/Title". If that fails, further roots of the same name are
// tried.
GameObject* Engine::FindPath(std::string_view path) const {
    auto slash = path.find('/');
    auto first = path.substr(0, slash);
    for (auto* root : Roots()) {
        if (root->Name != first || root->destroyed) continue;
        if (slash == std::string_view::npos) return root;
        if (auto* found = root->FindPath(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// Moves the whole tree the object belongs to, since ownership lies with the root. For a root
// already persistent no match is found and nothing changes.
void Engine::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent) root = root->parent;
    for (auto it = sceneRoots.begin(); it != sceneRoots.end(); ++it)
        if (it->get() == root) {
            persistentRoots.push_back(std::move(*it));
            sceneRoots.erase(it);
            TreeChanged();
            return;
        }
}

bool Engine::HasLandscapeRect(const GameObject& object) {
    if (object.LandscapeRect) return true;
    for (auto& child : object.children)
        if (HasLandscapeRect(*child)) return true;
    return false;
}

bool Engine::IsPersistent(const GameObject& object) const {
    const GameObject* root = &object;
    while (root->parent) root = root->parent;
    for (auto& r : persistentRoots)
        if (r.get() == root) return true;
    return false;
}

// Makes a detached copy: it isn't live, and none of its handlers run. Each pair of original and
// copy goes into the map, which FollowCopies needs afterwards. A component the registry can't
// clone is left out.
std::unique_ptr<GameObject> Engine::CopyTree(const GameObject& from, CopyMap& map) const {
    auto to = std::make_unique<GameObject>(from.Name);
    map.objects[&from] = to.get();
    to->Rect = from.Rect;
    to->LandscapeRect = from.LandscapeRect;
    to->Visual = from.Visual;
    to->activeSelf = from.activeSelf;
    to->components.reserve(from.components.size());
    for (auto& c : from.components)
        if (auto clone = registry.Clone(*c)) {
            map.components[c.get()] = clone.get();
            clone->owner = to.get();
            to->components.push_back(std::move(clone));
        }
    to->children.reserve(from.children.size());
    for (auto& child : from.children) to->AddChild(CopyTree(*child, map));
    return to;
}

// Call this once all trees of the map are copied; a reference to something copied later would find
// no entry.
void Engine::FollowCopies(const CopyMap& map) const {
    // The clones still point into the original tree; their references follow the copy.
    for (auto& [from, to] : map.components)
        if (const TypeInfo* type = registry.Find(to->TypeName()))
            for (auto& field : type->fields)
                if (field.Remaps()) field.remap(to, map);
}

GameObject& Engine::Instantiate(const GameObject& original, GameObject* parent) {
    CopyMap map;
    auto tree = CopyTree(original, map);
    // References must point into the copy before MakeLive, because Awake may already use them.
    FollowCopies(map);
    GameObject* placed;
    if (parent) placed = &parent->AddChild(std::move(tree));
    else {
        // Without a parent the copy becomes a root of the scene, so the next unload destroys it.
        sceneRoots.push_back(std::move(tree));
        placed = sceneRoots.back().get();
    }
    MakeLive(*placed);
    return *placed;
}

// Queues the object; DestroyPending ends it once the clock gets there. A negative delay counts as
// zero.
void Engine::Destroy(GameObject& object, double delay) {
    if (object.destroyed) return;
    destroyQueue.push_back({&object, time + std::max(0.0, delay)});
}

void Engine::DestroyPending() {
    for (size_t i = 0; i < destroyQueue.size();) {
        // The small tolerance keeps rounding in the summed time from putting a destruction off by
        // a frame.
        if (destroyQueue[i].at <= time + 1e-9) {
            GameObject* o = destroyQueue[i].object;
            destroyQueue.erase(destroyQueue.begin() + static_cast<std::ptrdiff_t>(i));
            DestroyNow(*o);
            // Starts over because DestroyNow may remove other entries of the same tree and
            // OnDestroy may add new ones, so the old index means nothing.
            i = 0;
        } else {
            ++i;
        }
    }
}

// Ends an object and all below it at once: first the calls on each component, parents before
// children, then the clearing of queued work that points into the tree, and last the removal from
// its owner, which frees it. Until that last step the objects still exist, so handlers may look at
// them.
void Engine::DestroyNow(GameObject& object) {
    TreeChanged();
    std::set<const GameObject*> tree;
    CollectTree(object, tree);
    std::function<void(GameObject&)> finish = [&](GameObject& o) {
        // Marked before the handlers run, so searches made from OnDisable or OnDestroy pass this
        // object over.
        o.destroyed = true;
        if (IsPointMember(o)) point->broken = true;
        for (auto& c : o.components) {
            if (c->destroyed) continue;
            routines.StopAll(*c);
            DisableComponent(*c);
            if (c->awoken) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
            c->destroyed = true;
            // Stopped a second time because OnDisable or OnDestroy may have started routines,
            // which would outlive their component.
            routines.StopAll(*c);
        }
        for (auto& child : o.children) finish(*child);
    };
    finish(object);
    // After the OnDestroy calls: they may have asked for the end of objects of this tree.
    std::erase_if(destroyQueue, [&](const PendingDestroy& p) { return tree.contains(p.object); });
    std::erase_if(presses, [&](const PressState& p) { return p.control && tree.contains(&p.control->gameObject()); });
    // Again after the OnDestroy calls, which may have looked things up in this tree.
    TreeChanged();
    if (object.parent) {
        object.parent->DetachChild(&object);
        return;
    }
    // Sought from the back: an unload takes the roots last first, and a scene may hold many.
    for (auto* list : {&sceneRoots, &persistentRoots}) {
        auto it = std::find_if(list->rbegin(), list->rend(), [&](const auto& root) { return root.get() == &object; });
        if (it != list->rend()) {
            // A reverse iterator's base lies one element further on; stepping once first gives the
            // forward iterator to the root that was found.
            list->erase(std::next(it).base());
            return;
        }
    }
}

// ---- finding ----

void Engine::VisitActive(const std::function<void(Component&)>& visit) const {
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!o.activeSelf || o.destroyed) return;
        for (auto& c : o.components)
            if (!c->destroyed) visit(*c);
        for (auto& child : o.children) walk(*child);
    };
    for (auto* root : Roots()) walk(*root);
}

// Returns the first match in the same order as the recursive walks. Roots and children are pushed
// in reverse so that the first comes off the stack first: with roots A and B, all of A's tree is
// seen before B. Disabled components are offered too, so match must test for that if it matters.
Component* Engine::FindActive(const std::function<bool(Component&)>& match) const {
    // The game looks components up several times per merge: no recursion through std::function,
    // and no walking on past the first match.
    std::vector<const GameObject*> stack;
    const auto roots = Roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        const GameObject& o = *stack.back();
        stack.pop_back();
        if (!o.activeSelf || o.destroyed) continue;
        for (auto& c : o.components)
            if (!c->destroyed && match(*c)) return c.get();
        for (auto it = o.children.rbegin(); it != o.children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

Component* Engine::FindComponentByTypeName(std::string_view typeName) const {
    const TypeInfo* type = registry.Find(typeName);
    if (!type) return nullptr;
    const FoundKey key{nullptr, type};
    if (void* known = nullptr; Remembered(key, known)) return static_cast<Component*>(known);
    Component* match = FindActive([type](Component& c) { return type->isInstance(c); });
    // A search without a match is remembered as well, so asking again for an absent type costs no
    // walk until the tree changes.
    Remember(key, match);
    return match;
}

// True means the answer is known, and that answer may be null. Results hold for one tree version:
// the first question after a change clears them all.
bool Engine::Remembered(const FoundKey& key, void*& out) const {
    if (foundVersion != treeVersion) {
        found.clear();
        foundVersion = treeVersion;
        return false;
    }
    for (const auto& [k, v] : found)
        if (k == key) {
            out = v;
            return true;
        }
    return false;
}

void Engine::Remember(const FoundKey& key, void* match) const {
    // Checked here too, as the version may have moved on since the lookup; old results must not
    // pass under the new number.
    if (foundVersion != treeVersion) {
        found.clear();
        foundVersion = treeVersion;
    }
    found.emplace_back(key, match);
}

// Disabled and destroyed components are included, so callers test each one just before using it.
// With onlyActive false, inactive objects are walked as well.
void Engine::CollectComponents(std::vector<Component*>& out, bool onlyActive) const {
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if ((onlyActive && !o.activeSelf) || o.destroyed) return;
        for (auto& c : o.components) out.push_back(c.get());
        for (auto& child : o.children) walk(*child);
    };
    for (auto* root : Roots()) walk(*root);
}

// ---- frame ----

void Engine::RunFrame(double longestStep) {
    inFrame = true;
    stepLimit = longestStep;
    ++frame;
    WaitForFrame();
    {
        // The frame's saves become one write, made before the frame shows what they store; the wait
        // above stays outside, so a save on suspend made there is written at once.
        SaveBatch frameSaves(prefs);
        if (frameStartHook) frameStartHook();
        ProcessInput();
        // Set again after the input: the hook and the handlers have run, and routines resumed
        // below must see this frame's time.
        routines.SetClock(time, frame);
        StartPending();
        UpdateAll();
        routines.ResumeTimed();
        // Before layout and drawing, so that an object whose time has come is gone from this
        // frame's picture.
        DestroyPending();
        AnimateAndLayout();
        BuildDrawList(drawList);
        backend.Draw(drawList);
        PublishAccessibility();
        routines.ResumeEndOfFrame();
        // Also what a batch opened before this frame holds back.
        frameSaves.SaveNow();
    }
    backend.Present();
    // Takes the destructions asked for since the first pass, such as those from routines at the
    // end of the frame.
    DestroyPending();
    inFrame = false;
    // Last of all, when no handler of the old scene is still running in this frame.
    PerformPendingLoad();
}

bool Engine::Busy() const {
    return routines.Count() > 0 || !destroyQueue.empty() || pendingLoad || !presses.empty() || Animating();
}

bool Engine::Animating() const {
    return FindActive([](Component& c) { return c.IsActiveAndEnabled() && c.Animating(); }) != nullptr;
}

// Seconds until the earliest routine or destruction, an overdue destruction counting as 0. With
// the time at 10, a destruction at 12.5 and a routine due in 4, the answer is 2.5.
double Engine::NextDueIn() const {
    double nextDue = routines.NextDueIn();
    for (const auto& d : destroyQueue) nextDue = std::min(nextDue, std::max(d.at - time, 0.0));
    return nextDue;
}

// The cheap tests come first; the picture is laid out and built only when they all say no and the
// backend sleeps when idle.
bool Engine::NeedsFrame(double nextDue) {
    if (frameRequested || nextDue <= 0 || pendingLoad || !presses.empty() || !queuedKeys.empty() ||
        !queuedTouches.empty() || Animating())
        return true;
    // Whatever changed the scene since the last drawing (a routine at the end of the frame, a
    // scene load, an answer or a command between frames, an object shown, a text set) shows in
    // the picture itself: one comparison covers them all.
    return backend.SleepsWhenIdle() && PictureNow() != drawList;
}

// Built into a buffer of its own, because drawList must go on holding what was last drawn for the
// comparison.
const DrawList& Engine::PictureNow() {
    LayoutAll();
    BuildDrawList(picture);
    return picture;
}

void Engine::WaitForFrame() {
    input.Clear();
    // An idle backend waits for input or for what comes due first: routines waiting for seconds
    // and timed destructions need no frame before then.
    const double nextDue = NextDueIn();
    const bool needsFrame = NeedsFrame(nextDue);
    // Cleared before the wait, so a request made during it counts for the following frame.
    frameRequested = false;
    deltaTime = backend.BeginFrame(input, needsFrame, nextDue);
    // The negated test catches NaN as well as negative steps, and infinity is caught beside it;
    // any of them would spoil the clock for good.
    if (!(deltaTime >= 0) || !std::isfinite(deltaTime)) deltaTime = 0;
    // A long wait doesn't become a long step: with a limit of 0.1, three seconds asleep advance
    // the time by 0.1. A negative limit gives 0.
    if (deltaTime > stepLimit) deltaTime = stepLimit >= 0 ? stepLimit : 0;
    time += deltaTime;
}

void Engine::ProcessInput() {
    // Handlers run by touches below may start routines: they wait from this frame's clock.
    routines.SetClock(time, frame);
    // Queued keys and touches join behind the backend's own. The queues are emptied before any
    // handler runs, so input queued by a handler waits for the next frame.
    for (auto k : queuedKeys) input.keysDown.push_back(k);
    for (auto& t : queuedTouches) input.touches.push_back(t);
    queuedKeys.clear();
    queuedTouches.clear();
    for (auto& t : input.touches) DispatchTouch(t);
    // A finger on the screen hides the ring, as a page hides its focus ring after a click.
    if (!input.touches.empty()) focusShown = false;
    HandleFocusKeys();
}

void Engine::StartPending() {
    // Only an Awake or an OnEnable since the last look can have made a component ready to start.
    if (!startsMayBePending) return;
    // Cleared before the Start calls: a component woken by one of them raises the flag again and
    // starts in the next frame, as it isn't in this list.
    startsMayBePending = false;
    std::vector<Component*> list;
    CollectComponents(list, true);
    for (auto* c : list)
        if (!c->started && c->awoken && c->IsActiveAndEnabled()) {
            c->started = true;
            Guard(*c, "Start", [&] { c->Start(); });
        }
}

void Engine::UpdateAll() {
    std::vector<Component*> list;
    CollectComponents(list, true);
    // The started test keeps Start ahead of the first Update, for components woken during this
    // very loop too.
    for (auto* c : list)
        if (c->started && c->IsActiveAndEnabled()) Guard(*c, "Update", [&] { c->Update(); });
}

// Keeps the latest MaxSoundEvents events in a ring. With a limit of 3 and three events held from
// slot 0, the next goes to (0 + 3) % 3 = 0, over the oldest, and first moves to 1.
void Engine::RecordSound(bool play, const std::string& clip) {
    const size_t at = (soundFirst + soundCount) % MaxSoundEvents;
    if (at == soundEvents.size()) {
        soundEvents.push_back({play, clip});
    } else {
        soundEvents[at].play = play;
        soundEvents[at].clip = clip;
    }
    if (soundCount < MaxSoundEvents) ++soundCount;
    else soundFirst = (soundFirst + 1) % MaxSoundEvents;
}

// Copies the events out oldest first and resets the counters; the slots themselves stay for
// RecordSound to fill again.
std::vector<SoundEvent> Engine::TakeSoundEvents() {
    std::vector<SoundEvent> out;
    out.reserve(soundCount);
    for (size_t i = 0; i < soundCount; ++i) out.push_back(soundEvents[(soundFirst + i) % MaxSoundEvents]);
    soundFirst = soundCount = 0;
    return out;
}

}  // namespace engine
