/*
 * Checks and converts replays between JSON and the Replay struct. ParseReplay takes the fields in
 * a fixed order, version, seed, level, moves, purchases, score and board, and stops at the first
 * one that fails, with the reason in the ReplayError. The order matters for purchases, whose
 * positions are checked against the moves already read. ReplayToJson writes the same keys back
 * without checking anything. Nothing here plays the game: score and board are taken as claims
 * within a range.
 */
#include "game/replay/Replay.h"

#include <algorithm>

#include "BuildSettings.h"

namespace game::replay {

namespace {

using nlohmann::json;

// Returns false in every case, so a check can fill the error and leave its function in one
// statement.
bool Fail(ReplayError& error, int status, std::string code, std::string message) {
    error = {status, std::move(code), std::move(message)};
    return false;
}

// An integer of the JSON within [low, high]; a float, a string or a bool is not one.
bool ReadInt(const json& value, const char* where, std::int64_t low, std::int64_t high, std::int64_t& out, ReplayError& error) {
    if (!value.is_number_integer())
        return Fail(error, 400, "bad_type", std::string(where) + " must be an integer, not " + value.type_name());
    // A value above 2^63-1 would turn negative if read as signed, so unsigned numbers are compared
    // as unsigned. The callers here all pass a low of 0, which leaves just the upper bound to
    // test.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(high))
            return Fail(error, 400, "out_of_range", std::string(where) + " must lie between " + std::to_string(low) + " and " + std::to_string(high));
        out = static_cast<std::int64_t>(u);
        return true;
    }
    // The value is stored before its range is tested, so after a failure it may hold the refused
    // number; callers must return without using it.
    out = value.get<std::int64_t>();
    if (out < low || out > high)
        return Fail(error, 400, "out_of_range", std::string(where) + " must lie between " + std::to_string(low) + " and " + std::to_string(high));
    return true;
}

// Gives a pointer into the object itself, valid while that JSON lives unchanged. When the key is
// absent the error is already filled, so callers just return false.
const json* Member(const json& object, const char* key, ReplayError& error) {
    auto it = object.find(key);
    if (it == object.end()) {
        Fail(error, 400, "missing_field", std::string("the replay has no \"") + key + "\"");
        return nullptr;
    }
    return &*it;
}

}  // namespace

// Holds one entry, the version this program was built as, made on the first call and shared by
// later ones.
const std::vector<std::string>& KnownVersions() {
    static const std::vector<std::string> versions{build::AppVersion};
    return versions;
}

