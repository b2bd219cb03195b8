/*
 * Starts an animation over, or does nothing without an animator.
 */
#include "game/score/LabelAnimation.h"

#include "engine/ui/Animator.h"

namespace game {

void RestartAnimation(engine::Animator* animator, std::string_view trigger) {
    if (!animator) return;
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    // Fired last, once the animator is back in its entry state.
    animator->SetTrigger(trigger);
}

}  // namespace game
