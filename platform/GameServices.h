#pragma once
// The platform's game services: a signed-in player, leaderboards and achievements, and the
// service's own screens of them. Calls come from the game's main thread; each answer arrives once,
// later, on the main thread (an implementation may answer before returning).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using ServiceAnswer = std::function<void(bool success)>;

// A leaderboard as a service that has no screens of its own answers it, for the game's panel.
struct LeaderboardEntry {
    std::int64_t rank = 0;
    std::string name;
    std::int64_t score = 0;
    bool mine = false;  // the signed-in player's own row
};
struct LeaderboardPage {
    std::int32_t level = 0;
    std::vector<LeaderboardEntry> entries;  // best first
    std::string playerName;
    std::optional<std::int64_t> playerRank, playerBest;  // none without a ranked game there
    bool achievement = false;
};
using LeaderboardAnswer = std::function<void(bool success, const LeaderboardPage& page)>;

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

    // A service that verifies each game by playing its replay again (the score server) takes the
    // finished game's replay as its JSON, and has the game show its answers in the game's own
    // panels; the others have screens of their own and take scores.
    virtual bool TakesReplays() const { return false; }
    virtual void SubmitReplay(std::string replayJson) { (void)replayJson; }
    virtual void FetchLeaderboard(std::int32_t level, LeaderboardAnswer answer) {
        (void)level;
        if (answer) answer(false, {});
    }
};

}  // namespace platform
