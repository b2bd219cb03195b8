/*
 * Stands in for an online game service with one JSON file in the data folder, holding the sign-in,
 * the best scores and the progress of achievements. The maps in memory are what the methods work
 * on: the file is read once, at the first call that needs it, and each change writes it out whole.
 * Reports are refused until Authenticate has signed in, which the configuration decides. A file
 * that can't be read is moved aside and the game starts empty.
 */
#include "platform/portable/FileGameServices.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/SafeFile.h"

namespace platform {

FileGameServices::FileGameServices(FileGameServicesConfig c, Note n, engine::Log* l)
    : config(std::move(c)), note(std::move(n)), log(l) {}

void FileGameServices::Initialize(const GameServicesConfig&) {
    ++initializations;
    if (!loaded) Load();
}

void FileGameServices::Activate() {
    ++activations;
}

void FileGameServices::Authenticate(ServiceAnswer answer) {
    // Store writes all that is in memory, so storing before loading would wipe the scores of
    // earlier runs.
    if (!loaded) Load();
    const bool remembered = signedIn;
    signedIn = config.signInSucceeds;
    // Remembered for the next run, as a phone's account stays signed in; a failed attempt forgets it.
    if (signedIn || remembered) Store();
    // Tells how the sign-in went, not whether it could be stored.
    if (answer) answer(signedIn);
}

void FileGameServices::ReportScore(std::int64_t score, std::string_view leaderboardId, ServiceAnswer answer) {
    if (!loaded) Load();
    bool ok = signedIn && !leaderboardId.empty();
    if (ok) {
        auto it = leaderboards.find(leaderboardId);
        // The first score is taken whatever it is, later ones only when higher: 500 and then 300
        // leaves 500.
        if (it == leaderboards.end()) leaderboards.emplace(std::string(leaderboardId), score);
        else if (score > it->second) it->second = score;
        // A failed write answers false, but the score stays in memory and goes out with the next
        // Store.
        ok = Store();
    }
    if (answer) answer(ok);
}

void FileGameServices::ReportProgress(std::string_view achievementId, double percent, ServiceAnswer answer) {
    if (!loaded) Load();
    // NaN would pass both comparisons of the clamp, and JSON has no number for it: it would be
    // written as null, which Load refuses, and the whole file would be set aside.
    bool ok = signedIn && !achievementId.empty() && std::isfinite(percent);
    if (ok) {
        // 130 becomes 100 and -5 becomes 0. As with scores, a lower report doesn't take back what
        // was reached.
        const double clamped = percent < 0 ? 0 : percent > 100 ? 100 : percent;
        auto it = achievements.find(achievementId);
        if (it == achievements.end()) achievements.emplace(std::string(achievementId), clamped);
        else if (clamped > it->second) it->second = clamped;
        ok = Store();
    }
    if (answer) answer(ok);
}

void FileGameServices::ShowLeaderboardUI() {
    if (!loaded) Load();
    if (!note) return;
    auto it = leaderboards.find(config.leaderboardId);
    const bool page = config.forThisVisit;
    if (it == leaderboards.end()) note(page ? "NOTE_LEADERBOARD_EMPTY_PAGE" : "NOTE_LEADERBOARD_EMPTY", "");
    else note(page ? "NOTE_LEADERBOARD_PAGE" : "NOTE_LEADERBOARD", std::to_string(it->second));
}

void FileGameServices::ShowAchievementsUI() {
    if (!loaded) Load();
    if (!note) return;
    auto it = achievements.find(config.achievementId);
    if (it != achievements.end() && it->second >= 100) note("NOTE_ACHIEVEMENT_UNLOCKED", "");
    else note("NOTE_ACHIEVEMENT_LOCKED", "");
}

namespace {
constexpr const char* FileName = "game_services.json";
// A player, a leaderboard and an achievement take a few hundred bytes; past this the file is not ours.
constexpr std::size_t MaxFileBytes = 1u << 20;
}  // namespace

void FileGameServices::Load() {
    // Set before anything can fail, so the file is read once per object, however that ends.
    loaded = true;
    leaderboards.clear();
    achievements.clear();
    const auto file = File();
    const engine::UniqueFd folder(engine::OpenFolder(config.dataFolder));
    if (folder.fd < 0) return;  // no folder yet: nothing was stored
    // A link is never followed here: whatever it leads to is not the game's to read or replace.
    std::string text;
    const engine::ReadResult read = engine::ReadRegularFile(folder.fd, FileName, MaxFileBytes, text, false);
    if (read.status == engine::ReadStatus::Missing) return;
    std::string problem = "it " + read.error;
    if (read.Ok()) {
        // Parse errors and the checks below all end in the one catch, so any wrong value sends the
        // file down the same path as a read that failed.
        try {
            const auto doc = nlohmann::json::parse(text);
            if (!doc.is_object()) throw std::runtime_error("not a JSON object");
            // A missing section is fine and leaves its map empty; only one of the wrong type is
            // refused.
            for (const char* section : {"leaderboards", "achievements"})
                if (doc.contains(section) && !doc[section].is_object())
                    throw std::runtime_error(std::string("\"") + section + "\" is not an object");
            if (doc.contains("leaderboards"))
                for (auto& [id, value] : doc["leaderboards"].items()) {
                    if (!value.is_number_integer()) throw std::runtime_error("the score of \"" + id + "\" is not a whole number");
                    leaderboards[id] = value.get<std::int64_t>();
                }
            if (doc.contains("signedIn")) {
                if (!doc["signedIn"].is_boolean()) throw std::runtime_error("\"signedIn\" is not true or false");
                signedIn = doc["signedIn"].get<bool>();
            }
            if (doc.contains("achievements"))
                for (auto& [id, value] : doc["achievements"].items()) {
                    if (!value.is_number()) throw std::runtime_error("the progress of \"" + id + "\" is not a number");
                    achievements[id] = value.get<double>();
                }
            return;
        } catch (const std::exception& e) {
            problem = e.what();
        }
    }
    // The loops may have filled in some entries before the bad one. Nothing is kept from a damaged
    // file, not even the sign-in.
    leaderboards.clear();
    achievements.clear();
    signedIn = false;
    // Kept for whoever wants to look at it; a fresh file takes its place with the next report. Only
    // the entry moves: a link is set aside as a link, its target untouched.
    std::string aside = std::string(FileName) + ".damaged";
    struct stat taken {};
    // Tries ".damaged", then ".damaged-1", ".damaged-2" and so on until a name is free, so older
    // copies aren't overwritten. Without AT_SYMLINK_NOFOLLOW a link to nothing would look like a
    // free name.
    for (int n = 1; ::fstatat(folder.fd, aside.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0; ++n)
        aside = std::string(FileName) + ".damaged-" + std::to_string(n);
    // Both names are relative to the open folder, so the entry moves within the folder it was read
    // from, even if the path leads elsewhere by now.
    const bool moved = ::renameat(folder.fd, FileName, folder.fd, aside.c_str()) == 0;
    Error("game services: " + file.string() + " can't be read (" + problem + "); " +
          (moved ? "set aside as " + (config.dataFolder / aside).string() : std::string("it stays where it is")) +
          ", starting empty");
}

// Writes the complete state and returns true only when the file was replaced; a failure is logged
// here, so callers just pass the result on.
bool FileGameServices::Store() {
    nlohmann::json doc = {{"leaderboards", nlohmann::json::object()}, {"achievements", nlohmann::json::object()}};
    for (auto& [id, score] : leaderboards) doc["leaderboards"][id] = score;
    for (auto& [id, percent] : achievements) doc["achievements"][id] = percent;
    doc["signedIn"] = signedIn;
    std::error_code ec;
    // The error code isn't looked at: if the folder couldn't be made, opening it fails next and is
    // reported.
    std::filesystem::create_directories(config.dataFolder, ec);
    const engine::UniqueFd folder(engine::OpenFolder(config.dataFolder));
    std::string error;
    if (folder.fd < 0) error = config.dataFolder.string() + " can't be opened: " + std::strerror(errno);
    else if (engine::ReplaceFileAt(folder.fd, FileName, doc.dump(2) + '\n', error)) return true;
    else error = (config.dataFolder / error).string();
    Error("game services: " + error);
    return false;
}

}  // namespace platform
