// The game's client of the score server against a real karvo2048-scores on a free port with a
// scratch SQLite file: sign-in made once and reused, a finished game verified with its exact
// score, the leaderboard with the player's own row, games finished offline kept in the store
// across a restart and sent later (bounded), bad answers logged with nothing lost, and the token
// in no log line.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "platform/AnswerQueue.h"
#include "platform/network/HttplibTransport.h"
#include "platform/network/ScoreServerClient.h"
#include "server/ReplayRecorder.h"
#include "tests/server/ServerTestSupport.h"

namespace servertest {

namespace {

using nlohmann::json;

// Nothing is bought, so the server can verify the game whatever the player's purse holds. The
// recorder is made at the first call and shared by the tests.
server::Replay Honest(std::uint64_t seed, std::size_t moves = 60) {
    static server::ReplayRecorder recorder(KARVO_ASSETS_DIR);
    std::mt19937_64 choices(seed);
    server::PlayStyle style;
    style.maxMoves = moves;
    style.buyChance = 0;
    style.frameStep = 1.0;
    return recorder.Play(seed, 2048, 0, choices, style);
}

std::string Url(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

// One run of the game's client: its transport, the answer queue the game's thread empties, and
// the client on the store it is given (the same store again is the next run).
struct ClientRun {
    ClientRun(const std::string& address, engine::PreferenceStore& prefs, engine::Log& log, std::size_t queueLimit = 20) {
        std::string why;
        auto url = platform::ParseScoresUrl(address, why);
        // EXPECT and not ASSERT, because gtest's fatal checks can't be used in a constructor.
        EXPECT_TRUE(url) << why;
        platform::ScoreServerConfig config{*url};
        config.queueLimit = queueLimit;
        // A short first wait before sending again, so the tests that count on a retry see it well
        // within the limit of `Until`.
        config.retryFirst = std::chrono::milliseconds(50);
        // The transport comes first because the client takes a reference to it. Both the transport
        // and this struct hold the answer queue.
        http = std::make_unique<platform::HttplibTransport>(*url, answers);
        client = std::make_unique<platform::ScoreServerClient>(config, prefs, *http, nullptr, &log);
    }
    ~ClientRun() {
        // The order matters: the queue is closed while client and transport still exist, and the
        // client goes before the transport it refers to.
        answers->Close();
        client.reset();
        http.reset();
    }
    // Runs the game thread's side until `done` or 20 s.
    bool Until(const std::function<bool()>& done) {
        // Answers are run here, on the test's thread, so a callback can set the test's local
        // variables without a lock. `done` is asked after each round, and a false return means the
        // time ran out. The steady clock keeps a change of the system's time from shortening or
        // stretching the wait.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); std::chrono::steady_clock::now() < end;) {
            answers->RunPending();
            client->Poll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Not busy says only that nothing is under way. It doesn't mean success: a failed sign-in
    // settles too, and a game may still be waiting.
    bool Settled() {
        return Until([this] { return !client->Busy(); });
    }

    std::shared_ptr<platform::AnswerQueue> answers = std::make_shared<platform::AnswerQueue>();
    std::unique_ptr<platform::HttplibTransport> http;
    std::unique_ptr<platform::ScoreServerClient> client;
};

// `prefs` and `log` belong to the test and outlive each `ClientRun`. A second run on the same
// `prefs` therefore stands for the game started again.
class ScoreClientTest : public ::testing::Test {
protected:
    TempDir scratch;
    ServerProcess server;
    engine::MemoryPreferenceStore prefs;
    engine::Log log;

    void SetUp() override {
        log.echoToStderr = false;
        std::string why;
        const std::string db = DatabaseFor("sqlite", scratch.Path(), why);
        // A fatal failure in SetUp keeps the test's body from running, so no client is pointed at
        // a server that didn't start.
        ASSERT_FALSE(db.empty()) << why;
        ASSERT_TRUE(server.Start(db, {}, why)) << why;
    }
    void TearDown() override {
        // Whatever the case did, the secret went nowhere near the log.
        const json player = json::parse(prefs.GetString(platform::ScoresPlayerKey, "{}"), nullptr, false);
        // No player may have been kept, or the entry may not be an object. The token is then empty
        // and only the header's word is searched for.
        const std::string token = player.is_object() ? player.value("token", "") : "";
        for (const auto& line : log.AllLines()) {
            EXPECT_EQ(line.text.find("Bearer"), std::string::npos) << line.text;
            if (!token.empty()) {
                // Only the part after the dot is searched for, "00ff" in "1.00ff". The id before
                // it is a plain number that could turn up in any line.
                EXPECT_EQ(line.text.find(token.substr(token.find('.') + 1)), std::string::npos) << line.text;
            }
        }
    }
    // Reads what the client wrote to the store, not what it holds in memory. A missing entry gives
    // an empty string.
    std::string Token() {
        const json player = json::parse(prefs.GetString(platform::ScoresPlayerKey, "{}"), nullptr, false);
        return player.value("token", "");
    }
    // Asks the server directly, past the client under test, so its answer is independent evidence.
    // No answer gives null.
    json Me(const std::string& token) {
        httplib::Client api("127.0.0.1", server.Port());
        auto r = api.Get("/v1/players/me?level=2048", httplib::Headers{{"Authorization", "Bearer " + token}});
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    // The queue as the store has it, which is what a next run would find. The client removes the
    // key when the queue is empty, and that reads as an empty array.
    json Waiting() { return json::parse(prefs.GetString(platform::ScoresWaitingKey, "[]"), nullptr, false); }
};

}  // namespace

TEST_F(ScoreClientTest, SignsInOnceAndTheNextRunReusesThePlayer) {
    std::string name;
    {
        // The block ends this run before the next one begins, so only the store carries the player
        // over.
        ClientRun run(Url(server.Port()), prefs, log);
        run.client->Start();
        ASSERT_TRUE(run.Until([&] { return run.client->IsAuthenticated(); })) << "signed in by itself at start";
        name = run.client->PlayerName();
        EXPECT_EQ(name.rfind("Player ", 0), 0u) << name;
    }
    const std::string token = Token();
    ASSERT_FALSE(token.empty()) << "the token is kept in the store";
    ClientRun next(Url(server.Port()), prefs, log);
    next.client->Start();
    // Checked right after `Start`, before any answer has been run, so the sign-in can only come
    // from the store.
    EXPECT_TRUE(next.client->IsAuthenticated()) << "a kept player needs no round trip";
    // Lets whatever the start set going finish first; the name and token below must be unchanged
    // after that as well.
    ASSERT_TRUE(next.Settled());
    EXPECT_EQ(next.client->PlayerName(), name);
    EXPECT_EQ(Token(), token) << "no new player on a later run";
    EXPECT_EQ(Me(token).value("name", ""), name);

    // A server that no longer knows the kept player (a new database) gets a new one.
    ServerProcess other;
    std::string why;
    TempDir otherScratch;
    ASSERT_TRUE(other.Start(DatabaseFor("sqlite", otherScratch.Path(), why), {}, why)) << why;
    // The kept entry names the new server's address but has the old server's token. The address
    // therefore fits, and the client learns only from the server that the player is unknown.
    prefs.SetString(platform::ScoresPlayerKey, json{{"server", Url(other.Port())}, {"token", token}, {"name", name}}.dump());
    ClientRun moved(Url(other.Port()), prefs, log);
    moved.client->Start();
    // Waits for a token that is neither empty nor the old one, so a moment in which the old player
    // is already gone and the new one not yet made doesn't pass.
    ASSERT_TRUE(moved.Until([&] { return !Token().empty() && Token() != token && !moved.client->Busy(); }));
    EXPECT_TRUE(log.Contains("no longer knows the kept player"));
}

TEST_F(ScoreClientTest, AFinishedGameIsVerifiedWithItsExactScoreAndTopsTheLeaderboardMarkedAsTheOwn) {
    ClientRun run(Url(server.Port()), prefs, log);
    run.client->Start();
    ASSERT_TRUE(run.Until([&] { return run.client->IsAuthenticated(); }));
    const server::Replay game = Honest(424242);
    // A score of 0 would make the checks of the best score and the leaderboard say little.
    ASSERT_GT(game.score, 0);
    run.client->SubmitReplay(server::ReplayToJson(game).dump());
    // Both are needed: an empty queue shows the game was taken, and not being busy shows no
    // request is still open.
    ASSERT_TRUE(run.Until([&] { return run.client->Waiting() == 0 && !run.client->Busy(); }));
    EXPECT_TRUE(log.Contains("verified with a score of " + std::to_string(game.score))) << "the log says what the server found";
    EXPECT_FALSE(prefs.HasKey(platform::ScoresWaitingKey)) << "a sent game leaves the queue";
    EXPECT_EQ(Me(Token()).value("best", -1), game.score);

    bool answered = false, ok = false;
    platform::LeaderboardPage page;
    // The callback writes to local variables by reference, so the test has to wait for the answer
    // before they go out of scope.
    run.client->FetchLeaderboard(2048, [&](bool success, const platform::LeaderboardPage& p) {
        answered = true, ok = success, page = p;
    });
    ASSERT_TRUE(run.Until([&] { return answered; }));
    ASSERT_TRUE(ok);
    ASSERT_EQ(page.entries.size(), 1u);
    EXPECT_EQ(page.entries[0].rank, 1);
    EXPECT_EQ(page.entries[0].score, game.score);
    EXPECT_EQ(page.entries[0].name, run.client->PlayerName());
    // The client has to recognise its own row and also give the player's rank and best apart from
    // the entries.
    EXPECT_TRUE(page.entries[0].mine);
    EXPECT_EQ(page.playerRank, 1);
    EXPECT_EQ(page.playerBest, game.score);
    EXPECT_FALSE(page.achievement);
}

TEST_F(ScoreClientTest, GamesFinishedOfflineWaitInTheStoreAcrossARestartBoundedAndAreSentLater) {
    // A port nobody listens on: the server is down.
    int closed = 0;
    {
        // Binding lets the system pick a free port, and the end of the block releases it.
        // Connections to it are then refused at once instead of waiting for a timeout.
        httplib::Server probe;
        closed = probe.bind_to_any_port("127.0.0.1");
    }
    std::vector<server::Replay> games;
    for (std::uint64_t seed : {11, 12, 13, 14}) games.push_back(Honest(seed, 40));
    {
        // The limit of 3 is one less than the four games submitted, so exactly one has to go.
        ClientRun offline(Url(closed), prefs, log, 3);
        offline.client->Start();
        // The failed sign-in is over before the first game is submitted, so the games meet a
        // client that has no player.
        ASSERT_TRUE(offline.Settled());
        EXPECT_FALSE(offline.client->IsAuthenticated());
        EXPECT_TRUE(log.Contains("signing in failed, no answer")) << "the log says why";
        for (const auto& g : games) offline.client->SubmitReplay(server::ReplayToJson(g).dump());
        ASSERT_TRUE(offline.Settled());
        EXPECT_EQ(offline.client->Waiting(), 3u) << "bounded: the oldest goes first";
        EXPECT_TRUE(log.Contains("the oldest is dropped"));
    }
    ASSERT_EQ(Waiting().size(), 3u) << "the queue is in the store";
    // Seed 11 was submitted first and dropped, so the queue holds 12, 13 and 14 and begins with
    // 12.
    EXPECT_EQ(Waiting()[0].value("seed", 0ull), 12u);

    // The next run reaches the server: it signs in and sends what waited.
    ClientRun online(Url(server.Port()), prefs, log, 3);
    online.client->Start();
    ASSERT_TRUE(online.Until([&] { return online.client->Waiting() == 0 && !online.client->Busy(); }));
    EXPECT_FALSE(prefs.HasKey(platform::ScoresWaitingKey));
    std::int64_t best = 0;
    // Starts at 1 because game 0, seed 11, was dropped and never reaches the server. The best
    // score is taken from the remaining three for the same reason.
    for (size_t i = 1; i < games.size(); ++i) {
        EXPECT_TRUE(log.Contains("verified with a score of " + std::to_string(games[i].score)));
        best = std::max<std::int64_t>(best, games[i].score);
    }
    EXPECT_EQ(Me(Token()).value("best", -1), best);
}

TEST_F(ScoreClientTest, BadAnswersAreLoggedClearlyAndTheGameWaitsUntilItIsTaken) {
    // A stand-in server: a player as the real one makes it, then answers to a game that can't be
    // read, then a failure, then the real server's answer.
    httplib::Server fake;
    int gamesAsked = 0;
    fake.Post("/v1/players", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_content(R"({"id":1,"token":"1.00ff","name":"Player 1"})", "application/json");
    });
    // Answers by count: the first request gets 201 with a page that isn't JSON, the second 503
    // with a proper error, and the third a verdict. The first is the subtle one: a success status
    // alone must not take the game out of the queue.
    fake.Post("/v1/games", [&](const httplib::Request&, httplib::Response& res) {
        ++gamesAsked;
        if (gamesAsked == 1) {
            res.status = 201;
            res.set_content("<html>proxy</html>", "text/html");
        } else if (gamesAsked == 2) {
            res.status = 503;
            res.set_content(R"({"error":{"code":"storage_unavailable","message":"the database can't be reached"}})", "application/json");
        } else {
            res.status = 201;
            res.set_content(R"({"verified":true,"score":8,"won":false,"coins":0,"reason":null})", "application/json");
        }
    });
    fake.Get("/v1/leaderboard", [](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        // Status 200 and valid JSON, but `entries` is a string, so the client has to check the
        // shape and not just that it parses.
        res.set_content(R"({"entries": "none"})", "application/json");
    });
    // Bound before the thread starts, so the port is known for the client's address.
    const int port = fake.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { fake.listen_after_bind(); });
    {
        ClientRun run(Url(port), prefs, log);
        run.client->Start();
        ASSERT_TRUE(run.Until([&] { return run.client->IsAuthenticated(); }));
        run.client->SubmitReplay(server::ReplayToJson(Honest(5, 10)).dump());
        // Each stage waits for its request to be counted and for the client to be done with the
        // answer. Only then are the log and the stored queue looked at.
        ASSERT_TRUE(run.Until([&] { return gamesAsked >= 1 && !run.client->Busy(); }));
        EXPECT_TRUE(log.Contains("the answer to a finished game can't be read (status 201): the game waits and goes again"));
        EXPECT_EQ(Waiting().size(), 1u) << "nothing lost";
        ASSERT_TRUE(run.Until([&] { return gamesAsked >= 2 && !run.client->Busy(); }));
        EXPECT_TRUE(log.Contains("can't be sent now, status 503, storage_unavailable: the database can't be reached"));
        EXPECT_EQ(Waiting().size(), 1u) << "nothing lost";
        ASSERT_TRUE(run.Until([&] { return run.client->Waiting() == 0 && !run.client->Busy(); }));
        // Exactly three: once the verdict could be read, the game wasn't sent again.
        EXPECT_EQ(gamesAsked, 3);

        // `ok` starts as true, so the check below passes only if the callback really reported a
        // failure.
        bool answered = false, ok = true;
        run.client->FetchLeaderboard(2048, [&](bool success, const platform::LeaderboardPage&) { answered = true, ok = success; });
        ASSERT_TRUE(run.Until([&] { return answered; }));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(log.Contains("the leaderboard can't be read, its answer is not a leaderboard"));
    }
    // `stop` makes the listening call return; without it the join would never end. The client's
    // run is already over by then.
    fake.stop();
    serving.join();
}

}  // namespace servertest
