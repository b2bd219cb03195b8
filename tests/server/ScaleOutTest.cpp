// Two server processes on one PostgreSQL database: either serves any player, a game is stored
// once whichever process gets it, and coins are spent once even when both are asked at once.
#include <gtest/gtest.h>
#include <httplib.h>

#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/ReplayRecorder.h"
#include "server/Storage.h"
#include "server/Verifier.h"
#include "tests/server/ServerTestSupport.h"

namespace servertest {

namespace {

using nlohmann::json;

json Call(int port, const std::string& method, const std::string& path, const std::string& token = "", const std::string& body = "", int* status = nullptr) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(60, 0);
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    auto r = method == "GET" ? c.Get(path.c_str(), h) : c.Post(path.c_str(), h, body, "application/json");
    if (status) *status = r ? r->status : 0;
    return r ? json::parse(r->body, nullptr, false) : json();
}

server::Replay Play(std::uint64_t seed, std::int32_t purse, double buy, std::size_t moves = 300) {
    static server::ReplayRecorder recorder(KARVO_ASSETS_DIR);
    std::mt19937_64 choices(seed);
    server::PlayStyle style;
    style.maxMoves = moves;
    style.buyChance = buy;
    style.frameStep = 1.0;
    return recorder.Play(seed, 2048, purse, choices, style);
}

}  // namespace

TEST(ScaleOut, TwoServerProcessesShareOnePostgresDatabase) {
    std::string why;
    PostgresCluster* cluster = PostgresCluster::Get(why);
    if (!cluster) GTEST_SKIP() << why;
    const std::string db = cluster->NewDatabase();
    ServerProcess a, b;
    ASSERT_TRUE(a.Start(db, {}, why)) << why;
    ASSERT_TRUE(b.Start(db, {}, why)) << why;

    const json player = Call(a.Port(), "POST", "/v1/players");
    const std::string token = player["token"];
    // Made on one, known to the other.
    EXPECT_EQ(Call(b.Port(), "GET", "/v1/players/me", token)["name"], player["name"]);

    // Coins for one purchase, earned in verified games sent to either process.
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        const json v = Call(seed % 2 ? a.Port() : b.Port(), "POST", "/v1/games", token, server::ReplayToJson(Play(seed, 0, 0)).dump());
        ASSERT_EQ(v["verified"], true) << v.dump();
    }
    const std::int64_t coins = Call(a.Port(), "GET", "/v1/players/me", token)["coins"];

    // Two games that each spend more than the other would leave, sent to both processes at the
    // same moment: only one can be paid.
    server::Verifier verifier(KARVO_ASSETS_DIR);
    auto need = [&](const server::Replay& r) {
        std::int64_t low = 0, high = coins;
        while (low < high) {
            const std::int64_t mid = (low + high) / 2;
            if (verifier.Verify(r, mid).verified) high = mid;
            else low = mid + 1;
        }
        return low;
    };
    auto net = [&](const server::Replay& r) {
        const server::Verdict v = verifier.Verify(r, coins);
        return v.coinsEarned - v.coinsSpent;
    };
    server::Replay first, second;
    for (std::uint64_t seed = 50; seed < 80 && first.purchases.empty(); ++seed) first = Play(seed, static_cast<std::int32_t>(coins), 0.3, 80);
    for (std::uint64_t seed = 90; seed < 130; ++seed) {
        second = Play(seed, static_cast<std::int32_t>(coins), 0.3, 80);
        if (!second.purchases.empty() && need(second) > coins + net(first) && need(first) > coins + net(second)) break;
        second = {};
    }
    ASSERT_FALSE(first.purchases.empty());
    ASSERT_FALSE(second.purchases.empty()) << "no pair of games that can't both be paid";
    json one, two;
    std::thread t1([&] { one = Call(a.Port(), "POST", "/v1/games", token, server::ReplayToJson(first).dump()); });
    std::thread t2([&] { two = Call(b.Port(), "POST", "/v1/games", token, server::ReplayToJson(second).dump()); });
    t1.join();
    t2.join();
    EXPECT_NE(one["verified"], two["verified"]) << one.dump() << two.dump();
    EXPECT_TRUE(one["reason"] == "not_enough_coins" || two["reason"] == "not_enough_coins");
    const json& paid = one["verified"] == true ? one : two;
    EXPECT_EQ(Call(b.Port(), "GET", "/v1/players/me", token)["coins"], coins + paid["coins"].get<std::int64_t>());

    // The same game sent to both at once is stored once.
    const std::string same = server::ReplayToJson(Play(777, 0, 0)).dump();
    int s1 = 0, s2 = 0;
    std::thread u1([&] { Call(a.Port(), "POST", "/v1/games", token, same, &s1); });
    std::thread u2([&] { Call(b.Port(), "POST", "/v1/games", token, same, &s2); });
    u1.join();
    u2.join();
    EXPECT_TRUE((s1 == 201 && s2 == 409) || (s1 == 409 && s2 == 201)) << s1 << " " << s2;

    // Both see one leaderboard.
    EXPECT_EQ(Call(a.Port(), "GET", "/v1/leaderboard?limit=100"), Call(b.Port(), "GET", "/v1/leaderboard?limit=100"));
    EXPECT_EQ(server::OpenStorage(db, 1)->CountGames(), 7);
}

}  // namespace servertest
