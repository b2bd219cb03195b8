#pragma once
// What every label animation's animate() does: switch the animator off and on, which puts it
// back in its entry state, then fire the trigger, so a running animation starts over.
#include <string_view>

namespace engine {
class Animator;
}

namespace game {

void RestartAnimation(engine::Animator* animator, std::string_view trigger);

}  // namespace game
