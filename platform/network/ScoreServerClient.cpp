/*
 * Signs a player in to a score server, sends finished games to it and builds leaderboard pages
 * from its JSON answers. Start loads the stored queue and the kept player; while there is no
 * token, Flush sends nothing. SubmitReplay writes a game to the store before Flush sends it, and
 * the game leaves the queue once an answer settles it. Each handler starts the next step itself,
 * and Poll picks up again after a failure once the pause is over. The flags signingIn and sending
 * allow one sign-in and one game under way at a time.
 */
#include "platform/network/ScoreServerClient.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

using nlohmann::json;

// A token as the server makes them (ID.SECRET in hex); anything else in the store is not one.
bool PlausibleToken(const std::string& text) {
    // From 1 to 256 characters, lower-case hex digits and dots only: "ab12.ff" passes, "AB12"
    // doesn't. Where the dots stand isn't checked.
    return !text.empty() && text.size() <= 256 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '.'; });
}

// What an error answer says, for a log line: its code and message, short and printable.
std::string Why(const HttpResponse& answer) {
    // Status 0 stands for a request that got no answer, so there is no body to look into.
    if (answer.status == 0) return "no answer (" + answer.error + ")";
    std::string out = "status " + std::to_string(answer.status);
    // Parsing without exceptions gives a discarded value for a body that is no JSON. is_object()
    // is false for it, so an HTML error page leaves just the status in the text.
    const json body = json::parse(answer.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_object()) {
        const json& e = body["error"];
        if (e.contains("code") && e["code"].is_string()) out += ", " + e["code"].get<std::string>();
        if (e.contains("message") && e["message"].is_string()) out += ": " + e["message"].get<std::string>().substr(0, 200);
    }
    // A line break in the server's message would otherwise split the log line. The cast matters
    // where char is signed: bytes of UTF-8 text would be negative there and be blanked as well.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

// Failures worth another try with the same game: no answer, too many requests (429) and server
// errors. Flush drops a game on a status such as 400, which is neither in here nor handled before.
bool Transient(int status) {
    return status == 0 || status == 429 || status >= 500;
}

// A missing key and a value of another type both give "", so callers need one test for the two.
std::string String(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON integer counts: 12 is taken, while 12.0 and "12" give nothing.
std::optional<std::int64_t> Integer(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

}  // namespace

// The store and the transport are held by reference and must outlive their use here. The network
// status and the log may be null.
ScoreServerClient::ScoreServerClient(ScoreServerConfig c, engine::PreferenceStore& p, HttpTransport& h, const NetworkStatus* n,
                                     engine::Log* l)
    : config(std::move(c)), prefs(p), http(h), network(n), log(l) {}

// Destroying `alive` is what makes answers still to come fall away. Callers still waiting in
// authAnswers are not called.
ScoreServerClient::~ScoreServerClient() = default;

// Puts the address's path before the API path, so "/scores" and "/v1/games" become
// "/scores/v1/games", and ties the handler to the client's lifetime.
template <class F>
void ScoreServerClient::Send(HttpRequest request, F handle) {
    request.path = config.url.base + request.path;
    std::weak_ptr<char> here = alive;
    http.Send(std::move(request), [here, handle = std::move(handle)](HttpResponse answer) mutable {
        // The handlers capture a bare `this`, so this test has to come before the call. It relies
        // on answers being handled on the thread that destroys the client.
        if (here.expired()) return;
        handle(answer);
    });
}

// Asked by SignIn and Flush before they send. A null network status counts as a network that is
// up.
bool ScoreServerClient::NetworkDown() const {
    return !config.url.Loopback() && network && network->InternetReachability() == Reachability::NotReachable;
}

// A pause of zero means no failure yet. With the default settings the waits are 5, 10, 20, 40, 80
// and 160 seconds, then 300, since 320 is over the limit. Sign-in and sending pass their own pair,
// so trouble with one doesn't delay the other.
void ScoreServerClient::Backoff(Clock::time_point& next, std::chrono::milliseconds& pause) {
    pause = pause.count() == 0 ? config.retryFirst : std::min(pause * 2, config.retryMost);
    next = Clock::now() + pause;
}

void ScoreServerClient::Start() {
    if (started) return;
    started = true;
    // Loaded before any sign-in, because a sign-in that succeeds goes straight on to Flush.
    LoadWaiting();
    const json kept = json::parse(prefs.GetString(ScoresPlayerKey), nullptr, false);
    // The address is compared as text: the same server written with an added "/" counts as another
    // one, and its kept token isn't used.
    if (kept.is_object() && String(kept, "server") == config.url.text && PlausibleToken(String(kept, "token"))) {
        token = String(kept, "token");
        name = String(kept, "name");
        Info("score server " + config.url.text + ": signed in as " + name + ", the player kept from an earlier run");
        Check();
        Flush();
        return;
    }
    // A player kept for another server is no error and is passed over without a word. Its entry is
    // replaced once the new sign-in succeeds.
    if (prefs.HasKey(ScoresPlayerKey) && (!kept.is_object() || String(kept, "server") == config.url.text))
        Error("the kept score server player in " + std::string(ScoresPlayerKey) + " can't be read: a new player is made");
    SignIn();
}

// The kept player is asked for once a run: a server that no longer knows it (a new database)
// answers 401, and a new player is made.
void ScoreServerClient::Check() {
    // Statuses other than 200 and 401 change nothing: a server that is down for the moment doesn't
    // cost the player the kept token.
    Send({"GET", "/v1/players/me", "", token}, [this](const HttpResponse& answer) {
        if (answer.status == 200) {
            const json body = json::parse(answer.body, nullptr, false);
            if (body.is_object() && !String(body, "name").empty() && String(body, "name") != name) {
                name = String(body, "name");
                KeepPlayer();
            }
        } else if (answer.status == 401) {
            Info("score server " + config.url.text + " no longer knows the kept player: a new one is made");
            // The token must go first, since SignIn returns at once while there is one.
            token.clear();
            SignIn();
        }
    });
}

// Creates a new player. Once past the guard, each way out ends in SignedIn, so callers of
// Authenticate get their answer on failure too.
void ScoreServerClient::SignIn() {
    if (signingIn || !token.empty()) return;
    // No network counts as a failed attempt: those who wait hear false now, and Poll tries again
    // after the pause.
    if (NetworkDown()) {
        Backoff(nextSignIn, signInPause);
        SignedIn(false);
        return;
    }
    signingIn = true;
    Send({"POST", "/v1/players", "", ""}, [this](const HttpResponse& answer) {
        signingIn = false;
        const json body = json::parse(answer.body, nullptr, false);
        if (answer.status == 201 && body.is_object() && PlausibleToken(String(body, "token"))) {
            token = String(body, "token");
            name = String(body, "name");
            // The next failure, perhaps much later, starts again from the shortest pause.
            signInPause = {};
            KeepPlayer();
            Info("score server " + config.url.text + ": signed in as " + name + ", a new player");
            SignedIn(true);
            // Games that waited for want of a token can go now.
            Flush();
            return;
        }
        if (answer.status == 201) Error("score server " + config.url.text + ": the new player's answer can't be read: not signed in");
        else Error("score server " + config.url.text + ": signing in failed, " + Why(answer));
        Backoff(nextSignIn, signInPause);
        SignedIn(false);
    });
}

void ScoreServerClient::SignedIn(bool success) {
    // The list is taken out before the calls, because an answer may call Authenticate again, which
    // would add to the vector while the loop walks it.
    auto answers = std::move(authAnswers);
    authAnswers.clear();
    for (auto& answer : answers)
        if (answer) answer(success);
}

void ScoreServerClient::Authenticate(ServiceAnswer answer) {
    if (!token.empty()) {
        if (answer) answer(true);
        return;
    }
    // Queued before SignIn, which without a network answers within the call. The attempt is made
    // at once, even while Poll still waits for nextSignIn.
    authAnswers.push_back(std::move(answer));
    if (!signingIn) SignIn();
}

void ScoreServerClient::KeepPlayer() {
    // The address is stored beside the token so that Start can tell which server the token belongs
    // to.
    prefs.SetString(ScoresPlayerKey, json{{"server", config.url.text}, {"token", token}, {"name", name}}.dump());
    prefs.Save();
}

void ScoreServerClient::LoadWaiting() {
    // The store replaces what is in memory, so loading a second time, as when a game was submitted
    // before Start, doubles nothing.
    waiting.clear();
    if (!prefs.HasKey(ScoresWaitingKey)) return;
    const json kept = json::parse(prefs.GetString(ScoresWaitingKey), nullptr, false);
    if (!kept.is_array()) {
        // Set aside rather than dropped: the games in it may still be read by hand.
        const std::string damaged = std::string(ScoresWaitingKey) + ".damaged";
        // Copied under the other key first and deleted after, so the text is never without a place
        // in the store.
        prefs.SetString(damaged, prefs.GetString(ScoresWaitingKey));
        prefs.DeleteKey(ScoresWaitingKey);
        prefs.Save();
        Error("the games waiting for the score server in " + std::string(ScoresWaitingKey) + " can't be read: they are kept aside in " + damaged);
        return;
    }
    // Entries that aren't objects are skipped. The rest are written out anew, so their spacing may
    // differ from the text once submitted.
    for (const json& game : kept)
        if (game.is_object()) waiting.push_back(game.dump());
}

// Rewrites the whole queue. Each text is parsed so that the store holds an array of objects, the
// form LoadWaiting takes back, and an empty queue removes the key.
void ScoreServerClient::KeepWaiting() {
    json list = json::array();
    for (const std::string& game : waiting) list.push_back(json::parse(game, nullptr, false));
    if (waiting.empty()) prefs.DeleteKey(ScoresWaitingKey);
    else prefs.SetString(ScoresWaitingKey, list.dump());
    prefs.Save();
}

void ScoreServerClient::SubmitReplay(std::string replayJson) {
    // KeepWaiting parses each queued text again and counts on it being JSON, so anything else is
    // stopped here.
    if (!json::accept(replayJson)) {
        Error("a finished game's replay is no JSON: it isn't sent to the score server");
        return;
    }
    // Before Start the queue in memory doesn't hold the stored games yet, and KeepWaiting would
    // overwrite them with this one alone.
    if (!started) LoadWaiting();
    waiting.push_back(std::move(replayJson));
    // With a limit of 20, the 21st game pushes out the one at the front.
    while (waiting.size() > config.queueLimit) {
        waiting.pop_front();
        Error("score server " + config.url.text + ": " + std::to_string(config.queueLimit) +
              " finished games wait already: the oldest is dropped");
    }
    // Stored before it is sent, so the game is still there if the program ends during the request.
    KeepWaiting();
    // A new game is worth a try at once, whatever the pause since the last failure.
    sendPause = {};
    nextSend = {};
    Flush();
}

// Sends the oldest game. When it is settled the handler calls Flush again, which empties the queue
// one game after another.
void ScoreServerClient::Flush() {
    if (sending || token.empty() || waiting.empty() || Clock::now() < nextSend) return;
    if (NetworkDown()) {
        // Logged once for a whole stretch of trouble; the flag is cleared when a game is settled.
        if (!sendTroubleLogged) Info("no network: " + std::to_string(waiting.size()) + " finished game(s) wait for the score server");
        sendTroubleLogged = true;
        Backoff(nextSend, sendPause);
        return;
    }
    sending = true;
    // A copy, because SubmitReplay may drop the front of the queue during the request. The handler
    // finds the game again by its text.
    const std::string game = waiting.front();
    Send({"POST", "/v1/games", game, token}, [this, game](const HttpResponse& answer) {
        sending = false;
        // The queue may have changed meanwhile (a game dropped from a full one): only this game goes.
        auto done = [&] {
            auto it = std::find(waiting.begin(), waiting.end(), game);
            if (it != waiting.end()) waiting.erase(it);
            // Runs even when the game was no longer in the queue, so the store matches memory
            // either way.
            KeepWaiting();
            sendPause = {};
            nextSend = {};
            sendTroubleLogged = false;
        };
        const json body = json::parse(answer.body, nullptr, false);
        // A game stored unranked is settled too. A 201 without a boolean "verified" falls through
        // to the branch for unreadable answers.
        if (answer.status == 201 && body.is_object() && body.contains("verified") && body["verified"].is_boolean()) {
            const auto score = Integer(body, "score");
            const std::string scoreText = score ? std::to_string(*score) : "?";
            if (body["verified"].get<bool>())
                Info("score server " + config.url.text + ": a finished game was verified with a score of " + scoreText);
            else
                Info("score server " + config.url.text + ": a finished game was stored unranked (" + String(body, "reason") + ", score " + scoreText + ")");
            done();
            Flush();
            return;
        }
        // The server has this game, for instance from an earlier try whose answer was lost, so it
        // is settled like a fresh one.
        if (answer.status == 409) {
            Info("score server " + config.url.text + ": a finished game was there already");
            done();
            Flush();
            return;
        }
        // The game stays at its place in the queue. A successful SignIn calls Flush, which sends
        // it with the new player's token.
        if (answer.status == 401) {
            Info("score server " + config.url.text + " no longer knows the player: a new one is made, the games wait");
            token.clear();
            SignIn();
            return;
        }
        if (answer.status == 201 || answer.status == 200) {
            // Kept: if the server stored it, the next try is answered "there already".
            Error("score server " + config.url.text + ": the answer to a finished game can't be read (status " +
                  std::to_string(answer.status) + "): the game waits and goes again");
            Backoff(nextSend, sendPause);
            return;
        } else if (!Transient(answer.status)) {
            // Sending it again would bring the same refusal, and as the oldest goes first, it
            // would hold up the games behind it.
            Error("score server " + config.url.text + " refuses a finished game for good (" + Why(answer) + "): it is dropped");
            done();
            Flush();
            return;
        } else if (!sendTroubleLogged) {
            Error("score server " + config.url.text + ": a finished game can't be sent now, " + Why(answer) + "; " +
                  std::to_string(waiting.size()) + " wait");
        }
        sendTroubleLogged = true;
        Backoff(nextSend, sendPause);
    });
}

void ScoreServerClient::Poll() {
    if (!started) return;
    const auto now = Clock::now();
    // Signing in comes first. While that is under way or pausing, the second branch may still call
    // Flush, which returns for want of a token.
    if (token.empty() && !signingIn && now >= nextSignIn) SignIn();
    else if (!waiting.empty() && !sending && now >= nextSend) Flush();
}

// Asks twice, one request after the other: first the board, without a token, then the player's own
// line. The answer is called once, at the end, and gets false only when the board itself fails.
void ScoreServerClient::FetchLeaderboard(std::int32_t level, LeaderboardAnswer answer) {
    // Level 3 with 10 rows gives "/v1/leaderboard?level=3&limit=10", then
    // "/v1/players/me?level=3".
    const std::string query = "?level=" + std::to_string(level);
    Send({"GET", "/v1/leaderboard" + query + "&limit=" + std::to_string(config.leaderboardRows), "", ""},
         [this, level, query, answer](const HttpResponse& board) {
             const json body = json::parse(board.body, nullptr, false);
             LeaderboardPage page;
             page.level = level;
             // The order counts: [] on a const object must not be used with a missing key, so
             // contains() comes before it.
             if (board.status != 200 || !body.is_object() || !body.contains("entries") || !body["entries"].is_array()) {
                 Error("score server " + config.url.text + ": the leaderboard can't be read, " +
                       (board.status == 200 ? std::string("its answer is not a leaderboard") : Why(board)));
                 if (answer) answer(false, page);
                 return;
             }
             for (const json& row : body["entries"]) {
                 // A row of the wrong form is left out, while a missing rank or score becomes 0.
                 if (!row.is_object()) continue;
                 LeaderboardEntry entry;
                 entry.rank = Integer(row, "rank").value_or(0);
                 entry.name = String(row, "name");
                 entry.score = Integer(row, "score").value_or(0);
                 page.entries.push_back(std::move(entry));
             }
             // Looked at when the board arrives, so a sign-in that finished meanwhile still brings
             // the player's line.
             if (token.empty()) {
                 if (answer) answer(true, page);
                 return;
             }
             // The handler fills in its own copy of the page, hence mutable.
             Send({"GET", "/v1/players/me" + query, "", token}, [this, page, answer](const HttpResponse& me) mutable {
                 const json mine = json::parse(me.body, nullptr, false);
                 if (me.status == 200 && mine.is_object()) {
                     page.playerName = String(mine, "name");
                     page.playerRank = Integer(mine, "rank");
                     page.playerBest = Integer(mine, "best");
                     page.achievement = mine.contains("achievement") && mine["achievement"].is_boolean() && mine["achievement"].get<bool>();
                     // Rank and name must both match, so another player with the same rank isn't
                     // marked. Without a rank no row is.
                     for (LeaderboardEntry& entry : page.entries)
                         entry.mine = page.playerRank && entry.rank == *page.playerRank && entry.name == page.playerName;
                 } else {
                     // The board is still good, so the answer below stays true and just lacks the
                     // player's part.
                     Error("score server " + config.url.text + ": the player's own line can't be read, " + Why(me));
                 }
                 if (answer) answer(true, page);
             });
         });
}

}  // namespace platform
