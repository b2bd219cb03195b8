// Engine::SetRestorePoint and RestoreToPoint: a scene set back in place must be the scene as it was,
// and go on exactly as it would have gone on then.
#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/DropdownList.h"
#include "engine/ui/Label.h"

namespace enginetest {
namespace {

using Lines = std::vector<std::string>;

Routine Forever(Recorder& r) {
    for (;;) {
        co_await engine::WaitForSeconds{0.1};
        r.Note("Tick");
    }
}

// The Lifecycle scene past its first frame, with a restore point on it.
struct PointWorld : TestWorld {
    PointWorld() {
        Load("Lifecycle");
        Frames(1);
        std::string why;
        EXPECT_TRUE(engine->SetRestorePoint(why)) << why;
        Take();
    }
};

TEST(RestorePoint, SetsValuesFlagsPlacesClockAndRandomBack) {
    PointWorld w;
    GameObject* a = &w.Object("A");
    const double time = w.engine->Time();
    const auto frame = w.engine->FrameCount();
    engine::Random after = w.engine->GetRandom();

    w.Get<Recorder>("A").count = 9;
    w.Get<Recorder>("A").word = "changed";
    w.Get<Recorder>("Keeper").SetEnabled(false);
    w.Object("B").Rect.anchoredPosition = {40, 50};
    w.Object("Hidden").SetActive(true);
    w.engine->GetRandom().Next();
    w.engine->QueueKey(engine::Key::Left);
    w.Frames(3);
    ASSERT_EQ(w.Peek("Awake Inner").size(), 1u);
    w.Take();

    ASSERT_TRUE(w.engine->RestoreToPoint());
    // Nothing was made, nothing awoke or was destroyed: the values were set back.
    EXPECT_TRUE(w.Take().empty());
    EXPECT_EQ(&w.Object("A"), a);
    EXPECT_EQ(w.Get<Recorder>("A").count, 0);
    EXPECT_EQ(w.Get<Recorder>("A").word, "");
    EXPECT_TRUE(w.Get<Recorder>("Keeper").IsEnabled());
    EXPECT_EQ(w.Object("B").Rect.anchoredPosition.x, 0);
    EXPECT_FALSE(w.Object("Hidden").ActiveSelf());
    EXPECT_EQ(w.engine->Time(), time);
    EXPECT_EQ(w.engine->FrameCount(), frame);
    EXPECT_EQ(w.engine->GetRandom().Next(), after.Next());
    // The point is kept: a second script can start from it too.
    EXPECT_TRUE(w.engine->HasRestorePoint());

    // Hidden never awoke as far as its components know: shown now, they awake as they would have.
    w.Object("Hidden").SetActive(true);
    EXPECT_EQ(w.Peek("Awake"), (Lines{"Awake Hidden", "Awake Inner"}));
    // The queued key is gone with the frames that took it; Keeper updates again.
    w.Take();
    w.Frames(1);
    EXPECT_EQ(w.Peek("Update Keeper"), (Lines{"Update Keeper"}));
}

TEST(RestorePoint, DestroysWhatWasMadeSinceAndStopsRoutines) {
    PointWorld w;
    GameObject* tile = w.engine->GetResources().LoadTemplate("Tile");
    ASSERT_NE(tile, nullptr);
    w.engine->Instantiate(*tile, &w.Object("A"));
    w.engine->Instantiate(*tile);
    w.Get<Recorder>("B").StartCoroutine(Forever(w.Get<Recorder>("B")));
    w.Frames(10);
    ASSERT_FALSE(w.Peek("Tick B").empty());
    w.Take();

    ASSERT_TRUE(w.engine->RestoreToPoint());
    // The copies went the way every destroyed object goes; the scene's own objects stayed.
    EXPECT_EQ(w.Peek("OnDestroy"), (Lines{"OnDestroy Tile", "OnDestroy TileText", "OnDestroy Tile", "OnDestroy TileText"}));
    EXPECT_EQ(w.Object("A").ChildCount(), 0u);
    EXPECT_EQ(w.engine->FindPath("Tile"), nullptr);
    EXPECT_EQ(w.engine->Routines().Count(), 0u);
    w.Take();
    w.Frames(20);
    EXPECT_TRUE(w.Peek("Tick").empty());
}

TEST(RestorePoint, AScriptRunsAfterARestoreExactlyAsAfterAFreshLoad) {
    // The same script on a fresh load, and on the point after another script changed everything.
    auto script = [](TestWorld& w) {
        w.Get<Recorder>("A").onUpdate = [](Recorder& r) {
            if (r.engine().FrameCount() % 3 == 0) r.Note("Roll", std::to_string(r.engine().GetRandom().Range(0, 1000)));
        };
        w.Get<Recorder>("B").StartCoroutine(Forever(w.Get<Recorder>("B")));
        w.Object("Hidden").SetActive(true);
        w.engine->Destroy(w.Object("Off"), 0.2);
        w.Frames(30);
        w.Object("B/B1").SetActive(false);
        w.Frames(2);
        return w.Take();
    };
    TestWorld fresh;
    fresh.Load("Lifecycle");
    fresh.Frames(1);
    fresh.Take();
    const Lines expected = script(fresh);

    PointWorld w;
    w.Get<Recorder>("Keeper").count = 77;
    w.Object("Keeper").SetActive(false);
    w.Get<Recorder>("B").StartCoroutine(Forever(w.Get<Recorder>("B")));
    w.engine->Instantiate(*w.engine->GetResources().LoadTemplate("Tile"));
    w.Frames(12);
    ASSERT_TRUE(w.engine->RestoreToPoint());
    w.Take();
    EXPECT_EQ(script(w), expected);
    EXPECT_EQ(w.engine->Time(), fresh.engine->Time());
    EXPECT_EQ(w.engine->LastDrawList(), fresh.engine->LastDrawList());

    // The script destroyed Off, an object of the point: there is no going back to it now.
    EXPECT_FALSE(w.engine->RestoreToPoint());
}

TEST(RestorePoint, KeepsADestructionThatWasWaiting) {
    TestWorld w(0.25);
    w.Load("Lifecycle");
    w.Frames(1);
    w.engine->Destroy(w.Object("Keeper"), 1.0);
    std::string why;
    ASSERT_TRUE(w.engine->SetRestorePoint(why)) << why;
    w.Frames(1);
    ASSERT_TRUE(w.engine->RestoreToPoint());
    w.Take();
    w.Frames(3);
    EXPECT_NE(w.engine->FindPath("Keeper"), nullptr);
    w.Frames(1);
    EXPECT_EQ(w.Peek("OnDestroy"), (Lines{"OnDestroy Keeper"}));
    EXPECT_EQ(w.engine->FindPath("Keeper"), nullptr);
    // Its end went past the point: the point can't be set back any more.
    EXPECT_FALSE(w.engine->RestoreToPoint());
    EXPECT_FALSE(w.engine->HasRestorePoint());
}

TEST(RestorePoint, IsRefusedWhileRoutinesRunOrALoadWaits) {
    TestWorld w;
    w.Load("Lifecycle");
    w.Frames(1);
    std::string why;
    w.Get<Recorder>("A").StartCoroutine(Forever(w.Get<Recorder>("A")));
    EXPECT_FALSE(w.engine->SetRestorePoint(why));
    EXPECT_NE(why.find("routine"), std::string::npos) << why;
    w.Get<Recorder>("A").StopAllCoroutines();
    why.clear();
    w.engine->LoadScene("Second");
    EXPECT_FALSE(w.engine->SetRestorePoint(why));
    EXPECT_NE(why.find("load"), std::string::npos) << why;
    EXPECT_FALSE(w.engine->HasRestorePoint());
    EXPECT_FALSE(w.engine->RestoreToPoint());
}

// A point set again on a scene after another takes the storage of the scene's last point, whose
// objects are long gone: it must hold this load's objects and values alone.
TEST(RestorePoint, SetAgainOnASceneLoadedAgainHoldsTheNewObjects) {
    PointWorld w;
    std::string why;
    for (int round = 0; round < 2; ++round) {
        w.Load("Second");
        w.Frames(1);
        ASSERT_TRUE(w.engine->SetRestorePoint(why)) << why;
        w.Load("Lifecycle");
        w.Frames(1);
        ASSERT_TRUE(w.engine->SetRestorePoint(why)) << why;
        w.Get<Recorder>("A").count = 40 + round;
        w.Object("Hidden").SetActive(true);
        w.Frames(2);
        w.Take();
        ASSERT_TRUE(w.engine->RestoreToPoint()) << "round " << round;
        EXPECT_TRUE(w.Take().empty());
        EXPECT_EQ(w.Get<Recorder>("A").count, 0);
        EXPECT_FALSE(w.Object("Hidden").ActiveSelf());
    }
}

// Fingers down when the point is set are down again after it: a held press still taps its button when
// it lifts, and the finger an open list took still goes to the list, so the touch after it is free.
TEST(RestorePoint, SetsHeldPressesAndTheFingerOfAnOpenListBack) {
    using engine::TouchPhase;
    TestWorld w;
    w.Load("Controls");
    w.Frames(1);
    // Screen pixels of the Controls scene on the test screen, half its reference units.
    const engine::Vec2 okAt{270, 680}, sizeAt{270, 280};
    auto touch = [&](TouchPhase phase, engine::Vec2 at, int finger) {
        w.engine->QueueTouch({finger, phase, at});
        w.Frames(1);
    };
    auto calls = [&] {
        Lines out;
        for (auto& line : w.Take())
            if (line.starts_with("Ping") || line.starts_with("Set")) out.push_back(line);
        return out;
    };
    auto& dd = w.Get<engine::Dropdown>("Canvas/Size");
    touch(TouchPhase::Began, okAt, 1);
    touch(TouchPhase::Began, sizeAt, 0);
    touch(TouchPhase::Ended, sizeAt, 0);
    ASSERT_TRUE(dd.expanded);
    const engine::Vec2 rowAt = engine::DropdownOptionRect(dd, w.engine->WorldRect(dd.gameObject()), 2).Center() * 0.5f;
    touch(TouchPhase::Began, rowAt, 0);
    w.Take();
    std::string why;
    ASSERT_TRUE(w.engine->SetRestorePoint(why)) << why;

    auto script = [&] {
        touch(TouchPhase::Ended, rowAt, 0);
        touch(TouchPhase::Ended, okAt, 1);
        EXPECT_FALSE(dd.expanded);
        touch(TouchPhase::Began, okAt, 2);
        touch(TouchPhase::Ended, okAt, 2);
        return calls();
    };
    const Lines once = script();
    EXPECT_EQ(once, (Lines{"SetCount Target 2", "Ping Target", "SetCount Target 7", "Ping Target", "SetCount Target 7"}));
    ASSERT_TRUE(w.engine->RestoreToPoint());
    EXPECT_TRUE(dd.expanded);
    EXPECT_EQ(script(), once);
}

// The keyboard's focus is part of the scene's run: a restore puts the ring back where it was.
TEST(RestorePoint, SetsTheKeyboardsFocusBack) {
    TestWorld w;
    w.Load("Controls");
    w.Frames(1);
    w.engine->QueueKey(engine::Key::Tab);
    w.Frames(1);
    const engine::Component* first = w.engine->Focused();
    ASSERT_NE(first, nullptr);
    std::string why;
    ASSERT_TRUE(w.engine->SetRestorePoint(why)) << why;
    w.engine->QueueKey(engine::Key::Tab);
    w.Frames(1);
    ASSERT_NE(w.engine->Focused(), first);
    ASSERT_TRUE(w.engine->RestoreToPoint());
    EXPECT_EQ(w.engine->Focused(), first);
}

struct Departure {
    const char* name;
    std::function<void(TestWorld&)> act;
};

class RestorePointGone : public ::testing::TestWithParam<Departure> {};

// What a point can't undo: the caller loads the scene anew.
TEST_P(RestorePointGone, AfterTheSceneWentPastIt) {
    PointWorld w;
    GetParam().act(w);
    EXPECT_FALSE(w.engine->RestoreToPoint());
    EXPECT_FALSE(w.engine->HasRestorePoint());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestorePointGone,
    ::testing::Values(
        Departure{"ObjectOfThePointDestroyed",
                  [](TestWorld& w) {
                      w.engine->Destroy(w.Object("B/B1"));
                      w.Frames(1);
                  }},
        Departure{"AnotherSceneLoaded", [](TestWorld& w) { w.Load("Second"); }},
        Departure{"TheSameSceneLoadedAgain", [](TestWorld& w) { w.Load("Lifecycle"); }},
        Departure{"RootKeptAcrossLoads", [](TestWorld& w) { w.engine->DontDestroyOnLoad(w.Object("Keeper")); }},
        Departure{"ComponentAdded", [](TestWorld& w) { w.Object("A").AddComponent<engine::Label>(); }},
        Departure{"ObjectMoved",
                  [](TestWorld& w) {
                      auto moved = w.Object("B").DetachChild(&w.Object("B/B1"));
                      w.Object("A").AddChild(std::move(moved));
                  }}),
    [](const ::testing::TestParamInfo<Departure>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace enginetest
