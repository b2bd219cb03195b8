// Line-break opportunities by the Unicode rules, per language.
#include "engine/backends/sdl/LineBreaker.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The paragraph cut at every break opportunity.
std::vector<std::string> Pieces(const LineBreaker& breaker, const std::string& text, const char* language) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at : breaker.Breaks(text, language)) {
        pieces.push_back(text.substr(from, at - from));
        from = at;
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

TEST(LineBreaker, BreaksWhereTheLanguageAllowsAndKeepsItsWordsWhole) {
    const LineBreaker breaker;
    struct Case {
        const char* language;
        std::string text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"en", "Merge tiles", {"Merge ", "tiles"}},
        // No break before the closing mark, even after a space.
        {"fr", "Tu as gagné !", {"Tu ", "as ", "gagné !"}},
        // Japanese by phrases: a word and its particle stay together.
        {"ja", "新しいゲーム", {"新しい", "ゲーム"}},
        {"ja", "メインメニューに戻りますか？", {"メインメニューに", "戻りますか？"}},
        // Korean between its words only, not between the syllables of one.
        {"ko", "새 게임을 시작할까요?", {"새 ", "게임을 ", "시작할까요?"}},
        // Chinese writes no word boundaries: between any two characters but before punctuation.
        {"zh-Hans", "合并方块！", {"合", "并", "方", "块！"}},
        {"", "Karvo 2048", {"Karvo ", "2048"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Pieces(breaker, c.text, c.language), c.pieces) << c.language << " " << c.text;
    EXPECT_TRUE(breaker.Breaks("", "ja").empty());
}

}  // namespace
}  // namespace engine
