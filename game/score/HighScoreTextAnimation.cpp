/*
 * Starts the pulse through RestartAnimation; without an animator nothing happens.
 */
#include "game/score/HighScoreTextAnimation.h"

#include "game/score/LabelAnimation.h"

namespace game {

void HighScoreTextAnimation::animate() {
    RestartAnimation(animator, "Change");
}

}  // namespace game
