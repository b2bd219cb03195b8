// Load on a running karvo2048-scores over loopback, bounded in count and time: concurrent game
// submissions (honest replays recorded on the real scene first), then concurrent leaderboard
// reads. Prints throughput and latency percentiles of each. With --fill N it first stores N
// verified games straight through the server's storage (a large leaderboard to read).
#include <httplib.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/ReplayRecorder.h"
#include "server/Storage.h"

namespace {

using Clock = std::chrono::steady_clock;

// What one Drive call measured. Failed requests keep their latency here too, so latencies.size()
// is the number of requests made and failed counts a part of them.
struct Figures {
    std::vector<double> latencies;  // seconds
    std::size_t failed = 0;
    double seconds = 0;
};

// Sorts the caller's latencies in place, as the percentiles below are read by position.
void Report(const char* what, Figures& f) {
    std::sort(f.latencies.begin(), f.latencies.end());
    // The value at index p * n, held to the last one, in milliseconds. With 200 latencies p50
    // reads index 100, p99 index 198, and p = 1 gives 200, which is cut to 199, the maximum. With
    // no latencies it is 0.
    auto pct = [&](double p) { return f.latencies.empty() ? 0.0 : f.latencies[std::min(f.latencies.size() - 1, static_cast<size_t>(p * static_cast<double>(f.latencies.size())))] * 1000; };
    std::printf("%s: %zu requests in %.2f s, %.0f/s; latency p50 %.2f ms, p99 %.2f ms, max %.2f ms; %zu failed\n", what, f.latencies.size(), f.seconds,
                static_cast<double>(f.latencies.size()) / f.seconds, pct(0.5), pct(0.99), pct(1.0), f.failed);
}

// Runs `clients` threads calling `one(client, i)` for i below `count` or until `seconds` pass.
template <class F>
Figures Drive(int port, int clients, std::size_t count, double seconds, F one) {
    Figures f;
    std::mutex lock;
    // Shared by the threads, so each index goes to one request only.
    std::atomic<std::size_t> next{0};
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&] {
            // A client for each thread, its connection kept open between requests, so a latency is
            // mostly the request itself and not a new connection.
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(30, 0);
            std::vector<double> mine;
            std::size_t bad = 0;
            // The time is checked before an index is taken, so none is used up after the end. Each
            // thread stops on its first index at or past count: with 1000 requests and 16 clients,
            // next ends at 1016 when time doesn't run out.
            for (std::size_t i; Clock::now() < end && (i = next++) < count;) {
                const auto t0 = Clock::now();
                const bool ok = one(c, i);
                mine.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
                bad += !ok;
            }
            // Each thread collects its own latencies and merges them once at its end, so the lock
            // is never waited for between timed requests.
            std::lock_guard hold(lock);
            f.latencies.insert(f.latencies.end(), mine.begin(), mine.end());
            f.failed += bad;
        });
    // The threads write to f, next and lock on this stack frame, so they must all have ended
    // before f is read or returned.
    for (auto& t : threads) t.join();
    // Taken after the joins: requests begun just before the end still finish and count, so this
    // can exceed the limit asked for.
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return f;
}

}  // namespace

