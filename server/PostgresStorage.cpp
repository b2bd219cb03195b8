/*
 * Keeps players, games and best scores in PostgreSQL through a bounded pool of connections that
 * threads can share. A storage call runs inside WithConnection, takes a Lease and opens a
 * transaction on it; writes last only once committed, so an early return or an exception undoes
 * them. The transaction is declared after the lease and so ends before the connection goes back to
 * `idle`. `lock` guards `idle` and `open`, and `freed` wakes a thread waiting for a connection.
 */
#include "server/PostgresStorage.h"

#include <pqxx/pqxx>

namespace server {

namespace {

// IF NOT EXISTS leaves a table that is already there as it is, so changing a column here doesn't
// change an existing database. The UNIQUE on seed is what insert_game's ON CONFLICT relies on.
const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS players (
    id BIGSERIAL PRIMARY KEY,
    name TEXT NOT NULL,
    token_hash TEXT NOT NULL,
    coins BIGINT NOT NULL DEFAULT 0,
    achievement BOOLEAN NOT NULL DEFAULT FALSE
);
CREATE TABLE IF NOT EXISTS games (
    id BIGSERIAL PRIMARY KEY,
    player_id BIGINT NOT NULL REFERENCES players(id),
    seed BIGINT NOT NULL UNIQUE,
    level INTEGER NOT NULL,
    score INTEGER NOT NULL,
    claimed_score BIGINT NOT NULL,
    verified BOOLEAN NOT NULL,
    reason TEXT NOT NULL,
    won BOOLEAN NOT NULL,
    coins_earned BIGINT NOT NULL,
    coins_spent BIGINT NOT NULL,
    moves INTEGER NOT NULL,
    replay TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS games_by_player ON games(player_id);
CREATE TABLE IF NOT EXISTS best (
    player_id BIGINT NOT NULL,
    level INTEGER NOT NULL,
    score INTEGER NOT NULL,
    game_id BIGINT NOT NULL,
    PRIMARY KEY (player_id, level)
);
CREATE INDEX IF NOT EXISTS best_by_score ON best(level, score DESC, game_id);
)sql";

// Prepared statements belong to one database session, so each new connection needs them again.
// Parameters go by position: a change to a statement's $n must be made at its exec_prepared call
// too.
void Prepare(pqxx::connection& c) {
    c.prepare("create_player", "INSERT INTO players(name, token_hash) VALUES($1, $2) RETURNING id");
    c.prepare("find_player", "SELECT id, name, token_hash, coins, achievement FROM players WHERE id = $1");
    c.prepare("seen_seed", "SELECT 1 FROM games WHERE seed = $1");
    c.prepare("hold_player", "SELECT coins FROM players WHERE id = $1 FOR UPDATE");
    c.prepare("insert_game",
              "INSERT INTO games(player_id, seed, level, score, claimed_score, verified, reason, won, coins_earned, coins_spent, moves, replay) "
              "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT (seed) DO NOTHING RETURNING id");
    c.prepare("credit", "UPDATE players SET coins = coins + $1, achievement = achievement OR $2 WHERE id = $3");
    // Only a strictly higher score replaces a best: after 40 in game 5, another 40 in game 9
    // changes nothing, so the player keeps the earlier game's place among equals.
    c.prepare("best",
              "INSERT INTO best(player_id, level, score, game_id) VALUES($1, $2, $3, $4) ON CONFLICT (player_id, level) "
              "DO UPDATE SET score = excluded.score, game_id = excluded.game_id WHERE excluded.score > best.score");
    c.prepare("leaderboard",
              "SELECT p.name, b.score FROM best b JOIN players p ON p.id = b.player_id WHERE b.level = $1 "
              "ORDER BY b.score DESC, b.game_id LIMIT $2");
    c.prepare("summary_player", "SELECT name, achievement, coins FROM players WHERE id = $1");
    c.prepare("summary_best", "SELECT score, game_id FROM best WHERE player_id = $1 AND level = $2");
    // Counts the entries the leaderboard puts before this one. The condition must match that
    // statement's ORDER BY, or a player's rank would differ from their place in the list.
    c.prepare("summary_ahead", "SELECT COUNT(*) FROM best WHERE level = $1 AND (score > $2 OR (score = $2 AND game_id < $3))");
    c.prepare("count_games", "SELECT COUNT(*) FROM games");
}

}  // namespace

// A connection of the pool for one call; a broken one is dropped rather than given back.
class PostgresStorage::Lease {
public:
    explicit Lease(PostgresStorage& pool) : pool(pool) {
        std::unique_lock hold(pool.lock);
        // `open` counts leased and idle connections together. With limit 2, one leased and none
        // idle, the call goes on to make a second; with both leased it waits for a Lease to end.
        pool.freed.wait(hold, [&] { return !pool.idle.empty() || pool.open < pool.limit; });
        if (!pool.idle.empty()) {
            c = std::move(pool.idle.back());
            pool.idle.pop_back();
            return;
        }
        // The place is counted before the lock is let go, so other threads can't pass the limit
        // while this one connects, yet they can still take and return connections meanwhile.
        ++pool.open;
        hold.unlock();
        try {
            c = pool.Connect();
        } catch (...) {
            // The destructor doesn't run when the constructor throws, so the place is given back
            // here; otherwise each failed connect would shrink the pool for good.
            std::lock_guard again(pool.lock);
            --pool.open;
            pool.freed.notify_one();
            throw;
        }
    }
    ~Lease() {
        std::lock_guard hold(pool.lock);
        if (c && c->is_open() && !broken) pool.idle.push_back(std::move(c));
        else --pool.open;
        pool.freed.notify_one();
    }
    pqxx::connection& operator*() { return *c; }
    void Broken() { broken = true; }

private:
    PostgresStorage& pool;
    std::unique_ptr<pqxx::connection> c;
    bool broken = false;
};

namespace {

// Runs a call on a leased connection; libpqxx's failures become StorageError.
template <class F>
auto WithConnection(PostgresStorage& self, F&& body) {
    // broken_connection derives from pqxx::failure, so it must be caught first to keep its own
    // message. A StorageError thrown inside the body passes unchanged instead of being wrapped
    // again.
    try {
        return body();
    } catch (const pqxx::broken_connection& e) {
        throw StorageError(std::string("PostgreSQL: the connection broke: ") + e.what());
    } catch (const pqxx::failure& e) {
        throw StorageError(std::string("PostgreSQL: ") + e.what());
    } catch (const std::exception& e) {
        if (dynamic_cast<const StorageError*>(&e)) throw;
        throw StorageError(std::string("PostgreSQL: ") + e.what());
    }
    (void)self;
}

}  // namespace

// A count of 0 or less becomes 1; otherwise, once the first connection was dropped, no Lease could
// open another and calls would wait forever.
PostgresStorage::PostgresStorage(const std::string& where, int connections) : uri(where), limit(std::max(1, connections)) {
    WithConnection(*this, [&] {
        auto c = Connect();
        pqxx::work tx(*c);
        // One process makes the schema at a time; the others wait and find it made.
        tx.exec("SELECT pg_advisory_xact_lock(2048049)");
        tx.exec(Schema);
        tx.commit();
        std::lock_guard hold(lock);
        idle.push_back(std::move(c));
        ++open;
        return 0;
    });
}

PostgresStorage::~PostgresStorage() = default;

std::unique_ptr<pqxx::connection> PostgresStorage::Connect() {
    auto c = std::make_unique<pqxx::connection>(uri);
    Prepare(*c);
    return c;
}

std::int64_t PostgresStorage::CreatePlayer(const std::string& name, const std::string& tokenHash) {
    return WithConnection(*this, [&] {
        Lease c(*this);
        try {
            pqxx::work tx(*c);
            const auto r = tx.exec_prepared1("create_player", name, tokenHash);
            tx.commit();
            return r[0].as<std::int64_t>();
        } catch (const pqxx::broken_connection&) {
            // Marked before the exception leaves this function, because the Lease's destructor
            // then decides whether the connection returns to the pool.
            c.Broken();
            throw;
        }
    });
}

std::optional<PlayerRecord> PostgresStorage::FindPlayer(std::int64_t id) {
    return WithConnection(*this, [&]() -> std::optional<PlayerRecord> {
        Lease c(*this);
        try {
            pqxx::read_transaction tx(*c);
            const auto r = tx.exec_prepared("find_player", id);
            if (r.empty()) return std::nullopt;
            return PlayerRecord{r[0][0].as<std::int64_t>(), r[0][1].as<std::string>(), r[0][2].as<std::string>(),
                                r[0][3].as<std::int64_t>(), r[0][4].as<bool>()};
        } catch (const pqxx::broken_connection&) {
            c.Broken();
            throw;
        }
    });
}

SubmitResult PostgresStorage::SubmitGame(std::int64_t playerId, const Replay& replay, const std::string& replayJson,
                                         const std::function<Verdict(std::int64_t purse)>& verify) {
    return WithConnection(*this, [&] {
        Lease c(*this);
        try {
            SubmitResult result;
            pqxx::work tx(*c);
            // FOR UPDATE locks the player's row until the transaction ends, so one player's
            // submissions run in turn and each sees the purse the last one left: from 100 coins, a
            // verified game earning 30 and spending 50 leaves 80 for the next verify.
            const auto held = tx.exec_prepared("hold_player", playerId);
            if (held.empty()) {
                result.status = SubmitStatus::NoPlayer;
                return result;
            }
            // Checked before verify, so a seed already stored costs no verification.
            if (!tx.exec_prepared("seen_seed", SeedKey(replay.seed)).empty()) {
                result.status = SubmitStatus::Duplicate;
                return result;
            }
            // The row lock and the connection are held while this runs, so a `verify` that calls
            // this storage could wait forever for a free connection.
            result.verdict = verify(held[0][0].as<std::int64_t>());
            const Verdict& v = result.verdict;
            const auto inserted = tx.exec_prepared("insert_game", playerId, SeedKey(replay.seed), replay.level, v.score, replay.score, v.verified,
                                                   v.reason, v.won, v.coinsEarned, v.coinsSpent, static_cast<std::int64_t>(replay.moves.size()),
                                                   replayJson);
            // Another process stored the same seed meanwhile.
            if (inserted.empty()) {
                result.status = SubmitStatus::Duplicate;
                return result;
            }
            // A game that fails verification is still stored, which uses up its seed, but it moves
            // no coins and sets no best.
            if (v.verified) {
                tx.exec_prepared("credit", v.coinsEarned - v.coinsSpent, v.won, playerId);
                tx.exec_prepared("best", playerId, replay.level, v.score, inserted[0][0].as<std::int64_t>());
            }
            tx.commit();
            return result;
        } catch (const pqxx::broken_connection&) {
            c.Broken();
            throw;
        }
    });
}

std::vector<LeaderboardEntry> PostgresStorage::Leaderboard(int level, int count) {
    return WithConnection(*this, [&] {
        Lease c(*this);
        try {
            pqxx::read_transaction tx(*c);
            std::vector<LeaderboardEntry> out;
            // The place is the number of rows already taken plus one, so equal scores still get
            // different places.
            for (const auto& row : tx.exec_prepared("leaderboard", level, count))
                out.push_back({static_cast<std::int64_t>(out.size()) + 1, row[0].as<std::string>(), row[1].as<std::int32_t>()});
            return out;
        } catch (const pqxx::broken_connection&) {
            c.Broken();
            throw;
        }
    });
}

std::optional<PlayerSummary> PostgresStorage::Summary(std::int64_t playerId, int level) {
    return WithConnection(*this, [&]() -> std::optional<PlayerSummary> {
        Lease c(*this);
        try {
            // Repeatable read: the three reads see one moment.
            pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> tx(*c);
            const auto player = tx.exec_prepared("summary_player", playerId);
            if (player.empty()) return std::nullopt;
            PlayerSummary s;
            s.name = player[0][0].as<std::string>();
            s.achievement = player[0][1].as<bool>();
            s.coins = player[0][2].as<std::int64_t>();
            const auto best = tx.exec_prepared("summary_best", playerId, level);
            if (!best.empty()) {
                s.best = best[0][0].as<std::int32_t>();
                // With 50 from game 3 and 40 from games 5 and 9, the player of game 9 has two
                // entries ahead and so rank 3.
                const auto ahead = tx.exec_prepared1("summary_ahead", level, best[0][0].as<std::int64_t>(), best[0][1].as<std::int64_t>());
                s.rank = ahead[0].as<std::int64_t>() + 1;
            }
            return std::optional<PlayerSummary>(s);
        } catch (const pqxx::broken_connection&) {
            c.Broken();
            throw;
        }
    });
}

std::int64_t PostgresStorage::CountGames() {
    return WithConnection(*this, [&] {
        Lease c(*this);
        pqxx::read_transaction tx(*c);
        return tx.exec_prepared1("count_games")[0].as<std::int64_t>();
    });
}

}  // namespace server
