// On-screen messages, the system toast and the network check, on the shipped game scene.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "game/messages/AndroidManager.h"
#include "game/messages/InternetConnection.h"
#include "game/messages/SSTools.h"
#include "game/messages/Toast.h"
#include "game/GameTypes.h"
#include "platform/portable/MessageToast.h"
#include "platform/testing/FakeServices.h"
#include "tests/game/GameFixture.h"

namespace gametest {

namespace {
using game::SSTools;
using Texts = std::vector<std::string>;

// Reads messages through the game's driver and steps frames by the engine's clock. Mark and
// RunUntil belong together: times given to RunUntil count from the last Mark, and the mark stays 0
// until a test sets one. Mark needs a started engine, so it comes after StartScene.
class MessageFixture : public GameFixture {
protected:
    // The list comes back in the order the messages were shown, which the tests compare exactly,
    // and it is an empty array when nothing is on screen.
    Texts Shown() { return Drive("messages")["messages"].get<Texts>(); }
    // Runs frames until the game clock reaches `t` seconds after the fixture's mark.
    void RunUntil(double t) {
        while (engine->Time() < mark + t - 1e-9) engine->RunFrame();
    }
    void Mark() { mark = engine->Time(); }
    // Searches the scene's roots from the end, so of several roots named Message the one added
    // last is found. Gives nullptr when no message is up.
    engine::GameObject* LastMessage() {
        auto roots = engine->Roots();
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            if ((*it)->Name == "Message") return *it;
        return nullptr;
    }
    double mark = 0;
};
}  // namespace

// Checks placement twice: first the anchors and offsets that ShowMessage set, then, after a frame,
// the world rectangles that result from them.
TEST_F(MessageFixture, AMessageShowsAtTheBottomOrTopWithItsText) {
    StartScene("MainScene");
    SSTools::ShowMessage(*engine, "at the bottom", SSTools::Position::bottom, SSTools::Time::threeSecond);
    // The message is already a root here, before any frame has run. The pointer is kept because
    // the second ShowMessage must leave this copy alone.
    engine::GameObject* bottom = LastMessage();
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->Child(0)->Rect.anchorMin, (engine::Vec2{0.5f, 0}));
    EXPECT_EQ(bottom->Child(0)->Rect.anchoredPosition, (engine::Vec2{0.5f, 200}));
    SSTools::ShowMessage(*engine, "at the top", SSTools::Position::top, SSTools::Time::oneSecond);
    engine::GameObject* top = LastMessage();
    EXPECT_EQ(top->Child(0)->Rect.anchorMax, (engine::Vec2{0.5f, 1}));
    EXPECT_EQ(top->Child(0)->Rect.anchoredPosition, (engine::Vec2{0.5f, -100}));
    EXPECT_EQ(bottom->Child(0)->Rect.anchoredPosition, (engine::Vec2{0.5f, 200})) << "each copy keeps its own place";
    Frames(1);
    const engine::Rect box = engine->WorldRect(*bottom->Child(0));
    EXPECT_NEAR(box.y, 200, 1) << "its lower edge 200 units above the bottom edge";
    const engine::Rect row = engine->WorldRect(*engine->FindPath("Canvas/ButtonRow"));
    // World y grows upward, so the message's lower edge must be at or above the upper edge of the
    // button row, which is y plus height.
    EXPECT_GE(box.y, row.y + row.height) << "clear of the buttons under the board";
    const engine::Rect high = engine->WorldRect(*top->Child(0));
    EXPECT_NEAR(high.y + high.height, game::Canvas().y - 100, 1) << "its upper edge 100 units below the top";
    EXPECT_EQ(Shown(), (Texts{"at the bottom", "at the top"}));
}

TEST_F(MessageFixture, TheDriversMessagesCommandIsTheGamesAndKeepsItsAnswer) {
    StartScene("MainScene");
    const nlohmann::json help = Drive("help");
    EXPECT_NE(std::find(help["commands"].begin(), help["commands"].end(), "messages"), help["commands"].end()) << help.dump();
    // The whole answer is compared, so an extra field would fail as well. With nothing shown the
    // list is present and empty, not left out.
    EXPECT_EQ(Drive("messages"), (nlohmann::json{{"ok", true}, {"messages", nlohmann::json::array()}}));
    SSTools::ShowMessage(*engine, "shown", SSTools::Position::top, SSTools::Time::oneSecond);
    EXPECT_EQ(Drive("messages"), (nlohmann::json{{"ok", true}, {"messages", {"shown"}}}));
    // The command takes no argument; anything after its name is refused with the usage text
    // instead of being ignored.
    EXPECT_EQ(Drive("messages now"), (nlohmann::json{{"ok", false}, {"error", "usage: messages"}}));
}

// The first message starts at 0 s and lasts 3 s, the second starts at 1 s and lasts until 4 s. The
// checks sit just before and after 3 s and 4 s, leaving room for the clock moving in whole frames.
TEST_F(MessageFixture, MessagesOverlapAndEachGoesWhenItsTimeIsUp) {
    StartScene("MainScene");
    Mark();
    SSTools::ShowMessage(*engine, "first", SSTools::Position::bottom, SSTools::Time::threeSecond);
    RunUntil(1);
    game::Toast::ShowMessage(*engine, "second");
    RunUntil(2.9);
    EXPECT_EQ(Shown(), (Texts{"first", "second"}));
    RunUntil(3.05);
    EXPECT_EQ(Shown(), Texts{"second"});
    RunUntil(3.95);
    EXPECT_EQ(Shown(), Texts{"second"});
    RunUntil(4.05);
    EXPECT_EQ(Shown(), Texts{});
}

