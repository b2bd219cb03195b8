// The keyboard's way through the controls: Tab and Shift+Tab move a focus ring over the controls
// a touch could reach now, in reading order; Enter and Space press the focused one; Escape closes
// an open list, or presses the cancel control of the panel on top.
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/runtime/Engine.h"

namespace engine {

namespace {
// A touch-catching object over the whole picture (a panel's backdrop) hides every control before it.
bool CoversPicture(const Rect& r, Vec2 canvas) {
    return r.x <= 1 && r.y <= 1 && r.x + r.width >= canvas.x - 1 && r.y + r.height >= canvas.y - 1;
}
}  // namespace

std::vector<Component*> Engine::FocusOrder() const {
    std::vector<Component*> controls;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!o.activeSelf || o.destroyed) return;
        bool catches = false;
        for (auto& c : o.components)
            if (c->IsEnabled() && c->CatchesTouches()) catches = true;
        if (catches && CoversPicture(o.worldRect, config.canvas)) controls.clear();
        for (auto& c : o.components)
            if (c->IsEnabled() && !c->destroyed && c->TakesTaps() && o.worldRect.width > 0 && o.worldRect.height > 0) {
                controls.push_back(c.get());
                break;
            }
        for (auto& child : o.children) walk(*child);
    };
    for (auto* root : Roots()) walk(*root);

    // Top to bottom; controls whose middles lie within the first one's height make a row, read left to right.
    std::stable_sort(controls.begin(), controls.end(), [](Component* a, Component* b) {
        return a->gameObject().worldRect.Center().y > b->gameObject().worldRect.Center().y;
    });
    for (size_t start = 0; start < controls.size();) {
        const Rect& first = controls[start]->gameObject().worldRect;
        size_t end = start + 1;
        while (end < controls.size() && std::abs(controls[end]->gameObject().worldRect.Center().y - first.Center().y) < first.height / 2)
            ++end;
        std::stable_sort(controls.begin() + static_cast<long>(start), controls.begin() + static_cast<long>(end),
                         [](Component* a, Component* b) { return a->gameObject().worldRect.x < b->gameObject().worldRect.x; });
        start = end;
    }
    return controls;
}

Component* Engine::Focused() const {
    if (!focused) return nullptr;
    // The focused control may have gone (hidden, covered, destroyed): only a live one answers.
    const auto order = FocusOrder();
    return std::find(order.begin(), order.end(), focused) != order.end() ? focused : nullptr;
}

void Engine::HandleFocusKeys() {
    for (Key key : input.keysDown) {
        if (key == Key::Tab || key == Key::BackTab) {
            const auto order = FocusOrder();
            focusShown = true;
            if (order.empty()) {
                focused = nullptr;
                continue;
            }
            auto at = std::find(order.begin(), order.end(), focused);
            if (at == order.end()) focused = key == Key::Tab ? order.front() : order.back();
            else if (key == Key::Tab) focused = std::next(at) == order.end() ? order.front() : *std::next(at);
            else focused = at == order.begin() ? order.back() : *std::prev(at);
        } else if (key == Key::Enter || key == Key::Space) {
            if (Component* c = Focused()) c->Tap();
        } else if (key == Key::Escape) {
            Component* open = FindActive([](Component& c) { return c.IsEnabled() && c.TakesNextTouch(); });
            if (open) {
                open->Tap();
                continue;
            }
            const auto order = FocusOrder();
            auto cancel = std::find_if(order.rbegin(), order.rend(), [](Component* c) { return c->CancelsPanel(); });
            if (cancel != order.rend()) (*cancel)->Tap();
        }
    }
}

void Engine::AppendFocusRing(DrawList& out) const {
    const Component* c = focusShown ? Focused() : nullptr;
    if (!c) return;
    const Rect r = ScreenRect(c->gameObject());
    // Dark outside, light inside: it shows on the accent, the neutral and the backdrop alike.
    const float outer = std::max(2.0f, std::round(8 * ReferenceScale()));
    const float inner = std::max(1.0f, std::round(4 * ReferenceScale()));
    auto frame = [&](Rect box, float w, Color color) {
        out.commands.push_back(DrawRect{{box.x, box.y, box.width, w}, color, 0});
        out.commands.push_back(DrawRect{{box.x, box.y + box.height - w, box.width, w}, color, 0});
        out.commands.push_back(DrawRect{{box.x, box.y + w, w, box.height - 2 * w}, color, 0});
        out.commands.push_back(DrawRect{{box.x + box.width - w, box.y + w, w, box.height - 2 * w}, color, 0});
    };
    frame(r, outer, Color{0.09f, 0.16f, 0.42f, 1});
    frame(Rect{r.x + outer, r.y + outer, r.width - 2 * outer, r.height - 2 * outer}, inner, Color{1, 1, 1, 1});
}

}  // namespace engine
