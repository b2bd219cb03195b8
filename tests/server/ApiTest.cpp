// The API over HTTP against a real karvo2048-scores process, on SQLite and on PostgreSQL: players,
// games verified or stored unranked, the leaderboard and the player's own line, and every kind of
// bad request answered with a clear error while nothing is stored and the server goes on serving.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <random>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/ReplayRecorder.h"
#include "server/Storage.h"
#include "tests/server/ServerTestSupport.h"

namespace servertest {

namespace {

using nlohmann::json;
using server::Replay;

// A status of 0 means no HTTP answer came at all. An answer whose body isn't JSON keeps its real
// status and has a discarded value as its body, for which `is_object()` is false.
struct Answer {
    int status = 0;
    json body;
};

class Api {
public:
    explicit Api(int port) : client("127.0.0.1", port) {
        // A game's answer carries its verdict, so the read timeout has to cover the verifying as
        // well as the network. Connecting to a local process needs far less.
        client.set_read_timeout(60, 0);
        client.set_connection_timeout(5, 0);
    }
    // Any method other than "GET" is sent as a POST, and `body` goes out only with a POST. An
    // empty token leaves the Authorization header out altogether, which is how the cases without a
    // token are made.
    Answer Send(const std::string& method, const std::string& path, const std::string& body = "", const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        httplib::Result r = method == "GET" ? client.Get(path.c_str(), headers) : client.Post(path.c_str(), headers, body, "application/json");
        if (!r) return {0, nullptr};
        // The last argument turns parse exceptions off, so a body that isn't JSON fails the check
        // that reads it instead of throwing here.
        return {r->status, json::parse(r->body, nullptr, false)};
    }
    // The status is checked with EXPECT because gtest's ASSERT macros can't be used in a function
    // that returns a value.
    std::string NewPlayer() {
        const Answer a = Send("POST", "/v1/players");
        EXPECT_EQ(a.status, 201) << a.body.dump();
        return a.body.value("token", "");
    }
    Answer Submit(const Replay& r, const std::string& token) { return Send("POST", "/v1/games", server::ReplayToJson(r).dump(), token); }

private:
    httplib::Client client;
};

// Made at the first call and then shared by the tests of this process. Nothing here locks it, so
// replays are made on the test's own thread and never inside the client threads.
server::ReplayRecorder& Recorder() {
    static server::ReplayRecorder recorder(KARVO_ASSETS_DIR);
    return recorder;
}

// An honest game of a player with `purse` verified coins; purchases only when asked.
Replay Honest(std::uint64_t seed, int level = 2048, std::int32_t purse = 0, double buyChance = 0, std::size_t maxMoves = 120) {
    // The one seed goes both to the game and to the generator of the player's choices, so
    // different seeds give different games, as the refusal of duplicates requires.
    std::mt19937_64 choices(seed);
    server::PlayStyle style;
    style.maxMoves = maxMoves;
    style.buyChance = buyChance;
    style.frameStep = 1.0;
    return Recorder().Play(seed, level, purse, choices, style);
}

// Each test gets its own directory, database and server process. `server` is declared after
// `scratch` and so is destroyed before the directory its database may lie in.
class ApiTest : public ::testing::TestWithParam<std::string> {
protected:
    TempDir scratch;
    std::string db;
    ServerProcess server;

