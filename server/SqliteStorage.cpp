/*
 * Keeps players, games and best scores in an SQLite database, with one connection for writing and
 * a small pool for reading. Local helpers own the raw handles: a statement is finalised and an
 * uncommitted transaction rolled back when their scope ends. A method takes its connection's mutex
 * before it builds statements, because connections are opened without a mutex of their own. A
 * submitted game goes from duplicate check through verdict to purse and best score in a single
 * transaction.
 */
#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include <system_error>

namespace server {

namespace {

// Run at every start, so each statement must do nothing when its table or index exists. The UNIQUE
// seed backs the duplicate check in SubmitGame. The best table holds one row per player and level,
// indexed in the order Leaderboard asks for.
const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS players (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    token_hash TEXT NOT NULL,
    coins INTEGER NOT NULL DEFAULT 0,
    achievement INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS games (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    seed INTEGER NOT NULL UNIQUE,
    level INTEGER NOT NULL,
    score INTEGER NOT NULL,
    claimed_score INTEGER NOT NULL,
    verified INTEGER NOT NULL,
    reason TEXT NOT NULL,
    won INTEGER NOT NULL,
    coins_earned INTEGER NOT NULL,
    coins_spent INTEGER NOT NULL,
    moves INTEGER NOT NULL,
    replay TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS games_by_player ON games(player_id);
CREATE TABLE IF NOT EXISTS best (
    player_id INTEGER NOT NULL,
    level INTEGER NOT NULL,
    score INTEGER NOT NULL,
    game_id INTEGER NOT NULL,
    PRIMARY KEY (player_id, level)
);
CREATE INDEX IF NOT EXISTS best_by_score ON best(level, score DESC, game_id);
)sql";

[[noreturn]] void Throw(sqlite3* db, const std::string& what) {
    throw StorageError("SQLite: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// One prepared statement, reset when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) Throw(db, "preparing a statement");
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int i, std::int64_t v) {
        if (sqlite3_bind_int64(stmt, i, v) != SQLITE_OK) Throw(db, "binding a value");
        return *this;
    }
    Statement& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the string may go away before
        // Step runs.
        if (sqlite3_bind_text(stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK) Throw(db, "binding a value");
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Throw(db, "running a statement");
    }
    // SQLITE_CONSTRAINT is an answer here, not a failure.
    int StepCode() { return sqlite3_step(stmt); }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt, col); }
    bool Null(int col) const { return sqlite3_column_type(stmt, col) == SQLITE_NULL; }
    std::string Text(int col) const {
        // The text is asked for first, as that call may convert the value; the byte count then
        // fits the converted form. A NULL column gives an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
    }

private:
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw StorageError(std::string("SQLite: ") + text);
    }
}

// NOFOLLOW refuses a path that is a symbolic link, and NOMUTEX leaves locking to the Connection's
// own mutex. The caller owns the handle and closes it.
sqlite3* Open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    // No URI: the name is a file's name and nothing else.
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle: its error text must be copied before it is
        // closed.
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw StorageError("SQLite: can't open " + file.string() + ": " + why);
    }
    sqlite3_busy_timeout(db, 10'000);
    sqlite3_extended_result_codes(db, 0);
    return db;
}

// Rolls back unless committed.
class Transaction {
public:
    Transaction(sqlite3* db, const char* begin) : db(db) { Exec(db, begin); }
    ~Transaction() {
        if (!done) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        // The flag is set only after COMMIT succeeds, so a failed commit is still rolled back.
        Exec(db, "COMMIT");
        done = true;
    }

private:
    sqlite3* db;
    bool done = false;
};

}  // namespace

