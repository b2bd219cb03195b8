// The shipped scenes on the smallest phone, a common one, a phone on its side and a tablet: every
// control a finger can reach on every panel is big enough to hit and lies on the screen, and on its
// side the game puts the board beside its score and buttons instead of shrinking a column.
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "game/messages/SSTools.h"
#include "tests/game/GameFixture.h"

namespace {

struct ScreenCase {
    const char* name;
    float width, height;  // in points (CSS pixels)
};

const ScreenCase Screens[] = {
    {"small phone 320x568", 320, 568},
    {"phone 390x844", 390, 844},
    {"phone on its side 844x390", 844, 390},
    {"tablet 820x1180", 820, 1180},
};

// Each state is reached from the scene's start by driver commands.
struct PanelState {
    const char* scene;
    const char* shows;  // an object the state shows
    const char* name;
    std::vector<std::string> commands;
};

const PanelState States[] = {
    {"MainMenu", "Canvas/MenuScreenPanel", "menu", {}},
    {"MainMenu", "Canvas/SettingsPanel", "settings", {"call MainMenu.ShowSettings"}},
    {"MainMenu", "Canvas/RateUsDialog", "rate dialog", {"call SocialShare.ShowRateUsDialog"}},
    {"MainScene", "Board", "board", {}},
    {"MainScene", "ShopCenterPanel", "shop", {"click Canvas/ButtonRow/ShopButton"}},
    {"MainScene", "ShopCenterPanel/AlertPurchaseTilesPanel", "purchase", {"click Canvas/ButtonRow/ShopButton", "frames 1", "click ShopCenterPanel/Card/Items/TileNormal64"}},
    {"MainScene", "InventoryPanel", "inventory", {"click Canvas/ButtonRow/InventoryButton"}},
    {"MainScene", "SettingsPanel", "settings", {"click Canvas/ButtonRow/SettingsButton"}},
    {"MainScene", "AlertRestartGamePanel", "new game question", {"click Canvas/ButtonRow/NewGameButton"}},
    {"MainScene", "AlertDialogPanel", "main menu question", {"click Canvas/ButtonRow/MenuButton"}},
    {"MainScene", "GameOverPanel/Card/YouWonText", "won game", {"setboard 1024 1024 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "key left"}},
};

class ScreenSizes : public gametest::GameFixture {
protected:
    void Open(const ScreenCase& screen, const PanelState& state) {
        backend.pixelsPerPoint = 2;
        backend.screen = {screen.width * 2, screen.height * 2};
        backend.canQuit = false;
        StartScene(state.scene);
        for (const auto& command : state.commands) ASSERT_TRUE(Drive(command)["ok"]) << command;
        Frames(30);
        ASSERT_TRUE(engine->FindPath(state.shows) && engine->FindPath(state.shows)->ActiveInHierarchy()) << state.shows;
    }

    // In points, origin top left.
    engine::Rect Points(const engine::GameObject& o) {
        const engine::Rect r = engine->ScreenRect(o);
        return {r.x / 2, r.y / 2, r.width / 2, r.height / 2};
    }
};

TEST_F(ScreenSizes, EveryReachableControlIsBigEnoughForAFingerAndOnTheScreen) {
    for (const auto& screen : Screens)
        for (const auto& state : States) {
            SCOPED_TRACE(std::string(screen.name) + ", " + state.scene + " " + state.name);
            Open(screen, state);
            const auto controls = engine->FocusOrder();
            ASSERT_FALSE(controls.empty());
            for (const engine::Component* c : controls) {
                const engine::Rect r = Points(c->gameObject());
                const std::string path = c->gameObject().Path();
                EXPECT_GE(r.width, 44 - 0.01f) << path;
                EXPECT_GE(r.height, 44 - 0.01f) << path;
                EXPECT_GE(r.x, -0.5f) << path;
                EXPECT_GE(r.y, -0.5f) << path;
                EXPECT_LE(r.x + r.width, screen.width + 0.5f) << path;
                EXPECT_LE(r.y + r.height, screen.height + 0.5f) << path;
            }
            // Two controls side by side never share a point: a tap reaches the one it aims at.
            for (size_t i = 0; i < controls.size(); ++i)
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    const engine::Rect a = Points(controls[i]->gameObject()), b = Points(controls[j]->gameObject());
                    const bool apart = a.x + a.width <= b.x + 0.5f || b.x + b.width <= a.x + 0.5f ||
                                       a.y + a.height <= b.y + 0.5f || b.y + b.height <= a.y + 0.5f;
                    EXPECT_TRUE(apart) << controls[i]->gameObject().Path() << " and " << controls[j]->gameObject().Path();
                }
        }
}

// A message covers none of the buttons of the game screen, upright or on its side.
TEST_F(ScreenSizes, AnOnScreenMessageLeavesTheButtonsFree) {
    const PanelState board{"MainScene", "Board", "board", {}};
    for (const auto& screen : Screens) {
        SCOPED_TRACE(screen.name);
        Open(screen, board);
        game::SSTools::ShowMessage(*engine, "Not enough coins", game::SSTools::Position::bottom, game::SSTools::Time::threeSecond);
        Frames(2);
        const engine::GameObject* message = nullptr;
        for (const engine::GameObject* root : engine->Roots())
            if (root->Name == "Message") message = root;
        ASSERT_NE(message, nullptr);
        const engine::Rect box = Points(*message->Child(0));
        for (const engine::Component* c : engine->FocusOrder()) {
            const engine::Rect r = Points(c->gameObject());
            const bool apart = box.x + box.width <= r.x || r.x + r.width <= box.x || box.y + box.height <= r.y || r.y + r.height <= box.y;
            EXPECT_TRUE(apart) << c->gameObject().Path();
        }
    }
}

// The coins' caption ("MÜNZEN", "МОНЕТЫ" fill their box) keeps a gap from the coin beside it.
TEST_F(ScreenSizes, TheCoinKeepsAGapFromTheCoinsCaption) {
    const PanelState board{"MainScene", "Board", "board", {}};
    for (const auto& screen : Screens) {
        SCOPED_TRACE(screen.name);
        Open(screen, board);
        const engine::Rect coin = Points(*engine->FindPath("Canvas/TopBar/CoinsBox/Coin"));
        const engine::Rect caption = Points(*engine->FindPath("Canvas/TopBar/CoinsBox/Caption"));
        EXPECT_GE(caption.x - (coin.x + coin.width), 3);
    }
}

TEST_F(ScreenSizes, OnItsSideTheBoardSitsBesideTheScoreAndTheButtons) {
    const PanelState board{"MainScene", "Board", "board", {}};
    Open(Screens[2], board);
    const engine::Rect b = Points(*engine->FindPath("Board"));
    const engine::Rect buttons = Points(*engine->FindPath("Canvas/ButtonRow"));
    const engine::Rect score = Points(*engine->FindPath("Canvas/TopBar/ScoreBox"));
    // The board takes most of the height and the column beside it the rest of the width.
    EXPECT_GE(b.height, 0.8f * 390);
    EXPECT_LE(b.x + b.width, buttons.x);
    EXPECT_LE(b.x + b.width, score.x);
    EXPECT_GE(buttons.width + b.width, 0.75f * 844);
    // Upright, the same scene keeps its column: the buttons under the board.
    Open(Screens[1], board);
    EXPECT_GE(Points(*engine->FindPath("Canvas/ButtonRow")).y,
              Points(*engine->FindPath("Board")).y + Points(*engine->FindPath("Board")).height);
}

}  // namespace
