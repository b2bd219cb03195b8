// The difficulty selector: its arrow rules, and the selectors of both shipped scenes.
#include <functional>

#include "game/board/GameManager.h"
#include "game/menu/LevelSelector.h"
#include "tests/game/GameFixture.h"

namespace gametest {

namespace {
const char* LevelText = "Canvas/LevelSelector/LevelText";
const char* LevelTitle = "Canvas/LevelSelector/LevelTitle";

class SelectorFixture : public GameFixture {
protected:
    std::string Text(const std::string& path) { return Drive("text " + path)["text"].get<std::string>(); }
    // Counts over the whole log instead of the lines since a mark, so a test that starts several
    // scenes has to compare it with a running total.
    size_t NoGoalLines() const {
        size_t n = 0;
        for (auto& l : log.AllLines())
            n += l.level == engine::LogLevel::Error &&
                 l.text == "the stored DifficultLevel is none of 1024, 2048 and 4096: playing normal (2048)";
        return n;
    }
    // The selector's log lines from line `from` on.
    std::vector<std::string> LevelLinesSince(size_t from) const {
        // Info lines that start with the key name are kept. The error about a bad stored value is
        // left out twice over: it has another level and begins with other words.
        auto lines = log.AllLines();
        std::vector<std::string> out;
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].level == engine::LogLevel::Info && lines[i].text.starts_with("DifficultLevel"))
                out.push_back(lines[i].text);
        return out;
    }
};

// Stored value, arrow, the value after it, whether it changed (a change plays "swipe"), and the
// name shown after a change.
struct ArrowCase {
    int stored;
    bool right;
    int after;
    bool changed;
    // Compared just for rows that change the level, so "Easy" and "Hard" in the two unchanged rows
    // are never checked.
    const char* shown;
};
// The first six rows press each arrow from each goal; 1024 left and 4096 right stay put. The last
// four start from values that are no goal, and there either arrow lands on 2048 and counts as a
// change, so 512 right gives 2048 and not a step past it.
const ArrowCase ArrowCases[] = {
    {1024, false, 1024, false, "Easy"},  {1024, true, 2048, true, "Normal"}, {2048, false, 1024, true, "Easy"},
    {2048, true, 4096, true, "Hard"},    {4096, false, 2048, true, "Normal"}, {4096, true, 4096, false, "Hard"},
    {512, false, 2048, true, "Normal"},  {512, true, 2048, true, "Normal"},  {0, true, 2048, true, "Normal"},
    {-4096, false, 2048, true, "Normal"},
};
}  // namespace

TEST(LevelArrows, StepOneLevelAndStopAtTheEnds) {
    // The step functions take the goals as an argument, so the rules are checked here without a
    // scene or a store.
    const std::array<std::int32_t, 3> levels{1024, 2048, 4096};
    for (const auto& c : ArrowCases) {
        auto step = c.right ? game::LevelAfterRightArrow(c.stored, levels) : game::LevelAfterLeftArrow(c.stored, levels);
        EXPECT_EQ(step.level, c.after) << c.stored << (c.right ? " right" : " left");
        EXPECT_EQ(step.changed, c.changed) << c.stored << (c.right ? " right" : " left");
    }
}

TEST_F(SelectorFixture, TheMenuArrowsStoreShowSoundAndLogEveryPress) {
    for (const auto& c : ArrowCases) {
        // A stored value that is no goal is read as normal as the scene starts, before any press.
        if (!game::LevelNameKey(c.stored, game::GoalLevels)) continue;
        const std::string what = std::to_string(c.stored) + (c.right ? " right" : " left");
        prefs.DeleteAll();
        prefs.SetInt("DifficultLevel", c.stored);
        StartScene("MainMenu");
        // Starting the scene queues the menu music, which would otherwise show up among the sounds
        // of the press.
        engine->TakeSoundEvents();
        // Marked after the start, so lines logged while the scene loads are not taken for the
        // press.
        const size_t from = log.AllLines().size();
        const int saves = prefs.saves;
        ASSERT_TRUE(Drive(std::string("call LevelSelector.") + (c.right ? "OnRightArrowClick" : "OnLeftArrowClick"))["ok"]);
        EXPECT_EQ(prefs.GetInt("DifficultLevel"), c.after) << what;
        EXPECT_EQ(SoundsPlayed(), c.changed ? std::vector<std::string>{"swipe"} : std::vector<std::string>{}) << what;
        // A press at either end still logs: 1024 left gives one line "DifficultLevel: 1024" and no
        // sound.
        EXPECT_EQ(LevelLinesSince(from), std::vector<std::string>{"DifficultLevel: " + std::to_string(c.after)}) << what;
        if (c.changed) {
            EXPECT_EQ(Text(LevelText), c.shown) << what;
        }
        EXPECT_EQ(prefs.saves, saves) << what << ": the arrows leave the save to the menu";
    }
}