SqliteStorage::SqliteStorage(const std::filesystem::path& path, int readerCount) : file(path) {
    writer.db = Open(file);
    // WAL: readers go on while a game is written; a commit is in the log before it returns, so a
    // killed process loses nothing it answered for.
    Exec(writer.db, "PRAGMA journal_mode=WAL");
    // With WAL, NORMAL syncs the log at checkpoints rather than at each commit: a power cut,
    // unlike a killed process, may lose the latest commits.
    Exec(writer.db, "PRAGMA synchronous=NORMAL");
    // SQLite keeps this setting per connection; the readers go without it, as they only select.
    Exec(writer.db, "PRAGMA foreign_keys=ON");
    Exec(writer.db, Schema);
    // The readers open once the schema exists. There is at least one even for a count of 0 or
    // less, since Reader() takes a remainder by their number.
    for (int i = 0; i < std::max(1, readerCount); ++i) {
        auto c = std::make_unique<Connection>();
        c->db = Open(file);
        readers.push_back(std::move(c));
    }
}

SqliteStorage::~SqliteStorage() {
    for (auto& c : readers) sqlite3_close(c->db);
    sqlite3_close(writer.db);
}

// Picks a connection without keeping it locked; the caller locks it, and may wait there if another
// thread was faster. With four readers, next at 2 and reader 2 busy, reader 3 is returned and next
// becomes (2 + 1 + 1) % 4 = 0.
SqliteStorage::Connection& SqliteStorage::Reader() {
    std::lock_guard hold(pick);
    // Try a free one first; else wait on the next in turn.
    for (size_t i = 0; i < readers.size(); ++i) {
        Connection& c = *readers[(next + i) % readers.size()];
        if (c.lock.try_lock()) {
            c.lock.unlock();
            next = (next + i + 1) % readers.size();
            return c;
        }
    }
    Connection& c = *readers[next];
    next = (next + 1) % readers.size();
    return c;
}

std::int64_t SqliteStorage::CreatePlayer(const std::string& name, const std::string& tokenHash) {
    std::lock_guard hold(writer.lock);
    Statement insert(writer.db, "INSERT INTO players(name, token_hash) VALUES(?, ?)");
    insert.Bind(1, name).Bind(2, tokenHash);
    insert.Step();
    // The last row id belongs to the connection, so it must be read before writer.lock lets
    // another insert in.
    return sqlite3_last_insert_rowid(writer.db);
}

std::optional<PlayerRecord> SqliteStorage::FindPlayer(std::int64_t id) {
    Connection& c = Reader();
    std::lock_guard hold(c.lock);
    Statement select(c.db, "SELECT id, name, token_hash, coins, achievement FROM players WHERE id = ?");
    select.Bind(1, id);
    if (!select.Step()) return std::nullopt;
    return PlayerRecord{select.Int(0), select.Text(1), select.Text(2), select.Int(3), select.Int(4) != 0};
}