    void SetUp() override {
        std::string why;
        db = DatabaseFor(GetParam(), scratch.Path(), why);
        // An empty name means this database can't be had here. Skipping in SetUp also keeps the
        // test's body from running, so no test starts a server without a database.
        if (db.empty()) GTEST_SKIP() << why;
    }
    // Kept apart from SetUp because tests pass different flags, and because the kill test calls it
    // twice on the same database.
    void Start(std::vector<std::string> flags = {}) {
        std::string why;
        ASSERT_TRUE(server.Start(db, flags, why)) << why;
    }
    // Counts in the database itself and not through the API, so unranked games, which no
    // leaderboard shows, are counted too.
    std::int64_t StoredGames() { return server::OpenStorage(db, 1)->CountGames(); }
};

std::string Name(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

}  // namespace

TEST_P(ApiTest, AVerifiedGameReachesTheLeaderboardAndThePlayersLine) {
    Start();
    Api api(server.Port());
    const Answer player = api.Send("POST", "/v1/players");
    ASSERT_EQ(player.status, 201);
    // `regex_match` has to match the whole name, so "Player 0042" passes and "Player 42" or
    // "Player 00421" doesn't.
    EXPECT_TRUE(std::regex_match(player.body["name"].get<std::string>(), std::regex("Player [0-9]{4}")));
    EXPECT_TRUE(player.body["id"].is_number_integer());
    const std::string token = player.body["token"];

    // A player without a verified game has null for rank and best, not 0, so a client can tell "no
    // game yet" from a real value.
    const Answer empty = api.Send("GET", "/v1/players/me", "", token);
    ASSERT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body["name"], player.body["name"]);
    EXPECT_TRUE(empty.body["rank"].is_null());
    EXPECT_TRUE(empty.body["best"].is_null());
    EXPECT_EQ(empty.body["achievement"], false);

    const Replay game = Honest(1);
    const Answer submitted = api.Submit(game, token);
    ASSERT_EQ(submitted.status, 201) << submitted.body.dump();
    EXPECT_EQ(submitted.body["verified"], true);
    EXPECT_EQ(submitted.body["score"], game.score);
    EXPECT_TRUE(submitted.body["reason"].is_null());

    // A second player with a lower verified score ranks below.
    const std::string other = api.NewPlayer();
    // Cut at 30 moves instead of 120 to score less. Fewer moves alone don't prove that, so the
    // next line checks it before any rank is compared.
    Replay lower = Honest(2, 2048, 0, 0, 30);
    ASSERT_LT(lower.score, game.score);
    ASSERT_EQ(api.Submit(lower, other).body["verified"], true);

    const Answer board = api.Send("GET", "/v1/leaderboard?level=2048&limit=10");
    ASSERT_EQ(board.status, 200);
    ASSERT_EQ(board.body["entries"].size(), 2u);
    // The whole object is compared, so an entry with any further field, such as a player's id,
    // would fail. The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(board.body["entries"][0], (json{{"rank", 1}, {"name", player.body["name"]}, {"score", game.score}}));
    EXPECT_EQ(board.body["entries"][1]["rank"], 2);
    EXPECT_EQ(api.Send("GET", "/v1/leaderboard?level=2048&limit=1").body["entries"].size(), 1u);
    EXPECT_EQ(api.Send("GET", "/v1/leaderboard?level=1024").body["entries"].size(), 0u);

