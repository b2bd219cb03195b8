// The frame's picture: the live tree walked back to front into screen-space rectangles and texts.
#include "engine/runtime/Engine.h"

#include <functional>
#include <vector>

namespace engine {

namespace {
// p' = p * scale + translate, in reference units.
struct Affine {
    // The defaults form the identity, which the roots and the overlays start from.
    float scale = 1;
    Vec2 translate;
    Vec2 Apply(Vec2 p) const { return p * scale + translate; }
};
}  // namespace

// Draws each object's components before its children and earlier siblings before later ones, so
// what comes later lies on top. Alpha and scale build up from parent to child.
void Engine::BuildDrawList(DrawList& out) const {
    out.commands.clear();
    const Vec2 screen = backend.ScreenSize(), canvas = Canvas();
    const float s = ReferenceScale();
    const float ox = (screen.x - canvas.x * s) / 2, oy = (screen.y - canvas.y * s) / 2;
    out.picture = {ox, oy, canvas.x * s, canvas.y * s};
    auto toScreen = [&](const Rect& r, const Affine& a) {
        Vec2 lo = a.Apply({r.x, r.y}), hi = a.Apply({r.x + r.width, r.y + r.height});
        // Reference y grows upwards and screen y downwards, so the rectangle's upper edge gives
        // the screen's y. With a screen 600 high, s = 2 and oy = 100, an upper edge at 50 lands at
        // 600 - (100 + 100) = 400.
        return Rect{ox + lo.x * s, screen.y - (oy + hi.y * s), (hi.x - lo.x) * s, (hi.y - lo.y) * s};
    };
    const float readable = ReadableTextPoints * backend.PixelsPerPoint();
    std::vector<const Component*> overlays;
    std::function<void(const GameObject&, float, Affine)> walk = [&](const GameObject& o, float alpha, Affine parent) {
        if (!o.activeSelf || o.destroyed) return;
        const Vec2 c = o.worldRect.Center();
        const float vs = o.Visual.scale;
        // Scales about the object's centre: with the centre at 100 and a scale of 0.5 the shift is
        // 50, so 100 stays at 100 and 120 comes to 110.
        Affine local{vs, c - c * vs + o.Visual.offset};
        // The object's own transform applies first and its parent's after it, which is why the
        // local shift is multiplied by the parent's scale.
        Affine total{local.scale * parent.scale, local.translate * parent.scale + parent.translate};
        alpha *= o.Visual.alpha;
        const Rect onScreen = toScreen(o.worldRect, total);
        // An object scaled by its animation scales its text with it, down to nothing.
        DrawContext context{out, onScreen, alpha, s * total.scale, readable * total.scale, textLanguage};
        for (auto& comp : o.components) {
            if (!comp->IsEnabled() || comp->destroyed) continue;
            comp->AppendDrawing(context);
            if (comp->HasOverlay()) overlays.push_back(comp.get());
        }
        for (auto& child : o.children) walk(*child, alpha, total);
    };
    for (auto* root : Roots()) walk(*root, 1, Affine{});
    // Overlays wait until the whole tree is drawn, so no later object covers them. They use the
    // plain world rectangle, without the animation's scale, offset or alpha.
    for (auto* c : overlays) {
        OverlayContext context{out, c->gameObject().worldRect, [&](const Rect& r) { return toScreen(r, Affine{}); }, s,
                               readable, textLanguage};
        c->AppendOverlay(context);
    }
    AppendFocusRing(out);
}

}  // namespace engine
