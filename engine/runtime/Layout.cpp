// Where every object sits: animators first (they move and scale objects), then the rectangles of
// the whole tree from the reference canvas down.
#include "engine/runtime/Engine.h"

#include <algorithm>

namespace engine {

void Engine::AnimateAndLayout() {
    VisitActive([&](Component& c) {
        if (c.IsActiveAndEnabled()) Guard(c, "Animator", [&] { c.Animate(static_cast<float>(deltaTime)); });
    });
    LayoutAll();
}

void Engine::LayoutAll() {
    const Vec2 size = Canvas();
    const Rect canvas{0, 0, size.x, size.y};
    const bool landscape = Landscape();
    // Points become pixels, then reference units: at 2 pixels per point and a scale of 0.5, one
    // point is 4 units. A scale of zero gives a touch size of 0, which turns growing off in
    // LayoutTree.
    const float s = ReferenceScale();
    // A control a finger uses is never smaller than this, in reference units, on this screen.
    const float touch = s > 0 ? TouchTargetPoints * backend.PixelsPerPoint() / s : 0;
    for (auto* root : Roots()) LayoutTree(*root, root->Placement(landscape).Resolve(canvas), landscape, touch);
}

namespace {
bool TakesFingers(const GameObject& object) {
    for (auto& c : object.Components())
        if (c->IsEnabled() && c->TakesTaps()) return true;
    return false;
}

// Grows a rectangle to at least `least` each way, keeping the pivot's point where it was.
Rect AtLeast(Rect r, float least, Vec2 pivot) {
    // With a width of 40, a least of 100 and pivot.x 0.5, x moves back by 30 and both sides gain
    // 30; with pivot.x 0 only the far side moves.
    if (r.width < least) {
        r.x -= (least - r.width) * pivot.x;
        r.width = least;
    }
    if (r.height < least) {
        r.y -= (least - r.height) * pivot.y;
        r.height = least;
    }
    return r;
}
}  // namespace

void Engine::LayoutTree(GameObject& object, Rect rect, bool landscape, float touch) {
    const RectTransform& placement = object.Placement(landscape);
    // Grown before it is stored and before the children resolve against it, so they are placed in
    // the larger rectangle.
    if (touch > 0 && object.activeSelf && TakesFingers(object)) rect = AtLeast(rect, touch, placement.pivot);
    object.worldRect = rect;
    // Children of an inactive object keep the rectangles of their last layout.
    if (!object.activeSelf) return;
    Component* grid = nullptr;
    for (auto& c : object.components)
        if (c->ArrangesChildren()) {
            grid = c.get();
            break;
        }
    // The first arranging component decides: if it is disabled, the children keep their own
    // placement.
    if (grid && !grid->IsEnabled()) grid = nullptr;
    if (grid) Guard(*grid, "layout", [&] { grid->BeginArrange(rect); });
    int activeCount = 0;
    // Inactive children are not counted and take no index, so they leave no gap in the grid.
    for (auto& child : object.children) activeCount += child->activeSelf ? 1 : 0;
    int index = 0;
    for (auto& child : object.children) {
        Rect childRect = child->Placement(landscape).Resolve(rect);
        if (grid && child->activeSelf) childRect = grid->ChildRect(index++, activeCount, childRect);
        LayoutTree(*child, childRect, landscape, touch);
    }
}

Rect Engine::WorldRect(const GameObject& object) const {
    return object.worldRect;
}

float Engine::ReferenceScale() const {
    const Vec2 screen = backend.ScreenSize();
    const Vec2 canvas = Canvas();
    // The smaller ratio keeps the whole canvas on screen: 500 by 800 on 1000 by 2000 gets 2, not
    // 2.5, which leaves 200 pixels at each end of the height.
    return std::min(screen.x / canvas.x, screen.y / canvas.y);
}

Vec2 Engine::ScreenToReference(Vec2 p) const {
    const Vec2 screen = backend.ScreenSize(), canvas = Canvas();
    float s = ReferenceScale();
    if (s <= 0) return {};
    float ox = (screen.x - canvas.x * s) / 2, oy = (screen.y - canvas.y * s) / 2;
    return {(p.x - ox) / s, (p.y - oy) / s};
}

Rect Engine::ScreenRect(const GameObject& object) const {
    return ReferenceToScreen(object.worldRect);
}

Rect Engine::ReferenceToScreen(const Rect& r) const {
    const Vec2 screen = backend.ScreenSize(), canvas = Canvas();
    const float s = ReferenceScale();
    const float ox = (screen.x - canvas.x * s) / 2, oy = (screen.y - canvas.y * s) / 2;
    // Here y is flipped, while ScreenToReference keeps its direction, so the two aren't inverses.
    // With the canvas and screen sizes above, y 0 and height 100 give 2000 - (200 + 200) = 1600.
    return {ox + r.x * s, screen.y - (oy + (r.y + r.height) * s), r.width * s, r.height * s};
}

}  // namespace engine
