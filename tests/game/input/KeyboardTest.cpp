// The keyboard on the shipped scenes: Tab and Shift+Tab walk the controls in reading order with a
// ring the game draws, Enter and Space press, Escape closes the panel on top.
#include <algorithm>

#include "engine/core/Input.h"
#include "engine/ui/Toggle.h"
#include "tests/game/board/BoardTestSupport.h"

namespace gametest {

namespace {

class Keyboard : public GameFixture {
protected:
    void Press(const std::string& key) {
        ASSERT_TRUE(Drive("key " + key)["ok"].get<bool>()) << key;
        Frames(1);
    }
    std::string FocusPath() { return Drive("focus")["path"].get<std::string>(); }
    // Tabs until `path` has the focus, as a player would; false when a whole round never reaches it.
    bool TabTo(const std::string& path) {
        for (int i = 0; i < 40; ++i) {
            if (FocusPath() == path) return true;
            Press("tab");
        }
        return false;
    }
    std::vector<std::string> OrderPaths() {
        std::vector<std::string> out;
        for (auto* c : engine->FocusOrder()) out.push_back(c->gameObject().Path());
        return out;
    }
    // The ring is the last eight rectangles of the frame: its outer bounds.
    engine::Rect RingBounds() {
        const auto& commands = engine->LastDrawList().commands;
        EXPECT_GE(commands.size(), 8u);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (size_t i = commands.size() - 8; i < commands.size(); ++i) {
            const auto* r = std::get_if<engine::DrawRect>(&commands[i]);
            if (!r) continue;
            x0 = std::min(x0, r->rect.x), y0 = std::min(y0, r->rect.y);
            x1 = std::max(x1, r->rect.x + r->rect.width), y1 = std::max(y1, r->rect.y + r->rect.height);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The ring's outer edge is the control's rectangle.
    void ExpectRingOn(const std::string& path) {
        const engine::Rect ring = RingBounds(), control = engine->ScreenRect(*engine->FindPath(path));
        EXPECT_NEAR(ring.x, control.x, 0.01f) << path;
        EXPECT_NEAR(ring.y, control.y, 0.01f) << path;
        EXPECT_NEAR(ring.width, control.width, 0.01f) << path;
        EXPECT_NEAR(ring.height, control.height, 0.01f) << path;
    }
    bool Shown(const std::string& path) {
        auto* o = engine->FindPath(path);
        return o && o->ActiveInHierarchy();
    }
};

}  // namespace

TEST_F(Keyboard, TabWalksTheMenuInReadingOrderWithARingOnTheFocusedControl) {
    StartScene("MainMenu");
    Frames(1);
    EXPECT_EQ(FocusPath(), "") << "no focus before the keyboard is used";
    const size_t drawnBefore = engine->LastDrawList().commands.size();

    const auto order = OrderPaths();
    ASSERT_GE(order.size(), 4u);
    // Reading order: each control starts lower than the one before, or on its row further right.
    for (size_t i = 1; i < order.size(); ++i) {
        const engine::Rect a = engine->ScreenRect(*engine->FindPath(order[i - 1]));
        const engine::Rect b = engine->ScreenRect(*engine->FindPath(order[i]));
        const bool sameRow = std::abs((a.y + a.height / 2) - (b.y + b.height / 2)) < a.height / 2;
        EXPECT_TRUE(sameRow ? b.x > a.x : b.y + b.height / 2 > a.y + a.height / 2) << order[i - 1] << " then " << order[i];
    }
    EXPECT_EQ(std::count(order.begin(), order.end(), "Canvas/SettingsPanel/CloseButton"), 0) << "hidden panels take no focus";

    std::vector<std::string> visited;
    for (size_t i = 0; i < order.size(); ++i) {
        Press("tab");
        visited.push_back(FocusPath());
        SCOPED_TRACE(visited.back());
        ExpectRingOn(visited.back());
    }
    EXPECT_EQ(visited, order);
    EXPECT_EQ(engine->LastDrawList().commands.size(), drawnBefore + 8) << "the ring is eight rectangles over the rest";
    Press("tab");
    EXPECT_EQ(FocusPath(), order.front()) << "Tab wraps round";
    Press("shift+tab");
    EXPECT_EQ(FocusPath(), order.back()) << "Shift+Tab goes back";
    Press("escape");
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu") << "Escape does nothing on the menu itself";

    // A tap hides the ring; the focus stays where it was for the next key.
    const engine::Vec2 corner{2, 2};
    engine->QueueTouch({0, engine::TouchPhase::Began, corner});
    engine->QueueTouch({0, engine::TouchPhase::Ended, corner});
    Frames(1);
    EXPECT_EQ(engine->LastDrawList().commands.size(), drawnBefore);
}

TEST_F(Keyboard, AnOpenPanelKeepsTheFocusInsideAndEscapeClosesIt) {
    StartScene("MainMenu");
    Frames(1);
    ASSERT_TRUE(TabTo("Canvas/MenuScreenPanel/Actions/SettingsButton"));
    Press("space");
    ASSERT_TRUE(Shown("Canvas/SettingsPanel"));
    for (const auto& path : OrderPaths()) EXPECT_EQ(path.rfind("Canvas/SettingsPanel/", 0), 0u) << path;
    Press("tab");
    EXPECT_EQ(FocusPath().rfind("Canvas/SettingsPanel/", 0), 0u);
    ExpectRingOn(FocusPath());

    // Enter on a toggle switches it.
    ASSERT_TRUE(TabTo("Canvas/SettingsPanel/Options/MusicToggle"));
    auto& toggle = *engine->FindPath("Canvas/SettingsPanel/Options/MusicToggle")->GetComponent<engine::Toggle>();
    const bool music = toggle.IsOn();
    Press("enter");
    EXPECT_NE(toggle.IsOn(), music);

    // Escape first closes an open drop-down list, then the panel.
    ASSERT_TRUE(TabTo("Canvas/SettingsPanel/Options/LanguageRow/Dropdown"));
    Press("enter");
    ASSERT_NE(engine->FindActive([](engine::Component& c) { return c.TakesNextTouch(); }), nullptr);
    Press("escape");
    EXPECT_EQ(engine->FindActive([](engine::Component& c) { return c.TakesNextTouch(); }), nullptr);
    EXPECT_TRUE(Shown("Canvas/SettingsPanel"));
    Press("escape");
    EXPECT_FALSE(Shown("Canvas/SettingsPanel"));
    EXPECT_EQ(FocusPath(), "") << "the closed panel's control lost the focus";
}

TEST_F(Keyboard, AWholeGameFromTheMenuWithTheKeyboardOnly) {
    prefs.SetInt("DifficultLevel", 2048);
    StartScene("MainMenu");
    Frames(1);
    ASSERT_TRUE(TabTo("Canvas/MenuScreenPanel/StartButtons/PlayButton"));
    Press("enter");
    Frames(2);
    ASSERT_EQ(engine->ActiveSceneName(), "MainScene");
    auto* gm = game::GameManager::Instance;
    ASSERT_NE(gm, nullptr);
    gm->delay = 0;

    // The arrows move the tiles while a button has the focus; Enter presses the button, not the board.
    ASSERT_TRUE(TabTo("Canvas/ButtonRow/ShopButton"));
    ASSERT_TRUE(Drive("setboard 2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0")["ok"].get<bool>());
    Press("left");
    EXPECT_EQ(gm->AllTiles[0][0]->Number(), 4);
    Press("enter");
    ASSERT_TRUE(Shown("ShopCenterPanel"));
    for (const auto& path : OrderPaths()) EXPECT_EQ(path.rfind("ShopCenterPanel/", 0), 0u) << path;
    Press("escape");
    EXPECT_FALSE(Shown("ShopCenterPanel"));
    EXPECT_EQ(gm->State, game::GameState::Playing);

    // New game asks first: Escape is its cancel, Enter on the confirmation starts over.
    ASSERT_TRUE(TabTo("Canvas/ButtonRow/NewGameButton"));
    Press("enter");
    ASSERT_TRUE(Shown("AlertRestartGamePanel"));
    Press("escape");
    EXPECT_FALSE(Shown("AlertRestartGamePanel"));
    EXPECT_EQ(gm->State, game::GameState::Playing);

    // The win, then a new game from the end panel.
    ASSERT_TRUE(Drive("setboard 1024 1024 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0")["ok"].get<bool>());
    Press("left");
    ASSERT_TRUE(Shown("GameOverPanel"));
    EXPECT_EQ(FocusPath(), "") << "the button row is under the end panel now";
    for (const auto& path : OrderPaths()) EXPECT_EQ(path.rfind("GameOverPanel/", 0), 0u) << path;
    ASSERT_TRUE(TabTo("GameOverPanel/Card/NewGameButton"));
    Press("enter");
    Frames(2);
    gm = game::GameManager::Instance;
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->State, game::GameState::Playing);
    EXPECT_FALSE(Shown("GameOverPanel"));
}

}  // namespace gametest