bool ParseReplay(const json& body, Replay& out, ReplayError& error) {
    if (!body.is_object()) return Fail(error, 400, "bad_type", std::string("the replay must be a JSON object, not ") + body.type_name());
    // Clears what an earlier parse left, purchases above all, since they are appended below. After
    // a failure it holds the fields read so far, so it is meaningful just when the result is true.
    out = Replay{};

    const json* version = Member(body, "version", error);
    if (!version) return false;
    if (!version->is_string()) return Fail(error, 400, "bad_type", std::string("\"version\" must be a string, not ") + version->type_name());
    out.version = version->get<std::string>();
    const auto& known = KnownVersions();
    // An exact text match, made before the other fields are looked at: a replay of another version
    // gets 422 even if the rest of it is malformed.
    if (std::find(known.begin(), known.end(), out.version) == known.end()) {
        std::string list;
        for (auto& v : known) list += (list.empty() ? "" : ", ") + v;
        // The text is the client's: it is not echoed back, only its length could be.
        return Fail(error, 422, "unknown_version", "this server replays games of version " + list + " only");
    }

    const json* seed = Member(body, "seed", error);
    if (!seed) return false;
    // The library may hold a non-negative integer as signed or unsigned, and both are taken; -1 is
    // refused. Reading the seed as unsigned keeps the upper half of the range exact, up to 2^64-1.
    if (!seed->is_number_integer() || (seed->is_number_integer() && !seed->is_number_unsigned() && seed->get<std::int64_t>() < 0))
        return Fail(error, 400, "bad_type", "\"seed\" must be an integer from 0 to 2^64-1");
    out.seed = seed->get<std::uint64_t>();

    const json* level = Member(body, "level", error);
    if (!level) return false;
    std::int64_t n = 0;
    // The range is wider than the three levels on purpose: 512 passes here and gets the clearer
    // "unknown_level" below, while the bound keeps the cast to int lossless.
    if (!ReadInt(*level, "\"level\"", 0, 1 << 20, n, error)) return false;
    if (n != 1024 && n != 2048 && n != 4096) return Fail(error, 422, "unknown_level", "\"level\" must be 1024, 2048 or 4096");
    out.level = static_cast<int>(n);

    const json* moves = Member(body, "moves", error);
    if (!moves) return false;
    if (!moves->is_string()) return Fail(error, 400, "bad_type", std::string("\"moves\" must be a string, not ") + moves->type_name());
    // A reference, so an overlong text is refused before it is copied.
    const auto& text = moves->get_ref<const std::string&>();
    if (text.size() > MaxMoves)
        return Fail(error, 422, "replay_too_long", "a replay holds at most " + std::to_string(MaxMoves) + " moves; this one has " + std::to_string(text.size()));
    // Reports the first bad letter by its index from 0: "LRX" fails as move 2.
    for (size_t i = 0; i < text.size(); ++i)
        if (std::string_view("LRUDlrud").find(text[i]) == std::string_view::npos)
            return Fail(error, 400, "bad_move", "move " + std::to_string(i) + " is not one of L R U D l r u d");
    out.moves = text;

    const json* purchases = Member(body, "purchases", error);
    if (!purchases) return false;
    if (!purchases->is_array()) return Fail(error, 400, "bad_type", std::string("\"purchases\" must be an array, not ") + purchases->type_name());
    // Exactly MaxPurchases entries still pass; the count is tested before any entry is read.
    if (purchases->size() > MaxPurchases)
        return Fail(error, 422, "replay_too_long", "a replay holds at most " + std::to_string(MaxPurchases) + " purchases");
    std::uint32_t last = 0;
    for (size_t i = 0; i < purchases->size(); ++i) {
        const json& p = (*purchases)[i];
        const std::string where = "purchase " + std::to_string(i);
        if (!p.is_object()) return Fail(error, 400, "bad_type", where + " must be an object");
        Purchase bought;
        std::int64_t v = 0;
        // Presence is tested first because reading a missing key with [] on a const JSON object is
        // undefined behaviour.
        for (const char* key : {"before", "item", "row", "col"})
            if (!p.contains(key)) return Fail(error, 400, "missing_field", where + " has no \"" + key + "\"");
        // The upper bound is the number of moves itself, not one less: with 3 moves, 3 stands for
        // a purchase made after the last one.
        if (!ReadInt(p["before"], (where + " \"before\"").c_str(), 0, static_cast<std::int64_t>(out.moves.size()), v, error)) return false;
        bought.before = static_cast<std::uint32_t>(v);
        // Equal positions are allowed, since several tiles can be bought between two moves: 0, 4,
        // 4 passes, 4 then 2 is refused.
        if (bought.before < last) return Fail(error, 400, "bad_order", where + " comes before the purchase listed ahead of it");
        last = bought.before;
        if (!ReadInt(p["item"], (where + " \"item\"").c_str(), 0, 11, v, error)) return false;
        bought.item = static_cast<int>(v);
        // Rows and columns 0 to 4 are the indices of the five by five board.
        if (!ReadInt(p["row"], (where + " \"row\"").c_str(), 0, 4, v, error)) return false;
        bought.row = static_cast<int>(v);
        if (!ReadInt(p["col"], (where + " \"col\"").c_str(), 0, 4, v, error)) return false;
        bought.col = static_cast<int>(v);
        out.purchases.push_back(bought);
    }

    const json* score = Member(body, "score", error);
    if (!score) return false;
    // The claim must fit 32 bits although the field is wider.
    if (!ReadInt(*score, "\"score\"", 0, INT32_MAX, out.score, error)) return false;

    const json* board = Member(body, "board", error);
    if (!board) return false;
    // The shape is settled before any indexing, here for the rows and below for the columns of
    // each row.
    if (!board->is_array() || board->size() != 5) return Fail(error, 400, "bad_type", "\"board\" must be five rows of five numbers");
    for (size_t r = 0; r < 5; ++r) {
        const json& row = (*board)[r];
        if (!row.is_array() || row.size() != 5) return Fail(error, 400, "bad_type", "\"board\" row " + std::to_string(r) + " must hold five numbers");
        for (size_t c = 0; c < 5; ++c) {
            std::int64_t number = 0;
            if (!ReadInt(row[c], ("\"board\" row " + std::to_string(r) + " column " + std::to_string(c)).c_str(), 0, INT32_MAX, number, error))
                return false;
            out.board[r][c] = static_cast<int>(number);
        }
    }
    return true;
}

nlohmann::json ReplayToJson(const Replay& replay) {
    // Made as an array explicitly: a default JSON value is null, so a game without purchases would
    // be written as null and ParseReplay would refuse it.
    json purchases = json::array();
    for (const Purchase& p : replay.purchases)
        purchases.push_back({{"before", p.before}, {"item", p.item}, {"row", p.row}, {"col", p.col}});
    return {{"version", replay.version}, {"seed", replay.seed},   {"level", replay.level}, {"moves", replay.moves},
            {"purchases", purchases},   {"score", replay.score}, {"board", replay.board}};
}

}  // namespace game::replay
