#pragma once
// The platform's game services: a signed-in player, leaderboards and achievements, and the
// service's own screens of them. Calls come from the game's main thread; each answer arrives once,
// later, on the main thread (an implementation may answer before returning).
#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

using ServiceAnswer = std::function<void(bool success)>;

// The client configuration the service is initialised with. The game sets no option.
struct GameServicesConfig {
    bool requestEmail = false;
    bool requestServerAuthCode = false;
};

class GameServices {
public:
    virtual ~GameServices() = default;
    // Initialises the service and makes it the game's active social platform.
    virtual void Initialize(const GameServicesConfig& config) = 0;
    virtual void Activate() = 0;
    // Starts signing the local player in.
    virtual void Authenticate(ServiceAnswer answer) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void ReportScore(std::int64_t score, std::string_view leaderboardId, ServiceAnswer answer) = 0;
    // Progress in percent; 100 unlocks.
    virtual void ReportProgress(std::string_view achievementId, double percent, ServiceAnswer answer) = 0;
    // Every leaderboard of the game, and the achievements.
    virtual void ShowLeaderboardUI() = 0;
    virtual void ShowAchievementsUI() = 0;
};

}  // namespace platform
