// Touches reaching the controls: what is under a finger, and a tap when it lifts on what it pressed.
#include "engine/runtime/Engine.h"

#include <algorithm>
#include <functional>

namespace engine {

Component* Engine::HitTest(Vec2 p) const {
    Component* hit = nullptr;
    // The last object drawn under the point wins, as the player sees it on top.
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!o.activeSelf || o.destroyed) return;
        bool catches = false;
        for (auto& c : o.components)
            if (c->IsEnabled() && c->CatchesTouches()) catches = true;
        // What catches touches there hides what is under it, whether or not it takes taps itself.
        if (catches && o.worldRect.Contains(p)) {
            hit = nullptr;
            for (const GameObject* up = &o; up && !hit; up = up->Parent())
                for (auto& c : up->Components())
                    if (c->IsEnabled() && c->TakesTaps()) {
                        hit = c.get();
                        break;
                    }
        }
        for (auto& child : o.children) walk(*child);
    };
    for (auto* root : Roots()) walk(*root);
    return hit;
}

void Engine::DispatchTouch(const Touch& touch) {
    const Vec2 p = ScreenToReference(touch.position);
    const bool lifted = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    auto openList = [&] {
        Component* list = nullptr;
        VisitActive([&](Component& c) {
            if (c.TakesNextTouch()) list = &c;
        });
        return list;
    };
    if (touch.phase == TouchPhase::Began) {
        // A finger that begins again without having ended (its end was lost) starts a new press.
        std::erase_if(presses, [&](const PressState& s) { return s.fingerId == touch.fingerId; });
        // An open drop-down list takes the next touch: an option selects, a drag scrolls, anything
        // else closes it.
        if (Component* list = openList()) {
            nextTouchFinger = touch.fingerId;
            presses.push_back({touch.fingerId, nullptr});
            list->NextTouch(touch.phase, p, list->gameObject().worldRect);
            return;
        }
        presses.push_back({touch.fingerId, HitTest(p)});
        return;
    }
    if (nextTouchFinger == touch.fingerId) {
        if (Component* list = openList()) list->NextTouch(touch.phase, p, list->gameObject().worldRect);
        if (lifted) {
            nextTouchFinger.reset();
            std::erase_if(presses, [&](const PressState& s) { return s.fingerId == touch.fingerId; });
        }
        return;
    }
    if (!lifted) return;
    auto it = std::find_if(presses.begin(), presses.end(), [&](const PressState& s) { return s.fingerId == touch.fingerId; });
    if (it == presses.end()) return;
    Component* control = it->control;
    presses.erase(it);
    if (!control || touch.phase == TouchPhase::Canceled || HitTest(p) != control) return;
    control->Tap();
}

}  // namespace engine
