#pragma once
// Test doubles of the sharing, store and game services: each records what it was asked and
// answers as the test sets it. The share sheet and the game services keep their answers until
// the test delivers them, as a phone answers later.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/CultureDateTime.h"
#include "platform/Services.h"

namespace platform {

class FakeSendIntent final : public SendIntent {
public:
    struct Sent {
        std::string subject, text, mimeType;
    };
    bool Send(std::string_view subject, std::string_view text, std::string_view mimeType) override {
        sent.push_back({std::string(subject), std::string(text), std::string(mimeType)});
        return accepts;
    }
    std::vector<Sent> sent;
    bool accepts = true;
};

class FakeUrlLauncher final : public UrlLauncher {
public:
    bool OpenURL(std::string_view url) override {
        opened.emplace_back(url);
        return accepts;
    }
    // With answersLater, the outcome waits in `outcomes` until the test delivers it, as the
    // desktop's opener answers once xdg-open has ended.
    void OpenURLWithOutcome(std::string_view url, OpenOutcome outcome) override {
        if (!answersLater) return UrlLauncher::OpenURLWithOutcome(url, std::move(outcome));
        opened.emplace_back(url);
        outcomes.push_back(std::move(outcome));
    }
    void Answer(bool opened) {
        auto outcome = std::move(outcomes.front());
        outcomes.erase(outcomes.begin());
        if (outcome) outcome(opened);
    }
    std::vector<std::string> opened;
    bool accepts = true;
    bool answersLater = false;
    std::vector<OpenOutcome> outcomes;
};

class FakeAppInfo final : public AppInfo {
public:
    std::string PackageIdentifier() const override { return identifier; }
    std::string VersionText() const override { return version; }
    std::string identifier = "com.example.test";
    std::string version = "9.8.7";
};

// A folder of its own under the system's temporary folder, removed with the double.
class FakeCacheFolder final : public CacheFolder {
public:
    FakeCacheFolder() {
        folder = std::filesystem::temp_directory_path() /
                 ("karvo-cache-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder);
    }
    ~FakeCacheFolder() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path Path(std::string& error) override {
        if (fails) {
            error = "no cache folder in this test";
            return {};
        }
        return folder;
    }
    std::filesystem::path folder;
    bool fails = false;
};

class FakeShareSheet final : public ShareSheet {
public:
    struct Request {
        std::filesystem::path file;
        std::string subject, text;
        ShareReport report;
    };
    void ShareFile(const std::filesystem::path& file, std::string_view subject, std::string_view text,
                   ShareReport report) override {
        requests.push_back({file, std::string(subject), std::string(text), std::move(report)});
    }
    // Delivers the report of request i.
    void Report(size_t i, ShareResult result, const std::string& app) {
        if (i < requests.size() && requests[i].report) requests[i].report(result, app);
    }
    std::vector<Request> requests;
};

class FakeGameServices final : public GameServices {
public:
    void Initialize(const GameServicesConfig&) override { ++initializations; }
    void Activate() override { ++activations; }
    void Authenticate(ServiceAnswer answer) override { pendingSignIns.push_back(std::move(answer)); }
    bool IsAuthenticated() const override { return signedIn; }
    void ReportScore(std::int64_t score, std::string_view id, ServiceAnswer answer) override {
        scores.push_back({score, std::string(id)});
        if (answer) answer(true);
    }
    void ReportProgress(std::string_view id, double percent, ServiceAnswer answer) override {
        progress.push_back({std::string(id), percent});
        if (answer) answer(true);
    }
    void ShowLeaderboardUI() override { ++leaderboardScreens; }
    void ShowAchievementsUI() override { ++achievementScreens; }
    // As a score server with takesReplays: replays kept, leaderboards answered when the test says.
    bool TakesReplays() const override { return takesReplays; }
    void SubmitReplay(std::string replayJson) override { replays.push_back(std::move(replayJson)); }
    void FetchLeaderboard(std::int32_t level, LeaderboardAnswer answer) override {
        leaderboardLevels.push_back(level);
        pendingLeaderboards.push_back(std::move(answer));
    }
    void AnswerLeaderboard(bool success, const LeaderboardPage& page) {
        if (pendingLeaderboards.empty()) return;
        auto answer = std::move(pendingLeaderboards.front());
        pendingLeaderboards.erase(pendingLeaderboards.begin());
        if (answer) answer(success, page);
    }

    // Answers the oldest sign-in that is waiting.
    void AnswerSignIn(bool success) {
        if (pendingSignIns.empty()) return;
        auto answer = std::move(pendingSignIns.front());
        pendingSignIns.erase(pendingSignIns.begin());
        signedIn = success;
        if (answer) answer(success);
    }

    struct Score {
        std::int64_t value;
        std::string id;
    };
    struct Progress {
        std::string id;
        double percent;
    };
    bool signedIn = false;
    int initializations = 0, activations = 0, leaderboardScreens = 0, achievementScreens = 0;
    std::vector<ServiceAnswer> pendingSignIns;
    std::vector<Score> scores;
    std::vector<Progress> progress;
    bool takesReplays = false;
    std::vector<std::string> replays;
    std::vector<std::int32_t> leaderboardLevels;
    std::vector<LeaderboardAnswer> pendingLeaderboards;
};

// A clock the test sets, writing and reading dates as the culture it names.
class FakeCultureClock final : public CultureClock {
public:
    LocalTime Now() const override { return now; }
    std::string FormatGeneral(LocalTime moment) const override { return FormatGeneralDateTime(culture, moment); }
    std::optional<LocalTime> ParseGeneral(std::string_view text) const override {
        return ParseGeneralDateTime(culture, text);
    }
    LocalTime now = std::chrono::local_days{std::chrono::year{2024} / 3 / 10} + std::chrono::hours{9};
    DateTimeCulture culture = CultureByName("en-US");
};

// Every double, put into a Services next to the toast and network doubles of FakeServices.
struct FakeSocialServices {
    FakeSocialServices() = default;
    FakeSocialServices(const FakeSocialServices&) = delete;
    FakeSocialServices& operator=(const FakeSocialServices&) = delete;

    void FillInto(Services& services) {
        services.sendIntent = &sendIntent;
        services.urlLauncher = &urlLauncher;
        services.appInfo = &appInfo;
        services.cacheFolder = &cacheFolder;
        services.shareSheet = &shareSheet;
        services.gameServices = &gameServices;
        services.clock = &clock;
    }

    FakeSendIntent sendIntent;
    FakeUrlLauncher urlLauncher;
    FakeAppInfo appInfo;
    FakeCacheFolder cacheFolder;
    FakeShareSheet shareSheet;
    FakeGameServices gameServices;
    FakeCultureClock clock;
};

}  // namespace platform