TEST_F(MessageFixture, EachTimeKeepsItsMessageThatLong) {
    StartScene("MainScene");
    // The last entry casts 7, which is none of the three times named above it, and expects the
    // three-second duration as the fallback.
    const std::pair<SSTools::Time, double> times[] = {
        {SSTools::Time::oneSecond, 1}, {SSTools::Time::twoSecond, 2}, {SSTools::Time::threeSecond, 3},
        {static_cast<SSTools::Time>(7), 3}};
    for (auto [time, seconds] : times) {
        // Each round marks the clock anew. The round before ended with no message on screen, so
        // the single message counted below is this round's.
        Mark();
        SSTools::ShowMessage(*engine, "m", SSTools::Position::top, time);
        RunUntil(seconds - 0.05);
        EXPECT_EQ(Shown().size(), 1u) << seconds;
        RunUntil(seconds + 0.05);
        EXPECT_EQ(Shown().size(), 0u) << seconds;
    }
}

TEST_F(MessageFixture, WithoutItsTemplateNoMessageShowsAndTheLogSaysWhy) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("karvo-nomessage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the engine loads it. Its one object is no message template.
    std::ofstream(dir / "scenes" / "Empty.json") << R"({"objects": [{"name": "Nothing"}]})";
    Start(backend, prefs, log, game::GameConfig(dir));
    ASSERT_TRUE(engine->LoadSceneNow((dir / "scenes" / "Empty.json").string()));
    game::Toast::ShowMessage(*engine, "lost");
    engine->RunFrame();
    EXPECT_EQ(game::SSTools::ShownMessages(*engine), Texts{});
    EXPECT_NE(Errors().find("message not shown: lost"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// Each case pairs a network state with the caller's wish for a warning. The message needs both a
// failure and showMsg, while the log line depends on the failure alone.
TEST_F(MessageFixture, TheNetworkCheckWarnsOnlyWhenAskedAndLogsEveryFailure) {
    struct Case {
        platform::Reachability reach;
        bool showMsg;
        bool connected;
        Texts shown;
    };
    const Case cases[] = {
        {platform::Reachability::ViaLocalAreaNetwork, true, true, {}},
        {platform::Reachability::ViaCarrierData, false, true, {}},
        {platform::Reachability::NotReachable, false, false, {}},
        {platform::Reachability::NotReachable, true, false, {"No internet connection"}},
    };
    for (const auto& c : cases) {
        platform::FakeServices fakes;
        // Attach comes after StartScene because it works on the engine that call creates. The
        // InternetConnection instance is fetched anew each round for the same reason.
        fakes.network.reachability = c.reach;
        StartScene("MainScene");
        platform::Attach(*engine, fakes.services);
        // Drops the lines logged while the scene started; otherwise the check that a reachable
        // network logs nothing would see them.
        log.TakeLines();
        auto* check = game::InternetConnection::Instance;
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->isConnected(c.showMsg), c.connected);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(log.Contains("Error. Check internet connection!"), !c.connected);
        if (c.connected) {
            EXPECT_TRUE(log.TakeLines().empty()) << "a reachable network logs nothing";
        }
        // The engine was given the services of `fakes`, which dies at the end of this round, so
        // the engine has to go first.
        engine.reset();
    }
    StartScene("MainScene");
    EXPECT_FALSE(game::InternetConnection::Instance->isConnected(false)) << "no network service, no network";
}

TEST_F(MessageFixture, TheToastGoesToTheSystemOrNowhere) {
    platform::FakeServices fakes;
    StartScene("MainScene");
    // Nothing is attached yet. The call still answers ok, and the text is dropped, not kept for
    // later: the exact comparison below finds only the second toast.
    ASSERT_TRUE(Drive("call AndroidManager.ShowToastMessage \"no service yet\"")["ok"]);
    platform::Attach(*engine, fakes.services);
    ASSERT_TRUE(Drive("call AndroidManager.ShowToastMessage \"Logged in successful\"")["ok"]);
    EXPECT_EQ(fakes.toast.shown, Texts{"Logged in successful"});
    EXPECT_EQ(Shown(), Texts{});

    // The desktop shows the toast as one of the game's own messages.
    platform::MessageToast desktop([this](std::string_view m) { game::Toast::ShowMessage(*engine, std::string(m)); });
    // Only the toast is supplied here; the other service stays null.
    platform::Services services{&desktop, nullptr};
    platform::Attach(*engine, services);
    ASSERT_TRUE(Drive("call AndroidManager.ShowToastMessage \"on screen\"")["ok"]);
    EXPECT_EQ(Shown(), Texts{"on screen"});
    // `desktop` and `services` are locals while the engine belongs to the fixture, so it is ended
    // here before they are destroyed.
    engine.reset();
}

// The menu is loaded again and again, with the game scene between. After each load exactly one
// manager may exist, and its object must be marked persistent, which is what carries it through
// the next load.
TEST_F(MessageFixture, OneAndroidManagerLivesOnHoweverOftenItsScenesLoad) {
    StartScene("MainMenu");
    for (const char* scene : {"MainScene", "MainMenu", "MainScene", "MainMenu"}) {
        ASSERT_TRUE(Drive(std::string("load ") + scene)["ok"]);
        Frames(1);
        auto managers = engine->FindObjectsOfType<game::AndroidManager>();
        ASSERT_EQ(managers.size(), 1u) << scene;
        EXPECT_TRUE(engine->IsPersistent(managers[0]->gameObject())) << scene;
    }
}

}  // namespace gametest
