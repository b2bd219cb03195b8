/*
 * Runs the game: it holds the trees of game objects, makes the life cycle calls of their
 * components and turns the trees into a draw list each frame. RunFrame sets the order: input,
 * Start, Update, timed routines, destruction, animation and layout, drawing, end-of-frame
 * routines, and last a pending scene load. MakeLive brings a tree in and DestroyNow takes it out,
 * and both call TreeChanged so that remembered lookups are dropped. Destroy and LoadScene only
 * leave requests, which the frame carries out when no loop over components is running. Life cycle
 * calls go through Guard, so one that throws is logged and the frame goes on.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/audio/AudioSource.h"
#include "engine/resources/SceneBuilder.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/DropdownList.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

namespace engine {

namespace {
// Takes in every descendant, active or not, so DestroyNow can tell by pointer which queued entries
// belong to the dying tree.
void CollectTree(GameObject& object, std::set<const GameObject*>& out) {
    out.insert(&object);
    for (auto& c : object.Children()) CollectTree(*c, out);
}
}  // namespace

// Members are initialised in the order of their declaration, so config must be declared before
// resources and random, which read it.
Engine::Engine(Backend& b, PreferenceStore& p, const TypeRegistry& r, EngineConfig c, Log& l)
    : backend(b), prefs(p), registry(r), config(std::move(c)), log(l), resources(config.assetsDir, l, r),
      random(config.seed) {
    routines.onErrorContext = this;
    // The handler captures nothing and gets the engine back from onErrorContext, so the Engine
    // must stay at its address as long as routines may report errors.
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

// A call that threw is not tried again. Flags set before it stay set: a component whose Awake
// threw counts as awoken and may still get OnEnable.
void Engine::Guard(Component& c, const char* what, const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        log.Error(std::string(what) + " of " + c.TypeName() + " on '" + c.gameObject().Path() + "' threw: " + e.what());
    } catch (...) {
        log.Error(std::string(what) + " of " + c.TypeName() + " on '" + c.gameObject().Path() + "' threw");
    }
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

// Works on the caller's roots alone and leaves the running scene untouched. On failure every error
// is logged and the result is false.
bool Engine::BuildScene(const std::filesystem::path& file, std::vector<std::unique_ptr<GameObject>>& roots) {
    SceneBuilder builder(registry, file.string());
    std::string error;
    const nlohmann::json* document = sceneDocuments.Get(file, error);
    if (!document) {
        log.Error(LoadError{file.string(), "", "", error}.ToString());
        return false;
    }
    if (builder.Build(*document, roots)) return true;
    for (auto& e : builder.errors) log.Error(e.ToString());
    return false;
}

// A path ending in .json is used as it stands and gets scene index -1. A name must be in the build
// list: "Main" becomes Main.json in the scenes directory.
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
    // The new trees are built in full before the old scene is unloaded, so a broken file costs
    // nothing but a log line.
    if (!BuildScene(file, roots)) {
        log.Error("scene '" + name + "' was not loaded; the current scene stays");
        return false;
    }
    UnloadScene();
    sceneIndex = index;
    sceneName = name;
    // Roots go live one at a time: an Awake in the first root can't yet find the later ones
    // through Roots.
    for (auto& r : roots) {
        sceneRoots.push_back(std::move(r));
        MakeLive(*sceneRoots.back());
    }
    // Laid out at once: the first frame's touches and Start calls see where things are.
    const Rect canvas{0, 0, ReferenceWidth, ReferenceHeight};
    for (auto* root : Roots()) LayoutTree(*root, root->Rect.Resolve(canvas));
    return true;
}

void Engine::PerformPendingLoad() {
    if (!pendingLoad) return;
    auto name = std::move(*pendingLoad);
    // Cleared before the load, so a LoadScene call made by an Awake or OnDestroy during it
    // survives and is carried out after the next frame.
    pendingLoad.reset();
    LoadSceneNow(name);
}

// Leaves the persistent roots alone. The loop reads back() afresh each time because an OnDestroy
// call may change the list.
void Engine::UnloadScene() {
    presses.clear();
    while (!sceneRoots.empty()) DestroyNow(*sceneRoots.back());
}

void Engine::MakeLive(GameObject& root) {
    TreeChanged();
    // The whole tree is marked before the first Awake runs, so a component that reaches into a
    // child or neighbour finds its engine already set.
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o.engine = this;
        o.live = true;
        for (auto& c : o.children) mark(*c);
    };
    mark(root);
    // A tree that is inactive, or placed under an inactive parent, is only marked: none of its
    // Awake calls run here.
    if (root.ActiveInHierarchy()) ActivateTree(root);
}

// Each component gets Awake and then OnEnable before the next one's Awake, and parents come before
// children. The loops go by index and read the size each time, since these calls may add
// components or children and invalidate iterators.
void Engine::ActivateTree(GameObject& object) {
    for (size_t i = 0; i < object.components.size(); ++i) {
        Component& c = *object.components[i];
        if (c.destroyed) continue;
        AwakeComponent(c);
        // Read again after Awake, which may have disabled the component or switched off its
        // object.
        if (c.enabled && object.ActiveInHierarchy()) EnableComponent(c);
    }
    for (size_t i = 0; i < object.children.size(); ++i) {
        GameObject& child = *object.children[i];
        if (child.activeSelf && !child.destroyed) ActivateTree(child);
    }
}

void Engine::DeactivateTree(GameObject& object) {
    for (auto& c : object.components) {
        DisableComponent(*c);
        // DisableComponent does not stop routines, so they are stopped here.
        routines.StopAll(*c);
    }
    for (auto& child : object.children)
        if (child->activeSelf) DeactivateTree(*child);
}

void Engine::AwakeComponent(Component& c) {
    if (c.awoken) return;
    // Set before the call, so Awake runs once even if it throws or leads back here.
    c.awoken = true;
    Guard(c, "Awake", [&] { c.Awake(); });
}

void Engine::EnableComponent(Component& c) {
    // enableCalled pairs the calls: no second OnEnable without an OnDisable between them, and no
    // OnDisable without an OnEnable before it.
    if (!c.awoken || !c.enabled || c.enableCalled || c.destroyed) return;
    c.enableCalled = true;
    Guard(c, "OnEnable", [&] { c.OnEnable(); });
}

void Engine::DisableComponent(Component& c) {
    if (!c.enableCalled) return;
    c.enableCalled = false;
    Guard(c, "OnDisable", [&] { c.OnDisable(); });
}

// Returns a copy, so a caller's loop survives roots being added meanwhile. Scene roots come first,
// which draws persistent ones above them and finds them later.
std::vector<GameObject*> Engine::Roots() const {
    std::vector<GameObject*> out;
    for (auto& r : sceneRoots) out.push_back(r.get());
    for (auto& r : persistentRoots) out.push_back(r.get());
    return out;
}

// For "Board/Cell" the root must be named Board, and the rest is looked up below it. If that
// fails, the search goes on with further roots of the same name.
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

// Moves the whole root even when called on a child, since ownership sits with the root. For a tree
// that is already persistent nothing happens.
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

bool Engine::IsPersistent(const GameObject& object) const {
    const GameObject* root = &object;
    while (root->parent) root = root->parent;
    for (auto& r : persistentRoots)
        if (r.get() == root) return true;
    return false;
}

GameObject& Engine::Instantiate(const GameObject& original, GameObject* parent) {
    CopyMap map;
    std::function<std::unique_ptr<GameObject>(const GameObject&)> copy = [&](const GameObject& from) {
        auto to = std::make_unique<GameObject>(from.Name);
        map.objects[&from] = to.get();
        to->Rect = from.Rect;
        to->Visual = from.Visual;
        to->activeSelf = from.activeSelf;
        for (auto& c : from.components)
            if (auto clone = registry.Clone(*c)) {
                // Remembers which copy stands for which original, for the remapping below. A
                // component the registry can't clone is left out of the copy.
                map.components[c.get()] = clone.get();
                clone->owner = to.get();
                to->components.push_back(std::move(clone));
            }
        for (auto& child : from.children) to->AddChild(copy(*child));
        return to;
    };
    // The tree is copied in full before any reference is remapped, because a field may point to an
    // object that is copied later than its own.
    auto tree = copy(original);
    // The clones still point into the original tree; their references follow the copy.
    for (auto& [from, to] : map.components)
        if (const TypeInfo* type = registry.Find(to->TypeName()))
            for (auto& field : type->fields)
                if (field.remap) field.remap(to, map);
    GameObject* placed;
    if (parent) placed = &parent->AddChild(std::move(tree));
    else {
        sceneRoots.push_back(std::move(tree));
        placed = sceneRoots.back().get();
    }
    // Comes last, so the first Awake sees remapped references and an object already in its place.
    MakeLive(*placed);
    return *placed;
}

// The object stays usable until DestroyPending reaches it; a negative delay counts as 0. An object
// may be queued twice, as DestroyNow drops every entry of its tree.
void Engine::Destroy(GameObject& object, double delay) {
    if (object.destroyed) return;
    destroyQueue.push_back({&object, time + std::max(0.0, delay)});
}

void Engine::DestroyPending() {
    for (size_t i = 0; i < destroyQueue.size();) {
        // The small allowance lets an entry through that misses its time only by the rounding of
        // summed frame times.
        if (destroyQueue[i].at <= time + 1e-9) {
            GameObject* o = destroyQueue[i].object;
            destroyQueue.erase(destroyQueue.begin() + static_cast<std::ptrdiff_t>(i));
            DestroyNow(*o);
            // OnDestroy may have queued more and DestroyNow may have erased other entries, so no
            // index is still good and the scan starts over.
            i = 0;
        } else {
            ++i;
        }
    }
}

// Runs the closing calls from the top down while the tree is still in place, then clears the
// pointers to it, and only then takes it out of its parent or root list.
void Engine::DestroyNow(GameObject& object) {
    TreeChanged();
    std::set<const GameObject*> tree;
    CollectTree(object, tree);
    std::function<void(GameObject&)> finish = [&](GameObject& o) {
        // Set before the calls, so searches pass over the object and a Destroy call on it returns
        // at once.
        o.destroyed = true;
        for (auto& c : o.components) {
            if (c->destroyed) continue;
            routines.StopAll(*c);
            DisableComponent(*c);
            // A component that never woke gets no OnDestroy.
            if (c->awoken) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
            c->destroyed = true;
            // A second time, for routines that OnDisable or OnDestroy started.
            routines.StopAll(*c);
        }
        for (auto& child : o.children) finish(*child);
    };
    finish(object);
    // After the OnDestroy calls: they may have asked for the end of objects of this tree.
    std::erase_if(destroyQueue, [&](const PendingDestroy& p) { return tree.contains(p.object); });
    // A press holds a bare pointer to its control. Without this, lifting the finger would reach a
    // component that is gone.
    std::erase_if(presses, [&](const PressState& p) { return p.control && tree.contains(&p.control->gameObject()); });
    // Again after the OnDestroy calls, which may have looked things up in this tree.
    TreeChanged();
    if (object.parent) {
        object.parent->DetachChild(&object);
        return;
    }
    for (auto* list : {&sceneRoots, &persistentRoots})
        for (auto it = list->begin(); it != list->end(); ++it)
            if (it->get() == &object) {
                list->erase(it);
                return;
            }
}

// ---- finding ----

void Engine::VisitActive(const std::function<void(Component&)>& visit) const {
    // An inactive object hides its whole subtree, whatever the children's own flags say.
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!o.activeSelf || o.destroyed) return;
        for (auto& c : o.components)
            if (!c->destroyed) visit(*c);
        for (auto& child : o.children) walk(*child);
    };
    for (auto* root : Roots()) walk(*root);
}

Component* Engine::FindActive(const std::function<bool(Component&)>& match) const {
    // The game looks components up several times per merge: no recursion through std::function,
    // and no walking on past the first match.
    std::vector<const GameObject*> stack;
    const auto roots = Roots();
    // Pushed in reverse, so they are popped in the same order as VisitActive goes: first root
    // first, parents before children. Callers get the first match in that order.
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
    // A search that found nothing is remembered too, so a hit is reported apart from the pointer,
    // which may be null.
    if (void* known = nullptr; Remembered(key, known)) return static_cast<Component*>(known);
    Component* match = FindActive([type](Component& c) { return type->isInstance(c); });
    Remember(key, match);
    return match;
}

// The remembered matches hold for one treeVersion only. The first lookup after a change empties
// them, and no pointer from the older tree is handed out.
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
    if (foundVersion != treeVersion) {
        found.clear();
        foundVersion = treeVersion;
    }
    found.emplace_back(key, match);
}

// A flat list made beforehand lets Start and Update change the trees while the caller loops.
// Destroy only queues, so it leaves these pointers valid.
void Engine::CollectComponents(std::vector<Component*>& out, bool onlyActive) const {
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if ((onlyActive && !o.activeSelf) || o.destroyed) return;
        for (auto& c : o.components) out.push_back(c.get());
        for (auto& child : o.children) walk(*child);
    };
    for (auto* root : Roots()) walk(*root);
}

// ---- frame ----

void Engine::RunFrame() {
    inFrame = true;
    ++frame;
    ProcessInput();
    routines.SetClock(time, frame);
    StartPending();
    UpdateAll();
    routines.ResumeTimed();
    // Before layout and drawing, so an object whose time has come no longer shows in this frame.
    DestroyPending();
    AnimateAndLayout();
    BuildDrawList();
    backend.Draw(drawList);
    routines.ResumeEndOfFrame();
    backend.Present();
    // Catches what the end-of-frame routines asked to destroy.
    DestroyPending();
    inFrame = false;
    PerformPendingLoad();
}

// True while something is under way that needs frames without new input. ProcessInput hands the
// answer to the backend.
bool Engine::Busy() const {
    if (routines.Count() > 0 || !destroyQueue.empty() || pendingLoad || !presses.empty()) return true;
    bool animating = false;
    VisitActive([&](Component& c) {
        if (auto* a = dynamic_cast<Animator*>(&c); a && a->IsActiveAndEnabled() && a->IsPlaying()) animating = true;
    });
    return animating;
}

void Engine::ProcessInput() {
    input.Clear();
    double nextDue = destroyQueue.empty() ? 1.0 : 0.0;
    deltaTime = backend.BeginFrame(input, Busy(), nextDue);
    // Written as a negation to catch NaN, for which any comparison is false. Negative and infinite
    // steps become 0 as well, so time never runs backwards.
    if (!(deltaTime >= 0) || !std::isfinite(deltaTime)) deltaTime = 0;
    time += deltaTime;
    // Handlers run by touches below may start routines: they wait from this frame's clock.
    routines.SetClock(time, frame);
    for (auto k : queuedKeys) input.keysDown.push_back(k);
    for (auto& t : queuedTouches) input.touches.push_back(t);
    // Emptied before the touches are dispatched, so whatever a handler queues waits for the next
    // frame.
    queuedKeys.clear();
    queuedTouches.clear();
    for (auto& t : input.touches) DispatchTouch(t);
}

void Engine::StartPending() {
    // A component created by one of these Start calls is not in the list and gets its own Start
    // next frame.
    std::vector<Component*> list;
    CollectComponents(list, true);
    for (auto* c : list)
        if (!c->started && c->awoken && c->IsActiveAndEnabled()) {
            c->started = true;
            Guard(*c, "Start", [&] { c->Start(); });
        }
}

void Engine::UpdateAll() {
    // Collected anew after StartPending. Requiring started keeps Update from running before Start,
    // and the state is read just before each call, so a component disabled by an earlier Update is
    // skipped.
    std::vector<Component*> list;
    CollectComponents(list, true);
    for (auto* c : list)
        if (c->started && c->IsActiveAndEnabled()) Guard(*c, "Update", [&] { c->Update(); });
}

void Engine::AnimateAndLayout() {
    VisitActive([&](Component& c) {
        if (auto* a = dynamic_cast<Animator*>(&c); a && a->IsActiveAndEnabled())
            Guard(c, "Animator", [&] { a->Advance(static_cast<float>(deltaTime)); });
    });
    const Rect canvas{0, 0, ReferenceWidth, ReferenceHeight};
    for (auto* root : Roots()) LayoutTree(*root, root->Rect.Resolve(canvas));
}

void Engine::LayoutTree(GameObject& object, const Rect& rect) {
    // Set even for an inactive object, but its descendants then keep the rectangles of their last
    // layout.
    object.worldRect = rect;
    if (!object.activeSelf) return;
    GridLayoutGroup* grid = object.GetComponent<GridLayoutGroup>();
    if (grid && !grid->IsEnabled()) grid = nullptr;
    if (grid) Guard(*grid, "layout", [&] { grid->LayoutPass(rect); });
    int activeCount = 0;
    for (auto& child : object.children) activeCount += child->activeSelf ? 1 : 0;
    int index = 0;
    for (auto& child : object.children) {
        Rect childRect = child->Rect.Resolve(rect);
        // Only active children use up a cell: with the second of three switched off, the first
        // gets index 0, the third index 1, and the count is 2.
        if (grid && child->activeSelf) childRect = grid->CellRect(index++, activeCount, grid->LastRect());
        LayoutTree(*child, childRect);
    }
}

Rect Engine::WorldRect(const GameObject& object) const {
    return object.worldRect;
}

// The smaller of the two ratios, so the whole reference canvas fits and the spare space falls on
// one axis.
float Engine::ReferenceScale() const {
    Vec2 screen = backend.ScreenSize();
    return std::min(screen.x / ReferenceWidth, screen.y / ReferenceHeight);
}

// Takes off the border, then the scale: if the canvas comes out 800 wide on a screen of 1000, ox
// is 100 and a touch at x 100 gives 0. Unlike drawing it does not flip y, so touches are taken
// with y up.
Vec2 Engine::ScreenToReference(Vec2 p) const {
    Vec2 screen = backend.ScreenSize();
    float s = ReferenceScale();
    if (s <= 0) return {};
    float ox = (screen.x - ReferenceWidth * s) / 2, oy = (screen.y - ReferenceHeight * s) / 2;
    return {(p.x - ox) / s, (p.y - oy) / s};
}

namespace {
// p' = p * scale + translate, in reference units.
struct Affine {
    float scale = 1;
    Vec2 translate;
    Vec2 Apply(Vec2 p) const { return p * scale + translate; }
};
}  // namespace

void Engine::BuildDrawList() {
    drawList.commands.clear();
    const Vec2 screen = backend.ScreenSize();
    const float s = ReferenceScale();
    const float ox = (screen.x - ReferenceWidth * s) / 2, oy = (screen.y - ReferenceHeight * s) / 2;
    auto toScreen = [&](const Rect& r, const Affine& a) {
        Vec2 lo = a.Apply({r.x, r.y}), hi = a.Apply({r.x + r.width, r.y + r.height});
        // Reference y runs up and screen y down, so the top edge comes from hi.y: on a screen 100
        // high at scale 1 without border, y 10 and height 20 give a top of 70.
        return Rect{ox + lo.x * s, screen.y - (oy + hi.y * s), (hi.x - lo.x) * s, (hi.y - lo.y) * s};
    };
    // Open lists are gathered during the walk and appended after it, so they lie above everything
    // else. They are placed by worldRect without any Visual scale or offset, just as DispatchTouch
    // tests them.
    std::vector<const Dropdown*> open;
    std::function<void(const GameObject&, float, Affine)> walk = [&](const GameObject& o, float alpha, Affine parent) {
        if (!o.activeSelf || o.destroyed) return;
        const Vec2 c = o.worldRect.Center();
        const float vs = o.Visual.scale;
        // Scales about the object's centre: with c 50 and scale 2 the translation is -50, so 50
        // stays at 50 and 60 goes to 70.
        Affine local{vs, c - c * vs + o.Visual.offset};
        // Applies the object's own transform first and the parent's after it; children receive the
        // result, so scale and offset add up down the tree as alpha does by multiplication.
        Affine total{local.scale * parent.scale, local.translate * parent.scale + parent.translate};
        alpha *= o.Visual.alpha;
        const Rect onScreen = toScreen(o.worldRect, total);
        for (auto& comp : o.components) {
            if (!comp->IsEnabled() || comp->destroyed) continue;
            if (auto* img = dynamic_cast<const Image*>(comp.get())) {
                Color col = img->color;
                col.a *= alpha;
                if (col.a > 0) drawList.commands.push_back(DrawRect{onScreen, col, img->cornerRadius * s * total.scale});
            } else if (auto* label = dynamic_cast<const Label*>(comp.get())) {
                DrawText t;
                t.rect = onScreen;
                t.text = label->text;
                t.fontSize = label->fontSize * s * total.scale;
                t.minFontSize = label->minFontSize * s * total.scale;
                t.color = label->color;
                t.color.a *= alpha;
                ParseAlignment(label->alignment, t.hAlign, t.vAlign);
                t.bold = label->bold;
                t.italic = label->italic;
                t.rich = label->IsRich();
                t.bestFit = label->bestFit;
                t.wrap = label->wrap;
                t.smooth = label->smooth;
                if (!t.text.empty() && t.color.a > 0) drawList.commands.push_back(std::move(t));
            } else if (auto* dd = dynamic_cast<const Dropdown*>(comp.get()); dd && dd->expanded) {
                open.push_back(dd);
            }
        }
        for (auto& child : o.children) walk(*child, alpha, total);
    };
    for (auto* root : Roots()) walk(*root, 1, Affine{});
    for (auto* dd : open) AppendDropdownList(*dd, dd->gameObject().worldRect, [&](const Rect& r) { return toScreen(r, Affine{}); }, drawList, s);
}

// Null means either that nothing catches the point or that the topmost catcher has no control. The
// test uses worldRect, so a Visual scale or offset does not move the touch area.
Component* Engine::HitTest(Vec2 p) const {
    Component* hit = nullptr;
    bool blocked = false;
    // The last object drawn under the point wins, as the player sees it on top.
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!o.activeSelf || o.destroyed) return;
        bool catches = false;
        for (auto& c : o.components) {
            if (!c->IsEnabled()) continue;
            if (auto* img = dynamic_cast<const Image*>(c.get()); img && img->raycastTarget) catches = true;
            if (auto* l = dynamic_cast<const Label*>(c.get()); l && l->raycastTarget) catches = true;
        }
        if (catches && o.worldRect.Contains(p)) {
            blocked = true;
            // Forgets the control found below, so a plain image lying over a button shields it.
            hit = nullptr;
            // Climbs to the nearest enabled control, so a touch on a label inside a button counts
            // for the button.
            for (const GameObject* up = &o; up && !hit; up = up->Parent())
                for (auto& c : up->Components())
                    if (c->IsEnabled() && (dynamic_cast<Button*>(c.get()) || dynamic_cast<Toggle*>(c.get()) ||
                                           dynamic_cast<Dropdown*>(c.get()))) {
                        hit = c.get();
                        break;
                    }
        }
        for (auto& child : o.children) walk(*child);
    };
    for (auto* root : Roots()) walk(*root);
    (void)blocked;
    return hit;
}

// Beginning a touch only records the control under it. The control acts when the same finger lifts
// over it again; moves in between matter only to an open drop-down list.
void Engine::DispatchTouch(const Touch& touch) {
    const Vec2 p = ScreenToReference(touch.position);
    if (touch.phase == TouchPhase::Began) {
        // A finger that begins again without having ended (its end was lost) starts a new press.
        std::erase_if(presses, [&](const PressState& s) { return s.fingerId == touch.fingerId; });
        // An open drop-down list takes the next touch: an option selects, anything else closes it.
        Dropdown* openList = nullptr;
        VisitActive([&](Component& c) {
            if (auto* d = dynamic_cast<Dropdown*>(&c); d && d->expanded) openList = d;
        });
        if (openList) {
            // Recorded without a control, so lifting this finger does not set off whatever lies
            // under the list.
            presses.push_back({touch.fingerId, nullptr});
            if (DropdownListRect(*openList, openList->gameObject().worldRect).Contains(p)) {
                listDrag = ListDrag{touch.fingerId, p, openList->firstShown, false};
                return;
            }
            openList->expanded = false;
            return;
        }
        presses.push_back({touch.fingerId, HitTest(p)});
        return;
    }
    if (listDrag && listDrag->fingerId == touch.fingerId) {
        Dropdown* openList = nullptr;
        VisitActive([&](Component& c) {
            if (auto* d = dynamic_cast<Dropdown*>(&c); d && d->expanded) openList = d;
        });
        // Copied because the reset on the next line comes before the last use of these values.
        const ListDrag drag = *listDrag;
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) listDrag.reset();
        if (!openList) return;
        const Rect& control = openList->gameObject().worldRect;
        const float rowHeight = std::max(control.height, 1.0f);
        const float dy = p.y - drag.start.y;
        // Stays true once set, so a finger that returns to its start does not select. With rows 60
        // high, up to 20 units still count as a tap.
        const bool moved = drag.moved || std::abs(dy) > rowHeight / 3;
        if (listDrag) listDrag->moved = moved;
        // Rows follow the finger: up shows the later rows of a list below the control.
        const int rows = static_cast<int>(std::lround(dy / rowHeight));
        const bool below = PlaceDropdownList(*openList, control).below;
        openList->firstShown = ClampFirstShown(*openList, control, drag.startFirst + (below ? rows : -rows));
        if (touch.phase == TouchPhase::Ended && !moved) {
            openList->firstShown = drag.startFirst;
            // Uses the point where the finger came down and the rows shown then, so a slight slip
            // can't pick the neighbouring option.
            const int option = DropdownOptionAt(*openList, control, drag.start);
            // Closed before SetValue, so code that runs on the change finds the list shut. A tap
            // on no option just closes it.
            openList->expanded = false;
            if (option >= 0) openList->SetValue(option);
        }
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled)
            std::erase_if(presses, [&](const PressState& s) { return s.fingerId == touch.fingerId; });
        return;
    }
    if (touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled) return;
    auto it = std::find_if(presses.begin(), presses.end(), [&](const PressState& s) { return s.fingerId == touch.fingerId; });
    if (it == presses.end()) return;
    Component* control = it->control;
    // Erased before the control acts, since its handler may change presses and invalidate the
    // iterator.
    presses.erase(it);
    // Tested again at the end: sliding off the control, or something now covering it, cancels the
    // press.
    if (!control || touch.phase == TouchPhase::Canceled || HitTest(p) != control) return;
    if (auto* b = dynamic_cast<Button*>(control)) b->Click();
    else if (auto* t = dynamic_cast<Toggle*>(control)) t->Press();
    else if (auto* d = dynamic_cast<Dropdown*>(control)) d->Press();
}

std::vector<SoundEvent> Engine::TakeSoundEvents() {
    auto out = std::move(soundEvents);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly and no sound is
    // handed out twice.
    soundEvents.clear();
    return out;
}

}  // namespace engine
