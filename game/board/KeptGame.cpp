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

// Plain decimal digits, no sign, within a stored integer's range.
std::optional<std::int32_t> Number(std::string_view text) {
    if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A piece of the damaged text for the log: short, and nothing but printable ASCII.
std::string Quoted(std::string_view text, size_t most = 16) {
    std::string out = "'";
    for (char c : text.substr(0, most)) out += c >= 0x20 && c < 0x7f ? c : '?';
    return out + (text.size() > most ? "...'" : "'");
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

}  // namespace

std::string FormatKeptGame(const KeptGame& game) {
    // Written with every move, so kept short: one character a cell.
    char buffer[64];
    char* at = buffer;
    auto put = [&](std::string_view text) { at = std::copy(text.begin(), text.end(), at); };
    auto number = [&](std::int32_t n) { at = std::to_chars(at, buffer + sizeof buffer, n).ptr; };
    put(Version);
    put(" ");
    number(game.level);
    put(" ");
    number(game.score);
    put(" ");
    // A number that is no tile (a board set by hand) is written so that the reader drops the game.
    for (std::int32_t n : game.numbers)
        *at++ = n == 0 ? '0'
                : n > 0 && (n & (n - 1)) == 0 && n <= (1 << 30)
                    ? CellDigits[static_cast<size_t>(std::countr_zero(static_cast<std::uint32_t>(n)))]
                    : '?';
    return std::string(buffer, at);
}

std::optional<KeptGame> ParseKeptGame(std::string_view text, std::string& why) {
    const auto words = Split(text, ' ');
    if (words[0] != Version) {
        why = "it begins " + Quoted(words[0]) + ", not the version " + std::string(Version);
        return std::nullopt;
    }
    if (words.size() != 4) {
        why = "it holds " + std::to_string(words.size()) + " fields, not the 4 of " + std::string(Version) +
              " (version, level, score, board)";
        return std::nullopt;
    }
    KeptGame game;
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
    if (game) return game;
    engine.GetLog().Error("the kept game in " + std::string(KeptGameKey) + " can't be read (" + why + "): it is dropped");
    DropKeptGame(engine);
    return std::nullopt;
}

void StoreKeptGame(engine::Engine& engine, const KeptGame& game) {
    engine.Prefs().Set(KeptGameKey, FormatKeptGame(game));
    engine.Prefs().Save();
}

void DropKeptGame(engine::Engine& engine) {
    engine::PreferenceStore& prefs = engine.Prefs();
    if (!prefs.HasKey(KeptGameKey)) return;
    prefs.DeleteKey(KeptGameKey);
    prefs.Save();
}

}  // namespace game