TEST_F(SelectorFixture, FirstStartStoresNormalAndShowsItsNameAndTitle) {
    StartScene("MainMenu");
    EXPECT_EQ(prefs.GetInt("DifficultLevel"), 2048);
    EXPECT_EQ(Text(LevelText), "Normal");
    EXPECT_EQ(Text(LevelTitle), "Difficulty");
    // The level goes 2048 to 4096, stays at 4096, then returns to 2048. Three clicks therefore
    // give two swipes.
    for (const char* arrow : {"Right", "Right", "Left"})
        EXPECT_TRUE(Drive(std::string("click Canvas/LevelSelector/") + arrow + "Arrow")["ok"]) << arrow;
    EXPECT_EQ(prefs.GetInt("DifficultLevel"), 2048);
    // The theme comes first because the sounds of the scene start were not taken beforehand.
    EXPECT_EQ(SoundsPlayed(), (std::vector<std::string>{"main_menu_theme2", "swipe", "swipe"}))
        << "right from normal, a press past hard, then left";
}

// A hand-edited or damaged level plays as normal in both scenes: stored back as 2048, logged once,
// named and titled as normal, and won at 2048 (not at the stored 512).
TEST_F(SelectorFixture, AStoredValueThatIsNoGoalPlaysAsNormalAndIsStoredAsNormal) {
    // The last entry stores text under a key that is otherwise a number, so the wrong type is
    // covered as well as wrong values.
    const std::function<void(engine::MemoryPreferenceStore&)> stored[] = {
        [](auto& p) { p.SetInt("DifficultLevel", 512); },
        [](auto& p) { p.SetInt("DifficultLevel", 0); },
        [](auto& p) { p.SetString("DifficultLevel", "hard"); },
    };
    // Runs on across both scenes and all three stored values, since taking lines from the log does
    // not lower what NoGoalLines counts. It ends at 6.
    size_t lines = 0;
    for (size_t i = 0; i < std::size(stored); ++i) {
        SCOPED_TRACE(i);
        prefs.DeleteAll();
        stored[i](prefs);
        log.TakeLines();
        StartScene("MainMenu");
        EXPECT_EQ(Text(LevelText), "Normal");
        EXPECT_EQ(Text(LevelTitle), "Difficulty");
        EXPECT_EQ(prefs.GetInt("DifficultLevel"), 2048);
        EXPECT_EQ(NoGoalLines(), ++lines) << "logged once";

        // The menu has just stored 2048 back, so the bad value must be written again or the game
        // scene would start from a good one.
        prefs.DeleteAll();
        stored[i](prefs);
        log.TakeLines();
        StartScene("MainScene");
        EXPECT_EQ(Text("Canvas/Title"), "2048");
        EXPECT_EQ(Text("Canvas/TipText"), "Merge equal tiles and reach the 2048 tile!");
        EXPECT_EQ(Text("Canvas/LevelStatus"), "Difficulty: <b>Normal</b>");
        EXPECT_EQ(prefs.GetInt("DifficultLevel"), 2048);
        EXPECT_EQ(NoGoalLines(), ++lines) << "logged once";
        // The state is read one frame after each key, so the delay is set to zero first.
        game::GameManager::Instance->delay = 0;
        // The pair merges to 512, which is the stored value of the first case; a game that took
        // its goal from the store unchecked would end here.
        ASSERT_TRUE(Drive("setboard 256 256 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0")["ok"]);
        ASSERT_TRUE(Drive("key left")["ok"]);
        Frames(1);
        EXPECT_EQ(game::GameManager::Instance->State, game::GameState::Playing) << "512 is no win";
        // Replaces the whole board, so the 512 from the last move plays no part in the win.
        ASSERT_TRUE(Drive("setboard 1024 1024 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0")["ok"]);
        ASSERT_TRUE(Drive("key left")["ok"]);
        Frames(1);
        EXPECT_EQ(game::GameManager::Instance->State, game::GameState::GameOver) << "2048 wins";
    }
}

TEST_F(SelectorFixture, TheGameScenesSelectorOnlyProvidesTheGoalsAndTheDefault) {
    StartScene("MainScene");
    auto* selector = game::LevelSelector::Instance;
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->levelText, nullptr);
    EXPECT_EQ(selector->Easy(), 1024);
    EXPECT_EQ(selector->Normal(), 2048);
    EXPECT_EQ(selector->Hard(), 4096);
    EXPECT_EQ(prefs.GetInt("DifficultLevel"), 2048);
    // Called directly on the selector, with levelText null as checked above, to show that the step
    // from 2048 to 4096 does not depend on the label.
    selector->OnRightArrowClick();
    EXPECT_EQ(prefs.GetInt("DifficultLevel"), 4096) << "without a label the arrows still step the level";
    EXPECT_EQ(Errors(), "");
}

}  // namespace gametest