// The phases run in a fixed order: the fill, the players, the submits, the reads. Failed requests
// in the timed phases show only in the printed figures and leave the exit code at 0.
int main(int argc, char** argv) {
    CLI::App cli{"Load on a karvo2048-scores at 127.0.0.1: submits, then leaderboard reads.", "karvo_scores_load"};
    int port = 8049, clients = 16, players = 64;
    std::size_t games = 1000, reads = 200'000, fill = 0;
    double seconds = 20;
    std::size_t movesPerGame = 150;
    std::string db;
    cli.add_option("--port", port, "the server's port on 127.0.0.1")->capture_default_str();
    cli.add_option("--clients", clients, "connections at once")->check(CLI::Range(1, 256))->capture_default_str();
    cli.add_option("--players", players, "players the games are spread over")->check(CLI::Range(1, 100000))->capture_default_str();
    cli.add_option("--games", games, "games to submit (recorded first)")->check(CLI::Range(0, 100000))->capture_default_str();
    cli.add_option("--moves", movesPerGame, "moves a game at most")->check(CLI::Range(1, 50000))->capture_default_str();
    cli.add_option("--reads", reads, "leaderboard reads at most")->check(CLI::Range(0, 10000000))->capture_default_str();
    cli.add_option("--seconds", seconds, "time each phase may take at most")->check(CLI::Range(0.1, 600.0))->capture_default_str();
    cli.add_option("--fill", fill, "store this many verified games straight into --db first")->check(CLI::Range(0, 10000000));
    cli.add_option("--db", db, "the server's database, for --fill");
    CLI11_PARSE(cli, argc, argv);

    if (fill > 0) {
        if (db.empty()) {
            std::cerr << "--fill needs --db\n";
            return 2;
        }
        auto storage = server::OpenStorage(db, 1);
        // One player for every ten games, and at least one: --fill 5 gives 5 / 10 = 0, and the
        // modulo by ids.size() below needs a player.
        const std::size_t fillPlayers = std::max<std::size_t>(1, fill / 10);
        std::vector<std::int64_t> ids;
        // Names keep four digits, 1000 to 9999, and repeat from the 9001st player on.
        for (std::size_t p = 0; p < fillPlayers; ++p) ids.push_back(storage->CreatePlayer("Player " + std::to_string(1000 + p % 9000), std::string(64, '0')));
        // A fixed seed: the same --fill spreads the same scores over the players in every run.
        std::mt19937_64 pick(1);
        const auto t0 = Clock::now();
        server::Replay r;
        r.version = server::KnownVersions().front();
        r.level = 2048;
        for (std::size_t g = 0; g < fill; ++g) {
            // The top bit is set and g fills the low bits, so no two games of one fill share a
            // seed.
            r.seed = (1ULL << 63) | g;
            // The verdict is made up here, with a score from 0 to 199,999, and no replay is
            // played: r has no moves, and only its seed changes between games.
            storage->SubmitGame(ids[pick() % ids.size()], r, "{}", [&](std::int64_t) {
                server::Verdict v;
                v.verified = true;
                v.score = static_cast<std::int32_t>(pick() % 200'000);
                return v;
            });
        }
        std::printf("filled %zu games of %zu players in %.1f s; %lld games stored\n", fill, fillPlayers,
                    std::chrono::duration<double>(Clock::now() - t0).count(), static_cast<long long>(storage->CountGames()));
    }

    std::vector<std::string> tokens;
    {
        httplib::Client c("127.0.0.1", port);
        for (int p = 0; p < players; ++p) {
            auto r = c.Post("/v1/players", "", "application/json");
            // No answer at all leaves r empty, so the status is printed only when there is one.
            if (!r || r->status != 201) {
                std::cerr << "can't make players at 127.0.0.1:" << port << (r ? ": status " + std::to_string(r->status) : "") << '\n';
                return 1;
            }
            tokens.push_back(nlohmann::json::parse(r->body)["token"]);
        }
    }

    // All games are recorded and serialized before Drive starts, so the submit figures hold none
    // of that work.
    std::vector<std::string> bodies;
    if (games > 0) {
        const auto t0 = Clock::now();
        server::ReplayRecorder recorder(KARVO_ASSETS_DIR);
        // Seeded from the clock, so each run submits other games than the last.
        std::mt19937_64 pick(Clock::now().time_since_epoch().count());
        std::size_t moves = 0;
        for (std::size_t g = 0; g < games; ++g) {
            std::mt19937_64 choices(pick());
            server::PlayStyle style;
            style.maxMoves = movesPerGame;
            style.buyChance = 0;
            style.frameStep = 1.0;
            // Levels take turns by game: 0 plays to 1024, 1 to 2048, 2 to 4096, and 3 to 1024
            // again.
            const server::Replay r = recorder.Play(pick(), std::array{1024, 2048, 4096}[g % 3], 0, choices, style);
            moves += r.moves.size();
            bodies.push_back(server::ReplayToJson(r).dump());
        }
        std::printf("recorded %zu games (%.0f moves each) in %.1f s\n", games, static_cast<double>(moves) / static_cast<double>(games),
                    std::chrono::duration<double>(Clock::now() - t0).count());
        Figures submits = Drive(port, clients, bodies.size(), seconds, [&](httplib::Client& c, std::size_t i) {
            // Games go round the players: with 64 of them, game 70 is sent with token 6.
            httplib::Headers h{{"Authorization", "Bearer " + tokens[i % tokens.size()]}};
            auto r = c.Post("/v1/games", h, bodies[i], "application/json");
            // A stored game isn't enough: the answer must also say it was verified. The text is
            // matched as it stands, so a space after the colon would count as a failure.
            return r && r->status == 201 && r->body.find("\"verified\":true") != std::string::npos;
        });
        Report("submit", submits);
    }
    if (reads > 0) {
        const char* levels[] = {"/v1/leaderboard?level=1024&limit=10", "/v1/leaderboard?level=2048&limit=10", "/v1/leaderboard?level=4096&limit=10"};
        Figures board = Drive(port, clients, reads, seconds, [&](httplib::Client& c, std::size_t i) {
            auto r = c.Get(levels[i % 3]);
            return r && r->status == 200;
        });
        Report("leaderboard", board);
        // A second full run with its own count and time limit, so the reads together may take
        // twice --seconds.
        Figures top = Drive(port, clients, reads, seconds, [&](httplib::Client& c, std::size_t) {
            auto r = c.Get("/v1/leaderboard?level=2048&limit=100");
            return r && r->status == 200;
        });
        Report("leaderboard limit=100", top);
    }
    return 0;
}
