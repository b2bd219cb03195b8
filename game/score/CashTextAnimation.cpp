/*
 * Hands its animator to RestartAnimation, which ignores a missing one.
 */
#include "game/score/CashTextAnimation.h"

#include "game/score/LabelAnimation.h"

namespace game {

void CashTextAnimation::animate() {
    RestartAnimation(animator, "CashChange");
}

}  // namespace game
