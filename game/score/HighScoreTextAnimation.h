#pragma once
// Pulses the best-score label when the score beats the stored high score.
#include "engine/ui/Animator.h"
#include "engine/ui/Label.h"

namespace game {

class HighScoreTextAnimation : public engine::Component {
public:
    // The animated best-score label; only the animator is used.
    engine::Label* highScore = nullptr;
    engine::Animator* animator = nullptr;

    // Restarts "Change" from its beginning.
    void animate();

    static void Describe(engine::TypeBuilder<HighScoreTextAnimation>& t) {
        t.Field("highScore", &HighScoreTextAnimation::highScore).Field("animator", &HighScoreTextAnimation::animator);
    }
};

}  // namespace game
