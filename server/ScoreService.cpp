/*
 * Answers the four API requests: a new player, a submitted game, the leaderboard and a player's
 * own summary. Each runs inside Guarded, which turns exceptions into error responses. Requests
 * with a token go through Authenticate first, then have their input parsed, then reach the storage
 * for their answer; those without one pay from the address's bucket instead. Authenticate and
 * ReadLevel report failure by filling an error Response that the caller returns as it is.
 */
#include "server/ScoreService.h"

#include <charconv>

#include "server/Secrets.h"

namespace server {

namespace {

using nlohmann::json;

// A decimal integer in [low, high] from a query parameter.
bool ParseQueryInt(const std::string& text, long low, long high, long& out) {
    if (text.empty() || text.size() > 10) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars stops at the first character it can't use, so the end is compared too: "12x"
    // reads as 12 but is refused.
    return ec == std::errc() && end == text.data() + text.size() && out >= low && out <= high;
}

bool ReadLevel(const std::string* text, int& level, Response& error) {
    // A missing parameter means 2048; one that is present but bad is an error, not the default.
    level = 2048;
    if (!text) return true;
    long n = 0;
    if (!ParseQueryInt(*text, 0, 1 << 20, n) || (n != 1024 && n != 2048 && n != 4096)) {
        error = ErrorResponse(400, "bad_level", "level must be 1024, 2048 or 4096");
        return false;
    }
    level = static_cast<int>(n);
    return true;
}

}  // namespace

Response ErrorResponse(int status, const std::string& code, const std::string& message) {
    // nlohmann turns a list of pairs that begin with strings into an object, hence the nested
    // braces.
    return {status, {{"error", {{"code", code}, {"message", message}}}}};
}

ScoreService::ScoreService(Storage& s, Verifier& v, ServiceLimits l, std::function<void(const std::string&)> logLine)
    : storage(s), verifier(v), limits(l), tokenLimiter(l.tokenRate, l.tokenBurst), addressLimiter(l.addressRate, l.addressBurst),
      log(std::move(logLine)) {}

Response ScoreService::Guarded(const char* what, const std::function<Response()>& call) {
    try {
        return call();
    } catch (const StorageError& e) {
        // The exception's text goes to the log alone; the client gets a fixed message.
        log(std::string(what) + ": " + e.what());
        return ErrorResponse(503, "storage_unavailable", "the server can't reach its storage; try again later");
    } catch (const std::exception& e) {
        log(std::string(what) + ": " + e.what());
        return ErrorResponse(500, "server_error", "the server failed to answer");
    }
}

std::optional<PlayerRecord> ScoreService::Authenticate(const std::string& address, const std::string& authorization, Response& error) {
    // A wrong token costs the address it came from: guessing is limited like any request without
    // a token, and can't use up the limit of the player it names.
    const std::string from = "a" + address;
    auto refuse = [&](const char* code, const char* message) {
        addressLimiter.Allow(from);
        error = ErrorResponse(401, code, message);
        return std::nullopt;
    };
    // Looks without taking, so a good token costs its address nothing. An address that has used up
    // its bucket is turned away before the storage is asked, even with a good token.
    if (!addressLimiter.Has(from)) {
        error = ErrorResponse(429, "rate_limited", "too many requests from this address; slow down");
        return std::nullopt;
    }
    if (authorization.empty()) return refuse("no_token", "this request needs \"Authorization: Bearer TOKEN\"");
    const auto parts = ReadBearer(authorization);
    if (!parts) return refuse("bad_token", "the token is not one this server issues");
    auto player = storage.FindPlayer(parts->playerId);
    // An unknown player and a wrong secret get the same answer as a malformed token, so the reply
    // doesn't show which ids exist.
    if (!player || !SecretMatches(parts->secret, player->tokenHash)) return refuse("bad_token", "the token is not one this server issues");
    if (!tokenLimiter.Allow("p" + std::to_string(player->id))) {
        error = ErrorResponse(429, "rate_limited", "too many requests with this token; slow down");
        return std::nullopt;
    }
    return player;
}

Response ScoreService::CreatePlayer(const std::string& address) {
    return Guarded("creating a player", [&] {
        if (!addressLimiter.Allow("a" + address)) return ErrorResponse(429, "rate_limited", "too many requests from this address; slow down");
        const NewToken token = MakeSecret();
        // RandomBelow(9000) gives 0 to 8999, so names run from Player 1000 to Player 9999. Nothing
        // here keeps two players from sharing one; the token carries the id.
        const std::string name = "Player " + std::to_string(1000 + RandomBelow(9000));
        const std::int64_t id = storage.CreatePlayer(name, token.hash);
        // The secret goes out in this answer alone: the storage was given its hash, so it can't be
        // shown again.
        return Response{201, {{"id", id}, {"token", TokenOf(id, token.secret)}, {"name", name}}};
    });
}

Response ScoreService::SubmitGame(const std::string& address, const std::string& authorization, const std::string& body) {
    return Guarded("storing a game", [&] {
        Response error;
        const auto player = Authenticate(address, authorization, error);
        if (!player) return error;
        if (body.size() > limits.maxBody)
            return ErrorResponse(413, "too_large", "a request's body holds at most " + std::to_string(limits.maxBody) + " bytes");
        // With exceptions off, bad JSON comes back as a discarded value and becomes a 400; a throw
        // would reach Guarded and end as a 500.
        json parsed = json::parse(body, nullptr, false);
        if (parsed.is_discarded()) return ErrorResponse(400, "bad_json", "the body is not well-formed JSON");
        Replay replay;
        ReplayError bad;
        if (!ParseReplay(parsed, replay, bad)) return ErrorResponse(bad.status, bad.code, bad.message);
        // Stored as read, not as sent: what the database keeps is the replay and nothing else.
        const std::string kept = ReplayToJson(replay).dump();
        // The verdict is asked for from inside the storage call, because it depends on the purse
        // the storage hands over there; a balance read earlier could have been spent by another
        // submit.
        const SubmitResult result = storage.SubmitGame(player->id, replay, kept, [&](std::int64_t purse) { return verifier.Verify(replay, purse); });
        if (result.status == SubmitStatus::Duplicate)
            return ErrorResponse(409, "duplicate_game", "a game with this seed is stored already; each game has a seed of its own");
        // The player was found by Authenticate a moment ago, so this one has gone since.
        if (result.status == SubmitStatus::NoPlayer) return ErrorResponse(401, "bad_token", "the token is not one this server issues");
        const Verdict& v = result.verdict;
        // A game that fails verification is still answered with 201, with verified false and a
        // reason. coins is the net change: 40 earned and 100 spent gives -60.
        json answer = {{"verified", v.verified}, {"score", v.score}, {"won", v.won}, {"coins", v.coinsEarned - v.coinsSpent}};
        answer["reason"] = v.verified ? json(nullptr) : json(v.reason);
        if (!v.verified) answer["detail"] = v.detail;
        return Response{201, answer};
    });
}

Response ScoreService::Leaderboard(const std::string& address, const std::string* levelText, const std::string* limitText) {
    return Guarded("reading the leaderboard", [&] {
        if (!addressLimiter.Allow("a" + address)) return ErrorResponse(429, "rate_limited", "too many requests from this address; slow down");
        Response error;
        int level = 0;
        if (!ReadLevel(levelText, level, error)) return error;
        long limit = 10;
        if (limitText && !ParseQueryInt(*limitText, 1, limits.maxLeaderboard, limit))
            return ErrorResponse(400, "bad_limit", "limit must be a whole number from 1 to " + std::to_string(limits.maxLeaderboard));
        json entries = json::array();
        for (const LeaderboardEntry& e : storage.Leaderboard(level, static_cast<int>(limit)))
            entries.push_back({{"rank", e.rank}, {"name", e.name}, {"score", e.score}});
        return Response{200, {{"level", level}, {"entries", entries}}};
    });
}

Response ScoreService::Me(const std::string& address, const std::string& authorization, const std::string* levelText) {
    return Guarded("reading a player", [&] {
        Response error;
        const auto player = Authenticate(address, authorization, error);
        if (!player) return error;
        int level = 0;
        if (!ReadLevel(levelText, level, error)) return error;
        const auto s = storage.Summary(player->id, level);
        if (!s) return ErrorResponse(401, "bad_token", "the token is not one this server issues");
        // rank and best are sent as null when the summary has no value for them.
        return Response{200, {{"name", s->name},
                              {"level", level},
                              {"rank", s->rank ? json(*s->rank) : json(nullptr)},
                              {"best", s->best ? json(*s->best) : json(nullptr)},
                              {"achievement", s->achievement},
                              {"coins", s->coins}}};
    });
}

}  // namespace server
