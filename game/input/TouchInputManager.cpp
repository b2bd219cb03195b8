#include "game/input/TouchInputManager.h"

#include "engine/core/Engine.h"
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
    if (!gm || gm->State != GameState::Playing || input.TouchCount() == 0) return;
    for (const engine::Touch& touch : input.touches) {
        switch (touch.phase) {
            case engine::TouchPhase::Began:
                isSwipe = true;
                fingerStartTime = static_cast<float>(engine().Time());
                fingerStartPos = touch.position;
                break;
            case engine::TouchPhase::Canceled: isSwipe = false; break;
            case engine::TouchPhase::Moved:
            case engine::TouchPhase::Stationary: break;
            case engine::TouchPhase::Ended: {
                const float elapsed = static_cast<float>(engine().Time()) - fingerStartTime;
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
