#include "game/input/TouchInputManager.h"

#include "engine/runtime/Engine.h"
#include "game/board/GameManager.h"
#include "game/input/Swipe.h"

namespace game {

void TouchInputManager::Awake() {
    fingerStartPos = {0, 0};
    isSwipe = false;
    minSwipeDist = 50;
    maxSwipeTime = 1.5f;
    gm = engine().FindObjectOfType<GameManager>();
}

void TouchInputManager::Update() {
    const engine::Input& input = engine().GetInput();
    if (!gm || input.TouchCount() == 0) return;
    for (const engine::Touch& touch : input.touches) {
        switch (touch.phase) {
            case engine::TouchPhase::Began:
                // Seen in every state: a touch that begins on a panel (its close button) must not
                // end as a swipe measured from an older touch once the panel has resumed play.
                isSwipe = gm->State == GameState::Playing;
                fingerStartTime = Microseconds(engine().Time());
                fingerStartPos = touch.position;
                break;
            case engine::TouchPhase::Canceled: isSwipe = false; break;
            case engine::TouchPhase::Moved:
            case engine::TouchPhase::Stationary: break;
            case engine::TouchPhase::Ended: {
                const std::int64_t elapsed = Microseconds(engine().Time()) - fingerStartTime;
                // A second qualifying swipe in the same frame would land in a running stepped move.
                if (gm->State != GameState::Playing) break;
                if (auto md = SwipeMove(isSwipe, elapsed, touch.position - fingerStartPos, minSwipeDist, maxSwipeTime))
                    gm->Move(*md);
                break;
            }
        }
    }
}

}  // namespace game
