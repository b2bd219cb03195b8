#pragma once
// Pulses the score label when a merge or a bought tile adds to the score.
#include "engine/ui/Animator.h"
#include "engine/ui/Label.h"

namespace game {

class ScoreTextAnimation : public engine::Component {
public:
    // The animated score label; only the animator is used.
    engine::Label* score = nullptr;
    engine::Animator* animator = nullptr;

    // Restarts "Change" from its beginning.
    void animate();

    static void Describe(engine::TypeBuilder<ScoreTextAnimation>& t) {
        t.Field("score", &ScoreTextAnimation::score).Field("animator", &ScoreTextAnimation::animator);
    }
};

}  // namespace game
