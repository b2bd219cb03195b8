#pragma once
// Bounces the coin of the tile shop's purse; it is active only while the shop is shown.
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"

namespace game {

class CashTextAnimationShop : public engine::Component {
public:
    // The animated coin picture; only the animator is used.
    engine::Image* coin = nullptr;
    engine::Animator* animator = nullptr;

    // Restarts "CashChange" from its beginning.
    void animate();

    static void Describe(engine::TypeBuilder<CashTextAnimationShop>& t) {
        t.Field("coin", &CashTextAnimationShop::coin).Field("animator", &CashTextAnimationShop::animator);
    }
};

}  // namespace game
