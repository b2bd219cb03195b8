/*
 * Uses CashTextAnimation's trigger name on this component's own animator field.
 */
#include "game/score/CashTextAnimationShop.h"

#include "game/score/LabelAnimation.h"

namespace game {

void CashTextAnimationShop::animate() {
    RestartAnimation(animator, "CashChange");
}

}  // namespace game
