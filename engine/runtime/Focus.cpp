// The keyboard's way through the controls: Tab and Shift+Tab move a focus ring over the controls
// a touch could reach now, in reading order; Enter and Space press the focused one; Escape closes
// an open list, or presses the cancel control of the panel on top.
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/runtime/Engine.h"

namespace engine {

bool Engine::CoversPicture(const GameObject& o) const {
    const Rect& r = o.worldRect;
    const Vec2 canvas = Canvas();
    if (!(r.x <= 1 && r.y <= 1 && r.x + r.width >= canvas.x - 1 && r.y + r.height >= canvas.y - 1)) return false;
    for (auto& c : o.components)
        if (c->IsEnabled() && c->CatchesTouches()) return true;
    return false;
}

std::vector<Component*> Engine::FocusOrder() const {
    std::vector<Component*> controls;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!o.activeSelf || o.destroyed) return;
        if (CoversPicture(o)) controls.clear();
        for (auto& c : o.components)
            if (c->IsEnabled() && !c->destroyed && c->TakesTaps() && o.worldRect.width > 0 && o.worldRect.height > 0) {
                controls.push_back(c.get());
                break;
            }
        for (auto& child : o.children) walk(*child);
    };
    for (auto* root : Roots()) walk(*root);

    SortReadingOrder(controls, [](const Component* c) { return c->gameObject().worldRect; });
    return controls;
}

Component* Engine::Focused() const {
    if (!focused) return nullptr;
    // The focused control may have gone (hidden, covered, destroyed): only a live one answers.
    const auto order = FocusOrder();
    return std::find(order.begin(), order.end(), focused) != order.end() ? focused : nullptr;
}

void Engine::HandleFocusKeys() {
    // An open list takes its keys first (arrows through the options, Enter picks one): the game
    // doesn't see the keys it used.
    if (Component* open = FindActive([](Component& c) { return c.IsEnabled() && c.TakesNextTouch(); })) {
        std::erase_if(input.keysDown, [&](Key key) {
            bool used = false;
            Guard(*open, "TakesKey", [&] { used = open->TakesKey(key); });
            return used;
        });
    }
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
