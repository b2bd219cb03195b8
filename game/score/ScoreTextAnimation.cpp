/*
 * Shares the trigger name "Change" with HighScoreTextAnimation, on its own animator.
 */
#include "game/score/ScoreTextAnimation.h"

#include "game/score/LabelAnimation.h"

namespace game {

void ScoreTextAnimation::animate() {
    RestartAnimation(animator, "Change");
}

}  // namespace game
