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
    const Rect canvas{0, 0, config.canvas.x, config.canvas.y};
    for (auto* root : Roots()) LayoutTree(*root, root->Rect.Resolve(canvas));
}

void Engine::LayoutTree(GameObject& object, const Rect& rect) {
    object.worldRect = rect;
    if (!object.activeSelf) return;
    Component* grid = nullptr;
    for (auto& c : object.components)
        if (c->ArrangesChildren()) {
            grid = c.get();
            break;
        }
    if (grid && !grid->IsEnabled()) grid = nullptr;
    if (grid) Guard(*grid, "layout", [&] { grid->BeginArrange(rect); });
    int activeCount = 0;
    for (auto& child : object.children) activeCount += child->activeSelf ? 1 : 0;
    int index = 0;
    for (auto& child : object.children) {
        Rect childRect = child->Rect.Resolve(rect);
        if (grid && child->activeSelf) childRect = grid->ChildRect(index++, activeCount, childRect);
        LayoutTree(*child, childRect);
    }
}

Rect Engine::WorldRect(const GameObject& object) const {
    return object.worldRect;
}

float Engine::ReferenceScale() const {
    Vec2 screen = backend.ScreenSize();
    return std::min(screen.x / config.canvas.x, screen.y / config.canvas.y);
}

Vec2 Engine::ScreenToReference(Vec2 p) const {
    Vec2 screen = backend.ScreenSize();
    float s = ReferenceScale();
    if (s <= 0) return {};
    float ox = (screen.x - config.canvas.x * s) / 2, oy = (screen.y - config.canvas.y * s) / 2;
    return {(p.x - ox) / s, (p.y - oy) / s};
}

Rect Engine::ScreenRect(const GameObject& object) const {
    const Vec2 screen = backend.ScreenSize();
    const float s = ReferenceScale();
    const float ox = (screen.x - config.canvas.x * s) / 2, oy = (screen.y - config.canvas.y * s) / 2;
    const Rect& r = object.worldRect;
    return {ox + r.x * s, screen.y - (oy + (r.y + r.height) * s), r.width * s, r.height * s};
}

}  // namespace engine
