#pragma once
// Game services where the platform has none of its own (the desktop, the page): one local player,
// and the game's leaderboard and achievement kept in a file of the player's data folder ("game_services.json"). The leaderboard
// keeps the best score reported, an achievement the highest progress. The "screens" are notes
// listing them. Answers come before the call returns. A sign-in is kept in the same file until
// a sign-in fails, so the player signs in once, not every run.
//
// A file that can't be read (damaged, not this format, larger than 1 MiB, or not a regular file:
// a link, a FIFO, a device) is set aside beside itself with a ".damaged" name, never deleted and
// never followed, and the services start empty; the reason goes to the log. The file is replaced
// through "game_services.json.new", created exclusively in the folder.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "engine/core/Log.h"
#include "platform/GameServices.h"
#include "platform/portable/Note.h"

namespace platform {

struct FileGameServicesConfig {
    std::filesystem::path dataFolder;
    std::string leaderboardId;  // listed on the leaderboard screen even before a score
    std::string achievementId;
    bool signInSucceeds = true;
    // The page's stand-in keeps its file in the page's memory: the notes say the scores are this
    // browser's, for this visit, rather than this computer's.
    bool forThisVisit = false;
};

class FileGameServices final : public GameServices {
public:
    FileGameServices(FileGameServicesConfig config, Note note, engine::Log* log);

    void Initialize(const GameServicesConfig& config) override;
    void Activate() override;
    void Authenticate(ServiceAnswer answer) override;
    bool IsAuthenticated() const override { return signedIn; }
    void ReportScore(std::int64_t score, std::string_view leaderboardId, ServiceAnswer answer) override;
    void ReportProgress(std::string_view achievementId, double percent, ServiceAnswer answer) override;
    void ShowLeaderboardUI() override;
    void ShowAchievementsUI() override;

    std::filesystem::path File() const { return config.dataFolder / "game_services.json"; }
    const std::map<std::string, std::int64_t, std::less<>>& Leaderboards() const { return leaderboards; }
    const std::map<std::string, double, std::less<>>& Achievements() const { return achievements; }
    int Initializations() const { return initializations; }
    int Activations() const { return activations; }

private:
    void Load();
    bool Store();
    void Error(const std::string& text) const {
        if (log) log->Error(text);
    }

    FileGameServicesConfig config;
    Note note;
    engine::Log* log;
    bool loaded = false;
    bool signedIn = false;
    int initializations = 0;
    int activations = 0;
    std::map<std::string, std::int64_t, std::less<>> leaderboards;
    std::map<std::string, double, std::less<>> achievements;
};

}  // namespace platform