    const Answer me = api.Send("GET", "/v1/players/me?level=2048", "", other);
    EXPECT_EQ(me.body["rank"], 2);
    EXPECT_EQ(me.body["best"], lower.score);
    EXPECT_GT(me.body["coins"].get<std::int64_t>(), 0);
}

TEST_P(ApiTest, AForgedGameIsStoredUnrankedWithItsReason) {
    Start();
    Api api(server.Port());
    const std::string token = api.NewPlayer();
    Replay forged = Honest(3);
    // Only the claimed score is changed. The moves are still an honest game's, so the score is the
    // one thing the verifier can object to.
    forged.score = INT32_MAX;
    const Answer a = api.Submit(forged, token);
    ASSERT_EQ(a.status, 201);
    EXPECT_EQ(a.body["verified"], false);
    EXPECT_EQ(a.body["reason"], "score_mismatch");
    EXPECT_FALSE(a.body["detail"].get<std::string>().empty());
    // The forged game is in the database although the leaderboard below is empty: being stored and
    // being ranked are separate. Its coins aren't credited either.
    EXPECT_EQ(StoredGames(), 1);
    EXPECT_EQ(api.Send("GET", "/v1/leaderboard").body["entries"].size(), 0u);
    const Answer me = api.Send("GET", "/v1/players/me", "", token);
    EXPECT_TRUE(me.body["best"].is_null());
    EXPECT_EQ(me.body["coins"], 0);
}

TEST_P(ApiTest, PurchasesArePaidOnlyFromCoinsOfVerifiedGames) {
    Start();
    Api api(server.Port());
    const std::string token = api.NewPlayer();
    // Bought with coins the server never credited: unranked, and the purse stays empty.
    Replay spender;
    // The recorder is told of a purse of 3000 that the server knows nothing about. Buying is left
    // to chance, so seeds are tried until a game has a purchase; the empty `spender` makes the
    // loop run at least once.
    for (std::uint64_t seed = 100; spender.purchases.empty(); ++seed) spender = Honest(seed, 2048, 3000, 0.1);
    const Answer refused = api.Submit(spender, token);
    EXPECT_EQ(refused.body["verified"], false);
    EXPECT_EQ(refused.body["reason"], "not_enough_coins");
    EXPECT_EQ(api.Send("GET", "/v1/players/me", "", token).body["coins"], 0);

    // Honest games earn coins; a purchase paid from them verifies and takes them.
    for (std::uint64_t seed = 200; seed < 204; ++seed) ASSERT_EQ(api.Submit(Honest(seed, 2048, 0, 0, 400), token).body["verified"], true);
    const std::int64_t earned = api.Send("GET", "/v1/players/me", "", token).body["coins"];
    ASSERT_GT(earned, 0);
    Replay paid;
    // Played with exactly the coins the server has credited, so whatever the recorder buys can be
    // paid. The loop again looks for a game that buys something.
    for (std::uint64_t seed = 300; paid.purchases.empty(); ++seed) paid = Honest(seed, 2048, static_cast<std::int32_t>(earned), 0.2);
    const Answer ok = api.Submit(paid, token);
    ASSERT_EQ(ok.body["verified"], true) << ok.body.dump();
    // The answer's `coins` is the change to the purse, earnings less purchases, and may be
    // negative: with 500 earned before and an answer of -120 the player must now have 380.
    EXPECT_EQ(api.Send("GET", "/v1/players/me", "", token).body["coins"], earned + ok.body["coins"].get<std::int64_t>());
}

TEST_P(ApiTest, BadRequestsGetAClearErrorStoreNothingAndTheServerGoesOn) {
    Start();
    Api api(server.Port());
    const std::string token = api.NewPlayer();
    const json honest = server::ReplayToJson(Honest(4));
    // Copies the honest game and replaces one field, so a refusal can come only from that field.
    auto with = [&](const char* key, json value) {
        json j = honest;
        j[key] = std::move(value);
        return j.dump();
    };
    // Keeps the token up to and including its dot and replaces the rest: "17.<secret>" becomes
    // "17." and 64 letters a. The player exists, so the secret itself has to be compared.
    const std::string otherSecret = token.substr(0, token.find('.') + 1) + std::string(64, 'a');
    struct Case {
        const char* name;
        std::string body;
        std::string token;
        int status;
        const char* code;
    };
    // A missing or wrong token gets 401, a body of the wrong form 400, and a well-formed replay
    // the server won't take 422. Length is refused at two points: `MaxMoves + 1` letters are read
    // and then refused with 422, while 400 * 1024 = 409,600 letters make the body itself too
    // large, 413.
    const std::vector<Case> cases{
        {"no token", honest.dump(), "", 401, "no_token"},
        {"a token of no player", honest.dump(), "999999." + std::string(64, 'f'), 401, "bad_token"},
        {"a token with another secret", honest.dump(), otherSecret, 401, "bad_token"},
        {"a token that isn't one", honest.dump(), "'; DROP TABLE players; --", 401, "bad_token"},
        {"malformed JSON", "{\"version\": ", token, 400, "bad_json"},
        {"a replay cut short", honest.dump().substr(0, 60), token, 400, "bad_json"},
        {"not an object", "[1, 2, 3]", token, 400, "bad_type"},
        {"arrays nested 100,000 deep", std::string(100'000, '[') + std::string(100'000, ']'), token, 400, "bad_type"},
        {"broken UTF-8", "{\"version\": \"\xff\xfe\"}", token, 400, "bad_json"},
        {"a seed that is a string", with("seed", "12"), token, 400, "bad_type"},
        {"a negative seed", with("seed", -5), token, 400, "bad_type"},
        {"moves that are a number", with("moves", 5), token, 400, "bad_type"},
        {"a move that is no direction", with("moves", "LRX"), token, 400, "bad_move"},
        {"a score that is a float", with("score", 12.5), token, 400, "bad_type"},
        {"a board of four rows", with("board", json::array({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}})), token, 400, "bad_type"},
        {"a purchase of item 12", with("purchases", json::array({{{"before", 0}, {"item", 12}, {"row", 0}, {"col", 0}}})), token, 400, "out_of_range"},
        {"an unknown version", with("version", "99.0"), token, 422, "unknown_version"},
        {"an SQL-looking version", with("version", "0'; DROP TABLE games; --"), token, 422, "unknown_version"},
        {"an unknown level", with("level", 8192), token, 422, "unknown_level"},
        {"a huge move list", with("moves", std::string(server::MaxMoves + 1, 'l')), token, 422, "replay_too_long"},
        {"an oversized body", with("moves", std::string(400 * 1024, 'l')), token, 413, "too_large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = api.Send("POST", "/v1/games", c.body, c.token);
        EXPECT_EQ(a.status, c.status) << a.body.dump();
        // Stops here if the body isn't an object, since the lines below index it by key.
        ASSERT_TRUE(a.body.is_object()) << "status " << a.status;
        EXPECT_EQ(a.body["error"]["code"], c.code) << a.body.dump();
        EXPECT_FALSE(a.body["error"]["message"].get<std::string>().empty());
    }
    // These carry no token, so the player's own line gets 401. The level with SQL text after its
    // number has to be refused as a whole, not read as 2048.
    const std::vector<std::pair<std::string, int>> gets{{"/v1/leaderboard?level=512", 400}, {"/v1/leaderboard?limit=0", 400},
                                                        {"/v1/leaderboard?limit=1000", 400}, {"/v1/leaderboard?level=2048%27%20OR%201%3D1", 400},
                                                        {"/v1/players/me", 401}, {"/v1/nothing", 404}};
    for (const auto& [path, status] : gets) {
        SCOPED_TRACE(path);
        const Answer a = api.Send("GET", path);
        EXPECT_EQ(a.status, status);
        EXPECT_TRUE(a.body.contains("error")) << a.body.dump();
    }
    // Counted before the honest game goes in, so a single bad request that left a row would show.
    // The honest game's 201 then proves that the cases above were refused for their one change.
    EXPECT_EQ(StoredGames(), 0);
    // Still serving, and the same game once only: sent again it is refused.
    EXPECT_EQ(api.Send("POST", "/v1/games", honest.dump(), token).status, 201);
    const Answer again = api.Send("POST", "/v1/games", honest.dump(), token);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["error"]["code"], "duplicate_game");
    // Another player sending the same game is refused too: a duplicate is told by the game, not by
    // who sends it.
    EXPECT_EQ(api.Send("POST", "/v1/games", honest.dump(), api.NewPlayer()).status, 409);
    EXPECT_EQ(StoredGames(), 1);
}

TEST_P(ApiTest, EveryTokenAndAddressHasARateLimit) {
    Start({"--token-rate", "0.5", "--token-burst", "3", "--address-rate", "0.5", "--address-burst", "4"});
    Api api(server.Port());
    const std::string token = api.NewPlayer();
    int limited = 0;
    // A burst of 3 lets three of the six requests through and 6 - 3 = 3 get 429. The low rate
    // keeps the allowance from refilling noticeably while the loop runs.
    for (int i = 0; i < 6; ++i) limited += api.Send("GET", "/v1/players/me", "", token).status == 429;
    EXPECT_EQ(limited, 3);
    const Answer a = api.Send("GET", "/v1/players/me", "", token);
    EXPECT_EQ(a.status, 429);
    EXPECT_EQ(a.body["error"]["code"], "rate_limited");
    // Requests without a token count per address: the player made above took one.
    int addressLimited = 0;
    // Of the address's burst of 4 the new player took one, so three of these five pass and two are
    // refused. The requests with a token above must not have used this allowance, or more would
    // be.
    for (int i = 0; i < 5; ++i) addressLimited += api.Send("GET", "/v1/leaderboard").status == 429;
    EXPECT_EQ(addressLimited, 2);
}

TEST_P(ApiTest, EveryGameAnsweredAsStoredSurvivesTheServerBeingKilled) {
    // Limits high enough to stay out of the way: a game answered 429 would not be sent again by
    // the clients, and the repeats at the end all use one token.
    const std::vector<std::string> open{"--token-rate", "1000", "--token-burst", "1000", "--address-rate", "1000", "--address-burst", "1000"};
    Start(open);
    std::vector<std::string> tokens;
    {
        Api api(server.Port());
        for (int i = 0; i < 4; ++i) tokens.push_back(api.NewPlayer());
    }
    // Replays made first: the recorder and the clients shouldn't share the machine's time.
    std::vector<Replay> games;
    for (std::uint64_t seed = 1000; seed < 1160; ++seed) games.push_back(Honest(seed, 2048, 0, 0, 60));
    std::mutex lock;
    // Points into `games`, which must not grow or shrink from here on.
    std::vector<const Replay*> accepted;
    std::atomic<size_t> next{0};
    std::vector<std::thread> clients;
    for (size_t t = 0; t < tokens.size(); ++t)
        clients.emplace_back([&, t] {
            Api api(server.Port());
            // `next++` is atomic, so each index goes to one thread and no game is sent twice. A
            // thread ends when it draws an index past the last game.
            for (size_t i; (i = next++) < games.size();) {
                const Answer a = api.Submit(games[i], tokens[t]);
                // A game is noted only after its 201 has arrived, since that answer is the promise
                // being tested. One stored just before the kill may have lost its answer and isn't
                // in the list.
                if (a.status == 201) {
                    std::lock_guard hold(lock);
                    accepted.push_back(&games[i]);
                }
                if (a.status == 0) break;  // the server is gone
            }
        });
    // The kill must fall while games are still being sent; the two checks on `accepted` below fail
    // the test if it came too early or too late.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // SIGKILL can't be caught, so the server has no chance to flush or close anything.
    server.Kill(SIGKILL);
    for (auto& c : clients) c.join();
    EXPECT_EQ(server.Wait(), 128 + SIGKILL);
    ASSERT_GT(accepted.size(), 0u);
    ASSERT_LT(accepted.size(), games.size()) << "the server was killed after every game had been answered";

    Start(open);
    Api api(server.Port());
    // Each game answered 201 is stored: sending it again is refused as a duplicate.
    for (const Replay* r : accepted) EXPECT_EQ(api.Submit(*r, tokens[0]).status, 409) << "seed " << r->seed;
    // At least, not exactly: games stored whose answer was lost in the kill are counted here but
    // missing from `accepted`.
    EXPECT_GE(StoredGames(), static_cast<std::int64_t>(accepted.size()));
}

// Runs every test above once for each database; `Name` puts it at the end, as in
// Storage/ApiTest.EveryTokenAndAddressHasARateLimit/sqlite.
INSTANTIATE_TEST_SUITE_P(Storage, ApiTest, ::testing::Values("sqlite", "postgresql"), Name);

}  // namespace servertest
