#include "game/board/KeptGame.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "engine/core/Engine.h"
#include "game/menu/LevelSelector.h"

namespace game {

namespace {

constexpr std::string_view Version = "v1";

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

bool IsTileNumber(std::int32_t n) {
    return n == 0 || (n >= 2 && n <= (1 << 30) && (n & (n - 1)) == 0);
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
    // Written with every move: one buffer, no text per number.
    char buffer[400];
    char* at = buffer;
    auto put = [&](std::string_view text) { at = std::copy(text.begin(), text.end(), at); };
    auto number = [&](std::int32_t n) { at = std::to_chars(at, buffer + sizeof buffer, n).ptr; };
    put(Version);
    put(" level=");
    number(game.level);
    put(" score=");
    number(game.score);
    put(" board=");
    for (size_t i = 0; i < game.numbers.size(); ++i) {
        if (i) put(",");
        number(game.numbers[i]);
    }
    return std::string(buffer, at);
}

std::optional<KeptGame> ParseKeptGame(std::string_view text, std::string& why) {
    const auto words = Split(text, ' ');
    if (words[0] != Version) {
        why = "it begins " + Quoted(words[0]) + ", not the version " + std::string(Version);
        return std::nullopt;
    }
    KeptGame game;
    bool level = false, score = false, board = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
        bool* seen = name == "level" ? &level : name == "score" ? &score : name == "board" ? &board : nullptr;
        if (!seen || equals == std::string_view::npos) {
            why = "field " + std::to_string(i) + " " + Quoted(word) + " is none of level=, score=, board=";
            return std::nullopt;
        }
        if (*seen) {
            why = "it holds " + std::string(name) + "= twice";
            return std::nullopt;
        }
        *seen = true;
        if (name == "board") {
            const auto cells = Split(value, ',');
            if (cells.size() != 25) {
                why = "its board holds " + std::to_string(cells.size()) + " numbers, not 25";
                return std::nullopt;
            }
            for (size_t c = 0; c < 25; ++c) {
                const auto n = Number(cells[c]);
                if (!n || !IsTileNumber(*n)) {
                    why = "cell " + std::to_string(c + 1) + " of its board, " + Quoted(cells[c]) +
                          ", is neither 0 nor a power of two from 2 to 2^30";
                    return std::nullopt;
                }
                game.numbers[c] = *n;
            }
            continue;
        }
        const auto n = Number(value);
        if (!n) {
            why = "its " + std::string(name) + " " + Quoted(value) + " is not a plain decimal number";
            return std::nullopt;
        }
        (name == "level" ? game.level : game.score) = *n;
    }
    if (!level || !score || !board) {
        why = std::string("it lacks ") + (!level ? "level=" : !score ? "score=" : "board=");
        return std::nullopt;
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
    engine.Prefs().SetString(KeptGameKey, FormatKeptGame(game));
    engine.Prefs().Save();
}

void DropKeptGame(engine::Engine& engine) {
    engine::PreferenceStore& prefs = engine.Prefs();
    if (!prefs.HasKey(KeptGameKey)) return;
    prefs.DeleteKey(KeptGameKey);
    prefs.Save();
}

}  // namespace game