SubmitResult SqliteStorage::SubmitGame(std::int64_t playerId, const Replay& replay, const std::string& replayJson,
                                       const std::function<Verdict(std::int64_t purse)>& verify) {
    std::lock_guard hold(writer.lock);
    sqlite3* db = writer.db;
    SubmitResult result;
    // IMMEDIATE takes the database's write lock now, so the purse read below can't change before
    // it is credited, even by another process. The early returns roll back while writer.lock is
    // still held.
    Transaction tx(db, "BEGIN IMMEDIATE");
    {
        Statement seen(db, "SELECT 1 FROM games WHERE seed = ?");
        seen.Bind(1, SeedKey(replay.seed));
        if (seen.Step()) {
            result.status = SubmitStatus::Duplicate;
            return result;
        }
    }
    std::int64_t purse = 0;
    {
        Statement player(db, "SELECT coins FROM players WHERE id = ?");
        player.Bind(1, playerId);
        if (!player.Step()) {
            result.status = SubmitStatus::NoPlayer;
            return result;
        }
        purse = player.Int(0);
    }
    // Runs with the lock and the transaction held: a verify that wrote through this storage would
    // block on itself, and one that throws undoes the submit.
    result.verdict = verify(purse);
    const Verdict& v = result.verdict;
    std::int64_t gameId = 0;
    {
        // A refused game is stored too, with its reason, so its seed is used up and sending it
        // again gives Duplicate. Both the replayed score and the claimed one are kept.
        Statement insert(db,
                         "INSERT INTO games(player_id, seed, level, score, claimed_score, verified, reason, won, coins_earned, "
                         "coins_spent, moves, replay) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(1, playerId).Bind(2, SeedKey(replay.seed)).Bind(3, replay.level).Bind(4, v.score).Bind(5, replay.score);
        insert.Bind(6, v.verified ? 1 : 0).Bind(7, v.reason).Bind(8, v.won ? 1 : 0).Bind(9, v.coinsEarned).Bind(10, v.coinsSpent);
        insert.Bind(11, static_cast<std::int64_t>(replay.moves.size())).Bind(12, replayJson);
        insert.Step();
        gameId = sqlite3_last_insert_rowid(db);
    }
    if (v.verified) {
        // Adds the net change, which may be negative: a purse of 50 with 30 earned and 40 spent
        // becomes 40. MAX keeps an achievement once it is won.
        Statement credit(db, "UPDATE players SET coins = coins + ?, achievement = MAX(achievement, ?) WHERE id = ?");
        credit.Bind(1, v.coinsEarned - v.coinsSpent).Bind(2, v.won ? 1 : 0).Bind(3, playerId);
        credit.Step();
        // Only a strictly higher score replaces the row, so on a tie the earlier game keeps its
        // place.
        Statement best(db,
                       "INSERT INTO best(player_id, level, score, game_id) VALUES(?, ?, ?, ?) ON CONFLICT(player_id, level) "
                       "DO UPDATE SET score = excluded.score, game_id = excluded.game_id WHERE excluded.score > best.score");
        best.Bind(1, playerId).Bind(2, replay.level).Bind(3, v.score).Bind(4, gameId);
        best.Step();
    }
    tx.Commit();
    return result;
}

std::vector<LeaderboardEntry> SqliteStorage::Leaderboard(int level, int limit) {
    Connection& c = Reader();
    std::lock_guard hold(c.lock);
    // Equal scores are ordered by game id, lower first, and get ranks of their own: 700, 700 and
    // 500 rank 1, 2 and 3.
    Statement select(c.db,
                     "SELECT p.name, b.score FROM best b JOIN players p ON p.id = b.player_id WHERE b.level = ? "
                     "ORDER BY b.score DESC, b.game_id LIMIT ?");
    select.Bind(1, level).Bind(2, limit);
    std::vector<LeaderboardEntry> out;
    while (select.Step()) out.push_back({static_cast<std::int64_t>(out.size()) + 1, select.Text(0), static_cast<std::int32_t>(select.Int(1))});
    return out;
}

std::optional<PlayerSummary> SqliteStorage::Summary(std::int64_t playerId, int level) {
    Connection& c = Reader();
    std::lock_guard hold(c.lock);
    Transaction tx(c.db, "BEGIN");  // one snapshot for the three reads
    PlayerSummary s;
    {
        Statement player(c.db, "SELECT name, achievement, coins FROM players WHERE id = ?");
        player.Bind(1, playerId);
        if (!player.Step()) return std::nullopt;
        s.name = player.Text(0);
        s.achievement = player.Int(1) != 0;
        s.coins = player.Int(2);
    }
    Statement best(c.db, "SELECT score, game_id FROM best WHERE player_id = ? AND level = ?");
    best.Bind(1, playerId).Bind(2, level);
    if (best.Step()) {
        s.best = static_cast<std::int32_t>(best.Int(0));
        // Counts the rows that Leaderboard would put ahead, so the two agree. For 900 in game 4,
        // 700 in game 2 and 700 in game 9, game 9 has two ahead and ranks 3.
        Statement ahead(c.db, "SELECT COUNT(*) FROM best WHERE level = ? AND (score > ? OR (score = ? AND game_id < ?))");
        ahead.Bind(1, level).Bind(2, best.Int(0)).Bind(3, best.Int(0)).Bind(4, best.Int(1));
        ahead.Step();
        s.rank = ahead.Int(0) + 1;
    }
    tx.Commit();
    return s;
}

std::int64_t SqliteStorage::CountGames() {
    Connection& c = Reader();
    std::lock_guard hold(c.lock);
    Statement count(c.db, "SELECT COUNT(*) FROM games");
    count.Step();
    return count.Int(0);
}

}  // namespace server
