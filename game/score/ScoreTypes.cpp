/*
 * Registers the score keeper and the four label animations, each under a string equal to its class
 * name. Scene data refers to these strings, so changing one means changing the scenes that use it.
 */
#include "game/score/ScoreTypes.h"

#include "game/score/CashTextAnimation.h"
#include "game/score/CashTextAnimationShop.h"
#include "game/score/HighScoreTextAnimation.h"
#include "game/score/ScoreTextAnimation.h"
#include "game/score/ScoreTracker.h"

namespace game {

void RegisterScoreTypes(engine::TypeRegistry& registry) {
    registry.Register<ScoreTracker>("ScoreTracker");
    registry.Register<ScoreTextAnimation>("ScoreTextAnimation");
    registry.Register<HighScoreTextAnimation>("HighScoreTextAnimation");
    registry.Register<CashTextAnimation>("CashTextAnimation");
    registry.Register<CashTextAnimationShop>("CashTextAnimationShop");
}

}  // namespace game
