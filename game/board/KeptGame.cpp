#include "game/board/KeptGame.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <vector>

#include "engine/runtime/Engine.h"
#include "game/menu/LevelSelector.h"

namespace game {

namespace {

constexpr std::string_view Version = "v1";
constexpr std::string_view ReplayVersion = "v2";
// A cell is the power of two of its tile in one base-32 digit: 0 for none, 1 for a 2, u for 2^30.
constexpr std::string_view CellDigits = "0123456789abcdefghijklmnopqrstu";

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Plain decimal digits, no sign, within the range of T (a stored integer, a seed).
template <class T>
std::optional<T> Decimal(std::string_view text) {
    if (text.empty() || text.size() > 20 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> Number(std::string_view text) {
    return Decimal<std::int32_t>(text);
}

std::optional<std::uint64_t> Number64(std::string_view text) {
    return Decimal<std::uint64_t>(text);
}

// A piece of the damaged text for the log: short, and nothing but printable ASCII.
std::string Quoted(std::string_view text, size_t most = 16) {
    std::string out = "'";
    for (char c : text.substr(0, most)) out += c >= 0x20 && c < 0x7f ? c : '?';
    return out + (text.size() > most ? "...'" : "'");
}


// The v2 fields after the board: "SEED DRAWS MOVES PURCHASES", the last two counts of what the
// chunk keys hold.
bool ParseReplayFields(const std::vector<std::string_view>& words, KeptGame& game, std::string& why) {
    const auto seed = Number64(words[4]);
    const auto drawn = Number64(words[5]);
    const auto moves = Number64(words[6]);
    const auto bought = Number64(words[7]);
    if (!seed || !drawn || !moves || !bought) {
        why = std::string("its ") +
              (!seed ? "seed " + Quoted(words[4]) : !drawn ? "draw count " + Quoted(words[5]) : !moves ? "move count " + Quoted(words[6]) : "purchase count " + Quoted(words[7])) +
              " is not a plain decimal number";
        return false;
    }
    if (*moves > replay::MaxMoves || *bought > replay::MaxPurchases) {
        why = "its replay holds " + (*moves > replay::MaxMoves ? std::to_string(*moves) + " moves, more than " + std::to_string(replay::MaxMoves)
                                                                 : std::to_string(*bought) + " purchases, more than " + std::to_string(replay::MaxPurchases));
        return false;
    }
    game.replay.emplace();
    game.replay->seed = *seed;
    game.draws = *drawn;
    game.moveCount = static_cast<std::size_t>(*moves);
    game.purchaseCount = static_cast<std::size_t>(*bought);
    return true;
}

// A chunk's key, built in place: one is written with every move.
class ChunkKey {
public:
    ChunkKey(std::string_view kind, size_t index) {
        char* at = std::copy(KeptGameKey.begin(), KeptGameKey.end(), text);
        *at++ = '.';
        at = std::copy(kind.begin(), kind.end(), at);
        *at++ = '.';
        size = static_cast<size_t>(std::to_chars(at, text + sizeof text, index).ptr - text);
    }
    operator std::string_view() const { return {text, size}; }
    std::string Text() const { return {text, size}; }

private:
    char text[64];  // the longest kind is 6 characters, an index 20 digits
    size_t size = 0;
};

std::string PurchaseText(const replay::Purchase& p) {
    return std::to_string(p.before) + '.' + std::to_string(p.item) + '.' + std::to_string(p.row) + '.' + std::to_string(p.col);
}

// The moves and purchases the header counts, from their chunk keys; false with `why` when one is
// missing or damaged.
bool ReadReplayChunks(const engine::PreferenceStore& prefs, KeptGame& game, std::string& why) {
    replay::Replay& r = *game.replay;
    for (size_t k = 0; k * KeptMovesPerChunk < game.moveCount; ++k) {
        const std::string key = ChunkKey("moves", k).Text();
        const std::string text = prefs.GetString(key);
        const size_t want = std::min(KeptMovesPerChunk, game.moveCount - k * KeptMovesPerChunk);
        if (text.size() != want) {
            why = key + " holds " + std::to_string(text.size()) + " moves, not " + std::to_string(want);
            return false;
        }
        if (const size_t bad = text.find_first_not_of("LRUDlrud"); bad != std::string::npos) {
            why = key + " holds " + Quoted(text.substr(bad, 1)) + ", none of L R U D l r u d";
            return false;
        }
        r.moves += text;
    }
    for (size_t k = 0; k * KeptPurchasesPerChunk < game.purchaseCount; ++k) {
        const std::string key = ChunkKey("bought", k).Text();
        const std::string text = prefs.GetString(key);
        const auto items = Split(text, ',');
        const size_t want = std::min(KeptPurchasesPerChunk, game.purchaseCount - k * KeptPurchasesPerChunk);
        if (items.size() != want) {
            why = key + " holds " + std::to_string(items.size()) + " purchases, not " + std::to_string(want);
            return false;
        }
        for (std::string_view item : items) {
            const auto parts = Split(item, '.');
            std::optional<std::int32_t> v[4];
            if (parts.size() == 4)
                for (size_t i = 0; i < 4; ++i) v[i] = Number(parts[i]);
            const bool read = parts.size() == 4 && v[0] && v[1] && v[2] && v[3];
            const std::uint32_t last = r.purchases.empty() ? 0u : r.purchases.back().before;
            if (!read || static_cast<std::size_t>(*v[0]) > game.moveCount || static_cast<std::uint32_t>(*v[0]) < last || *v[1] > 11 ||
                *v[2] > 4 || *v[3] > 4) {
                why = key + " holds " + Quoted(item) + ", not BEFORE.ITEM.ROW.COL in order (item 0 to 11, row and column 0 to 4)";
                return false;
            }
            r.purchases.push_back({static_cast<std::uint32_t>(*v[0]), *v[1], *v[2], *v[3]});
        }
    }
    return true;
}

// A board that is full with no equal neighbours has ended; one without a tile never began.
bool InPlay(const std::array<std::int32_t, 25>& numbers) {
    if (std::all_of(numbers.begin(), numbers.end(), [](std::int32_t n) { return n == 0; })) return false;
    for (size_t i = 0; i < 25; ++i) {
        if (numbers[i] == 0) return true;
        if (i % 5 < 4 && numbers[i] == numbers[i + 1]) return true;
        if (i < 20 && numbers[i] == numbers[i + 5]) return true;
    }
    return false;
}

void DropChunks(engine::PreferenceStore& prefs, std::string_view kind, size_t from) {
    for (size_t k = from; prefs.HasKey(ChunkKey(kind, k)); ++k) prefs.DeleteKey(ChunkKey(kind, k));
}

// The longest text: "v2 ", two 32-bit numbers, the 25 cells and four 64-bit ones, with their blanks.
using KeptText = std::array<char, 160>;

// The kept game's text, built in place: it is written with every move.
std::string_view FormatInto(const KeptGame& game, KeptText& text) {
    // Kept short, one character a cell, one a move.
    char* const buffer = text.data();
    char* at = buffer;
    auto put = [&](std::string_view part) { at = std::copy(part.begin(), part.end(), at); };
    auto number = [&](auto n) { at = std::to_chars(at, buffer + text.size(), n).ptr; };
    put(game.replay ? ReplayVersion : Version);
    put(" ");
    number(game.level);
    put(" ");
    number(game.score);
    put(" ");
    // A number that is no tile (a board set by hand) is written so that the reader drops the game.
    // Without a branch a cell: a board's numbers are random enough to defeat the predictor.
    static constexpr std::string_view DigitOrNone = "0123456789abcdefghijklmnopqrstu?";
    static_assert(DigitOrNone.substr(0, 31) == CellDigits);
    for (std::int32_t n : game.numbers) {
        const auto u = static_cast<std::uint32_t>(n);
        const std::uint32_t tile = static_cast<std::uint32_t>((u & (u - 1)) == 0) & static_cast<std::uint32_t>(u <= (1u << 30)) &
                                   static_cast<std::uint32_t>(u != 0);
        const std::uint32_t none = static_cast<std::uint32_t>(u != 0) & ~tile;
        const auto power = static_cast<std::uint32_t>(std::countr_zero(u | (1u << 31)));
        // A tile its power, an empty cell 0, anything else the '?' at 31: masks, not branches.
        *at++ = DigitOrNone[(power & (0u - tile)) | (31u & (0u - none))];
    }
    if (game.replay) {
        const replay::Replay& r = *game.replay;
        for (std::uint64_t n : {r.seed, game.draws, std::uint64_t{r.moves.size()}, std::uint64_t{r.purchases.size()}}) {
            put(" ");
            number(n);
        }
    }
    return {buffer, static_cast<size_t>(at - buffer)};
}

}  // namespace

std::string FormatKeptGame(const KeptGame& game) {
    KeptText text;
    return std::string(FormatInto(game, text));
}

std::optional<KeptGame> ParseKeptGame(std::string_view text, std::string& why) {
    const auto words = Split(text, ' ');
    const bool withReplay = words[0] == ReplayVersion;
    if (words[0] != Version && !withReplay) {
        why = "it begins " + Quoted(words[0]) + ", not the version " + std::string(Version) + " or " + std::string(ReplayVersion);
        return std::nullopt;
    }
    if (words.size() != (withReplay ? 8u : 4u)) {
        why = "it holds " + std::to_string(words.size()) + " fields, not the " +
              (withReplay ? "8 of v2 (version, level, score, board, seed, draws, moves, purchases)" : "4 of v1 (version, level, score, board)");
        return std::nullopt;
    }
    KeptGame game;
    if (withReplay && !ParseReplayFields(words, game, why)) return std::nullopt;
    const auto level = Number(words[1]);
    const auto score = Number(words[2]);
    if (!level || !score) {
        why = std::string("its ") + (!level ? "level " + Quoted(words[1]) : "score " + Quoted(words[2])) +
              " is not a plain decimal number";
        return std::nullopt;
    }
    game.level = *level;
    game.score = *score;
    const std::string_view board = words[3];
    if (board.size() != 25) {
        why = "its board holds " + std::to_string(board.size()) + " cells, not 25";
        return std::nullopt;
    }
    for (size_t c = 0; c < 25; ++c) {
        const size_t power = CellDigits.find(board[c]);
        if (power == std::string_view::npos) {
            why = "cell " + std::to_string(c + 1) + " of its board, " + Quoted(board.substr(c, 1)) +
                  ", is no tile (0 for none, 1 to 9 and a to u for 2 to 2^30)";
            return std::nullopt;
        }
        game.numbers[c] = power == 0 ? 0 : 1 << power;
    }
    if (std::find(GoalLevels.begin(), GoalLevels.end(), game.level) == GoalLevels.end()) {
        why = "its level " + std::to_string(game.level) + " is none of 1024, 2048 and 4096";
        return std::nullopt;
    }
    if (!InPlay(game.numbers)) {
        why = "its board has no move left";
        return std::nullopt;
    }
    if (game.replay) {
        game.replay->level = game.level;
        game.replay->score = game.score;
    }
    return game;
}

std::optional<KeptGame> ReadKeptGame(engine::Engine& engine) {
    engine::PreferenceStore& prefs = engine.Prefs();
    if (!prefs.HasKey(KeptGameKey)) return std::nullopt;
    std::string why;
    const auto stored = prefs.Get(KeptGameKey);
    const std::string* text = stored ? std::get_if<std::string>(&*stored) : nullptr;
    std::optional<KeptGame> game;
    if (!text) why = "it is not a text";
    else game = ParseKeptGame(*text, why);
    if (game && game->replay && !ReadReplayChunks(prefs, *game, why)) {
        // The board is still the player's: the game goes on, without a replay to send.
        engine.GetLog().Error("the kept game's replay can't be read (" + why + "): the game goes on, but it won't be sent to a score server");
        game->replay.reset();
        DropChunks(prefs, "moves", 0);
        DropChunks(prefs, "bought", 0);
        prefs.Save();
    }
    if (game) return game;
    engine.GetLog().Error("the kept game in " + std::string(KeptGameKey) + " can't be read (" + why + "): it is dropped");
    DropKeptGame(engine);
    return std::nullopt;
}

void StoreKeptGame(engine::Engine& engine, const KeptGame& game, KeptChunks& stored) {
    engine::PreferenceStore& prefs = engine.Prefs();
    const size_t moves = game.replay ? game.replay->moves.size() : 0;
    const size_t purchases = game.replay ? game.replay->purchases.size() : 0;
    // A replay shorter than what is stored (one forgotten) leaves no chunk of it behind.
    if (stored.moves > moves) DropChunks(prefs, "moves", 0), stored.moves = 0;
    if (stored.purchases > purchases) DropChunks(prefs, "bought", 0), stored.purchases = 0;
    if (game.replay) {
        // Only the chunks from the one the last keep ended in change: a move writes one short
        // chunk however long the game is.
        const replay::Replay& r = *game.replay;
        for (size_t k = stored.moves / KeptMovesPerChunk; k * KeptMovesPerChunk < moves; ++k)
            prefs.SetString(ChunkKey("moves", k), std::string_view(r.moves).substr(k * KeptMovesPerChunk, KeptMovesPerChunk));
        for (size_t k = stored.purchases / KeptPurchasesPerChunk; k * KeptPurchasesPerChunk < purchases; ++k) {
            std::string text;
            for (size_t i = k * KeptPurchasesPerChunk; i < std::min(purchases, (k + 1) * KeptPurchasesPerChunk); ++i)
                text += (text.empty() ? "" : ",") + PurchaseText(r.purchases[i]);
            prefs.SetString(ChunkKey("bought", k), text);
        }
        stored = {moves, purchases};
    }
    KeptText text;
    prefs.SetString(KeptGameKey, FormatInto(game, text));
    prefs.Save();
}

void DropKeptGame(engine::Engine& engine) {
    engine::PreferenceStore& prefs = engine.Prefs();
    if (!prefs.HasKey(KeptGameKey) && !prefs.HasKey(ChunkKey("moves", 0)) && !prefs.HasKey(ChunkKey("bought", 0))) return;
    prefs.DeleteKey(KeptGameKey);
    DropChunks(prefs, "moves", 0);
    DropChunks(prefs, "bought", 0);
    prefs.Save();
}

}  // namespace game
