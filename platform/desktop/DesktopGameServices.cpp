/*
 * Stands in for an online game service with a JSON file that holds the sign-in state, the best
 * score of each leaderboard and the furthest progress of each achievement. Whichever call needs
 * that state first loads it, so Initialize doesn't have to come before the others. Reports change
 * the maps only while signed in, and Store then writes the whole state back. Answers are called
 * before the method returns, on the caller's thread. The two Show methods open no window; they
 * send a note.
 */
#include "platform/desktop/DesktopGameServices.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace platform {

DesktopGameServices::DesktopGameServices(DesktopGameServicesConfig c, Note n, engine::Log* l)
    : config(std::move(c)), note(std::move(n)), log(l) {}

void DesktopGameServices::Initialize(const GameServicesConfig&) {
    ++initializations;
    if (!loaded) Load();
}

void DesktopGameServices::Activate() {
    ++activations;
}

void DesktopGameServices::Authenticate(ServiceAnswer answer) {
    if (!loaded) Load();
    // Taken before signedIn is overwritten: a failure after a remembered sign-in must be written
    // too, while a failure with nothing remembered leaves the disk alone.
    const bool remembered = signedIn;
    signedIn = config.signInSucceeds;
    // Remembered for the next run, as a phone's account stays signed in; a failed attempt forgets it.
    if (signedIn || remembered) Store();
    if (answer) answer(signedIn);
}

void DesktopGameServices::ReportScore(std::int64_t score, std::string_view leaderboardId, ServiceAnswer answer) {
    if (!loaded) Load();
    bool ok = signedIn && !leaderboardId.empty();
    if (ok) {
        // Only a higher score replaces the kept one: after 900, a report of 700 leaves 900 in
        // place and still answers true if the write succeeds.
        auto it = leaderboards.find(leaderboardId);
        if (it == leaderboards.end()) leaderboards.emplace(std::string(leaderboardId), score);
        else if (score > it->second) it->second = score;
        // The answer tells whether the file was written, not whether the score was a new best.
        // After a failed write the map keeps the score, so the next Store that succeeds saves it.
        ok = Store();
    }
    if (answer) answer(ok);
}

void DesktopGameServices::ReportProgress(std::string_view achievementId, double percent, ServiceAnswer answer) {
    if (!loaded) Load();
    // NaN has to be stopped here, since it would pass both comparisons of the clamp below and
    // reach the map.
    bool ok = signedIn && !achievementId.empty() && std::isfinite(percent);
    if (ok) {
        // 130 becomes 100 and -5 becomes 0, and as with scores, progress never moves back.
        const double clamped = percent < 0 ? 0 : percent > 100 ? 100 : percent;
        auto it = achievements.find(achievementId);
        if (it == achievements.end()) achievements.emplace(std::string(achievementId), clamped);
        else if (clamped > it->second) it->second = clamped;
        ok = Store();
    }
    if (answer) answer(ok);
}

void DesktopGameServices::ShowLeaderboardUI() {
    if (!loaded) Load();
    if (!note) return;
    auto it = leaderboards.find(config.leaderboardId);
    if (it == leaderboards.end()) note("NOTE_LEADERBOARD_EMPTY", "");
    else note("NOTE_LEADERBOARD", std::to_string(it->second));
}

void DesktopGameServices::ShowAchievementsUI() {
    if (!loaded) Load();
    if (!note) return;
    auto it = achievements.find(config.achievementId);
    // An achievement with no entry shows as locked, just like one at 99.5.
    if (it != achievements.end() && it->second >= 100) note("NOTE_ACHIEVEMENT_UNLOCKED", "");
    else note("NOTE_ACHIEVEMENT_LOCKED", "");
}

void DesktopGameServices::Load() {
    // Set before anything can fail, so a missing or damaged file is dealt with once and not again
    // on each call.
    loaded = true;
    leaderboards.clear();
    achievements.clear();
    const auto file = File();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string problem;
    // Parse errors and the checks below end in the same catch, so one wrong entry rejects the
    // whole file. Entries copied before the error are cleared after it.
    try {
        const auto doc = nlohmann::json::parse(text.str());
        if (!doc.is_object()) throw std::runtime_error("not a JSON object");
        for (const char* section : {"leaderboards", "achievements"})
            if (doc.contains(section) && !doc[section].is_object())
                throw std::runtime_error(std::string("\"") + section + "\" is not an object");
        if (doc.contains("leaderboards"))
            for (auto& [id, value] : doc["leaderboards"].items()) {
                // A score written as 2048.0 is refused too, because the parser keeps it as a
                // floating-point number.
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
    leaderboards.clear();
    achievements.clear();
    signedIn = false;
    // Kept for whoever wants to look at it; a fresh file takes its place with the next report.
    auto aside = file;
    aside += ".damaged";
    // Tries ".damaged", then ".damaged-1", ".damaged-2" and so on, so copies set aside earlier
    // aren't overwritten.
    for (int n = 1; std::filesystem::exists(aside, ec); ++n) {
        aside = file;
        aside += ".damaged-" + std::to_string(n);
    }
    std::filesystem::rename(file, aside, ec);
    Error("game services: " + file.string() + " can't be read (" + problem + "); " +
          (ec ? "it stays where it is" : "set aside as " + aside.string()) + ", starting empty");
}

bool DesktopGameServices::Store() {
    nlohmann::json doc = {{"leaderboards", nlohmann::json::object()}, {"achievements", nlohmann::json::object()}};
    for (auto& [id, score] : leaderboards) doc["leaderboards"][id] = score;
    for (auto& [id, percent] : achievements) doc["achievements"][id] = percent;
    doc["signedIn"] = signedIn;
    const auto file = File();
    auto temporary = file;
    // The temporary file sits beside the real one, so the rename stays within one file system.
    temporary += ".new";
    std::error_code ec;
    std::filesystem::create_directories(config.dataFolder, ec);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << doc.dump(2) << '\n';
        // Pushes the buffered bytes out now, so that a full disk shows in the stream's state
        // before the old file is replaced.
        out.flush();
        if (!out) {
            Error("game services: " + temporary.string() + " can't be written");
            return false;
        }
    }
    // Replaced in one step: a crash leaves the old file or the new one, never half of one.
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        Error("game services: " + file.string() + " can't be replaced: " + ec.message());
        return false;
    }
    return true;
}

}  // namespace platform
