/*
 * Turns the outcome of a move or a purchase into one line of translated sentences, looked up by
 * key, filled with numbers and joined by single blanks.
 */
#include "game/board/MoveNews.h"

#include "engine/ui/AccessLabel.h"
#include "game/text/GameMultiLang.h"

namespace game {

namespace {
std::string Say(std::string_view key, const std::vector<std::string>& values = {}) {
    return engine::FillPlaceholders(GameMultiLang::GetTraduction(key), values);
}
void Append(std::string& out, const std::string& sentence) {
    // An empty sentence adds no blank either.
    if (sentence.empty()) return;
    if (!out.empty()) out += ' ';
    out += sentence;
}
}  // namespace

std::string DescribeMove(const MoveNews& news, bool moved, int score) {
    if (!moved) return Say("NO_MOVE");
    static constexpr const char* directions[] = {"MOVE_LEFT", "MOVE_RIGHT", "MOVE_UP", "MOVE_DOWN"};
    // The mask keeps the index within the four entries.
    std::string out = Say(directions[static_cast<int>(news.direction) & 3]);
    for (int i = 0; i < news.mergeCount; ++i) {
        const int value = news.merged[static_cast<size_t>(i)];
        // The stored value is the merge's result: 8 is told as 4 and 8.
        Append(out, Say("MERGED", {std::to_string(value / 2), std::to_string(value)}));
    }
    // Zero means no tile appeared; row and column count from 0 but are told from 1.
    if (news.newTile != 0)
        Append(out, Say("NEW_TILE", {std::to_string(news.newTile), std::to_string(news.newRow + 1), std::to_string(news.newColumn + 1)}));
    Append(out, Say("SCORE_NOW", {std::to_string(score)}));
    // A win hides a loss reported by the same move.
    if (news.won) Append(out, GameMultiLang::GetTraduction("YOU_WON"));
    else if (news.lost) Append(out, GameMultiLang::GetTraduction("GAME_OVER"));
    return out;
}

std::string DescribePurchase(int tile, int score) {
    std::string out = Say("BOUGHT_TILE", {std::to_string(tile)});
    Append(out, Say("SCORE_NOW", {std::to_string(score)}));
    return out;
}

}  // namespace game
