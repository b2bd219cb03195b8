#pragma once
// Bounces the coin of the game screen's purse whenever coins are added.
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"

namespace game {

class CashTextAnimation : public engine::Component {
public:
    // The animated coin picture; only the animator is used.
    engine::Image* coin = nullptr;
    engine::Animator* animator = nullptr;

    // Restarts "CashChange" from its beginning.
    void animate();

    static void Describe(engine::TypeBuilder<CashTextAnimation>& t) {
        t.Field("coin", &CashTextAnimation::coin).Field("animator", &CashTextAnimation::animator);
    }
};

}  // namespace game
