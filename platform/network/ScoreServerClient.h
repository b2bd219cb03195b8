#pragma once
// The game services of a score server (karvo2048-scores): a player of the server's own, every
// finished game sent as its replay, which the server plays again before it ranks it, and the
// server's leaderboard and achievement for the game's own panels.
//
// It signs in by itself at Start: a player kept in the preference store for this server is used
// again, otherwise one is created (POST /v1/players) and kept. The player's token is a secret: it
// goes into the store and the Authorization header and nowhere else, never into a log line. A
// finished game first joins a bounded queue in the store and is sent from there (POST /v1/games),
// so a game finished offline, or while the server is down, is sent once it can be, in a later run
// too. Requests go through an HttpTransport; every answer is handled on the game's thread. With a
// server that isn't on this machine, nothing is sent while the network status says no interface
// is up.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "platform/GameServices.h"
#include "platform/NetworkStatus.h"
#include "platform/network/HttpTransport.h"
#include "platform/network/ScoresUrl.h"

namespace platform {

inline constexpr std::string_view ScoresPlayerKey = "ScoresPlayer";    // {"server", "token", "name"}
inline constexpr std::string_view ScoresWaitingKey = "ScoresWaiting";  // [replay, ...], oldest first

struct ScoreServerConfig {
    ScoresUrl url;
    std::size_t queueLimit = 20;  // finished games kept while they can't be sent; the oldest go first
    std::chrono::milliseconds retryFirst{5'000}, retryMost{300'000};
    std::int32_t leaderboardRows = 10;
};

class ScoreServerClient final : public GameServices {
public:
    ScoreServerClient(ScoreServerConfig config, engine::PreferenceStore& prefs, HttpTransport& http, const NetworkStatus* network,
                      engine::Log* log);
    ~ScoreServerClient() override;
    ScoreServerClient(const ScoreServerClient&) = delete;
    ScoreServerClient& operator=(const ScoreServerClient&) = delete;

    // Signs in and sends what waits; once, at the game's start.
    void Start();
    // Once a frame: a sign-in or a send that failed is tried again after a pause that grows.
    void Poll();

    void Initialize(const GameServicesConfig&) override {}
    void Activate() override {}
    void Authenticate(ServiceAnswer answer) override;
    bool IsAuthenticated() const override { return !token.empty(); }
    // Scores and achievements come from the server's replays, never from a client's report.
    void ReportScore(std::int64_t, std::string_view, ServiceAnswer answer) override {
        if (answer) answer(false);
    }
    void ReportProgress(std::string_view, double, ServiceAnswer answer) override {
        if (answer) answer(false);
    }
    void ShowLeaderboardUI() override {}
    void ShowAchievementsUI() override {}
    bool TakesReplays() const override { return true; }
    void SubmitReplay(std::string replayJson) override;
    void FetchLeaderboard(std::int32_t level, LeaderboardAnswer answer) override;

    std::size_t Waiting() const { return waiting.size(); }
    const std::string& PlayerName() const { return name; }
    bool Busy() const { return signingIn || sending; }

private:
    using Clock = std::chrono::steady_clock;
    void SignIn();
    void Check();
    void Flush();
    void SignedIn(bool success);
    void KeepPlayer();
    void KeepWaiting();
    void LoadWaiting();
    bool NetworkDown() const;
    void Backoff(Clock::time_point& next, std::chrono::milliseconds& pause);
    void Info(const std::string& text) const {
        if (log) log->Info(text);
    }
    void Error(const std::string& text) const {
        if (log) log->Error(text);
    }
    template <class F>
    void Send(HttpRequest request, F handle);

    ScoreServerConfig config;
    engine::PreferenceStore& prefs;
    HttpTransport& http;
    const NetworkStatus* network;
    engine::Log* log;
    std::string token, name;
    std::deque<std::string> waiting;  // replays as JSON text
    bool started = false, signingIn = false, sending = false;
    bool sendTroubleLogged = false;
    Clock::time_point nextSignIn{}, nextSend{};
    std::chrono::milliseconds signInPause{0}, sendPause{0};
    std::vector<ServiceAnswer> authAnswers;
    // An answer that arrives after the client is gone finds this expired.
    std::shared_ptr<char> alive = std::make_shared<char>();
};

}  // namespace platform
