#pragma once
// The identifiers the game-services console issued for the game's leaderboard and achievement.
// They are build settings (cmake/BuildSettings.cmake).
#include "BuildSettings.h"

namespace game {

struct GameServiceIds {
    static constexpr const char* leaderboard_high_score_leaderboard = build::LeaderboardId;
    static constexpr const char* achievement_high_score_achievement = build::AchievementId;
};

}  // namespace game
