// Line-break opportunities by the Unicode rules, per language.
#include "engine/backends/sdl/LineBreaker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>


#include "tests/engine/backends/sdl/ShippedTexts.h"
#include "engine/text/TextLayout.h"
#include "engine/backends/web/PageLineBreaks.h"
#include "game/text/GameMultiLang.h"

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

const std::filesystem::path Root = std::filesystem::path(KARVO_ASSETS_DIR).parent_path();

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every paragraph the game shows in a language: its file's texts, and each chooser's name of it
// (without the markup).
std::set<std::pair<std::string, std::string>> ShippedParagraphs() {
    std::set<std::pair<std::string, std::string>> paragraphs;
    auto add = [&](const std::string& language, const std::string& text) {
        for (size_t start = 0; start <= text.size();) {
            const size_t end = std::min(text.find('\n', start), text.size());
            if (end > start) paragraphs.emplace(language, text.substr(start, end - start));
            start = end + 1;
        }
    };
    for (auto& entry : std::filesystem::directory_iterator(Root / "assets" / "Resources" / "Languages")) {
        game::TranslationTable table;
        game::ReadLanguageText(ReadFile(entry.path()), table);
        for (auto& [key, value] : table) add(entry.path().stem().string(), value);
    }
    for (auto& [option, language] : ShippedChooserNames(Root / "assets" / "scenes")) {
        std::string plain;
        for (auto& span : ParseMarkup(option, true, false, false)) plain += span.text;
        add(language, plain);
    }
    return paragraphs;
}

// The page has no ICU: it breaks the shipped texts where the table written from this breaker says.
// KARVO_WRITE_LINE_BREAKS=1 writes the table anew (tools/setup.sh fonts does, after a text changed).
TEST(LineBreaker, ThePagesTableHoldsTheseBreaksForEveryShippedTextTheRulesBreakOtherwise) {
    const LineBreaker breaker;
    std::string expected =
        "# Where the desktop breaks the lines of the shipped texts that the page's built-in rules would\n"
        "# break elsewhere: LANGUAGE<TAB>PARAGRAPH<TAB>byte offsets. Written by the line-breaking test\n"
        "# (KARVO_WRITE_LINE_BREAKS=1 build/test/tests/karvo_tests --gtest_filter=LineBreaker.*); don't edit.\n";
    size_t japanese = 0;
    for (auto& [language, paragraph] : ShippedParagraphs()) {
        const auto breaks = breaker.Breaks(paragraph, language);
        if (breaks == RuleLineBreaks(paragraph)) continue;
        expected += PageLineBreaks::Line(language, paragraph, breaks) + "\n";
        japanese += language == "ja" ? 1 : 0;
    }
    EXPECT_GT(japanese, 20u);
    const auto file = Root / "app" / "web" / "line-breaks.txt";
    if (std::getenv("KARVO_WRITE_LINE_BREAKS")) std::ofstream(file, std::ios::binary) << expected;
    EXPECT_TRUE(ReadFile(file) == expected) << file << " is not what the desktop's breaker gives: run "
                                            << "KARVO_WRITE_LINE_BREAKS=1 build/test/tests/karvo_tests --gtest_filter='LineBreaker.*'";
    // And the page reads all of it back.
    std::vector<std::string> problems;
    const PageLineBreaks table = PageLineBreaks::Parse(expected, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    const auto* asked = table.Find("ja", "メインメニューに戻りますか？");
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(*asked, breaker.Breaks("メインメニューに戻りますか？", "ja"));
}

}  // namespace
}  // namespace engine
