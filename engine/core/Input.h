#pragma once
// What the player did this frame: keys that went down and touches, in screen pixels with x to the
// right and y up. The backend fills it at the start of each frame; the driver can add to it.
#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class Key { Left, Right, Up, Down, Escape, Enter, Space, F11, Tab, BackTab };
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;
};

struct Input {
    std::vector<Key> keysDown;
    std::vector<Touch> touches;

    bool GetKeyDown(Key key) const { return std::find(keysDown.begin(), keysDown.end(), key) != keysDown.end(); }
    int TouchCount() const { return static_cast<int>(touches.size()); }
    const Touch& GetTouch(int index) const { return touches[static_cast<size_t>(index)]; }
    void Clear() {
        keysDown.clear();
        touches.clear();
    }
};

bool KeyFromName(std::string_view name, Key& out);
bool TouchPhaseFromName(std::string_view name, TouchPhase& out);

}  // namespace engine
