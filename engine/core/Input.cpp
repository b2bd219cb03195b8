/*
 * Turns key names and touch phase names into the engine's enum values by scanning a small constant
 * table. Matching is exact and case-sensitive. A name found nowhere returns false and leaves out
 * as it was, so a caller has to check the result first.
 */
#include "engine/core/Input.h"

namespace engine {

bool KeyFromName(std::string_view name, Key& out) {
    // "shift+tab" is one whole name with its own key; no modifier is parsed out of it.
    static constexpr std::pair<std::string_view, Key> names[] = {
        {"left", Key::Left},   {"right", Key::Right}, {"up", Key::Up},       {"down", Key::Down},
        {"escape", Key::Escape}, {"enter", Key::Enter}, {"space", Key::Space}, {"f11", Key::F11},
        {"tab", Key::Tab},     {"shift+tab", Key::BackTab}};
    for (auto& [n, k] : names)
        if (n == name) {
            out = k;
            return true;
        }
    return false;
}

bool TouchPhaseFromName(std::string_view name, TouchPhase& out) {
    // Both spellings of the last name give the same phase.
    static constexpr std::pair<std::string_view, TouchPhase> names[] = {{"began", TouchPhase::Began},
                                                                        {"moved", TouchPhase::Moved},
                                                                        {"stationary", TouchPhase::Stationary},
                                                                        {"ended", TouchPhase::Ended},
                                                                        {"cancelled", TouchPhase::Canceled},
                                                                        {"canceled", TouchPhase::Canceled}};
    for (auto& [n, p] : names)
        if (n == name) {
            out = p;
            return true;
        }
    return false;
}

}  // namespace engine
