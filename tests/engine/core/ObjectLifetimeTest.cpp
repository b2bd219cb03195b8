/*
 * Drives a test world frame by frame and checks when objects come to life and when they go:
 * Destroy with and without a delay, DontDestroyOnLoad across scene loads, and Instantiate from
 * templates and from live objects. Recorder components write their lifecycle calls into one shared
 * list of lines, which Take hands over and empties, while Peek picks matching lines and leaves the
 * list as it is. Destroy and LoadScene only register a request, so Frames has to run before the
 * effect shows; Instantiate and SetActive act inside the call.
 */
#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace enginetest {
namespace {

using Lines = std::vector<std::string>;

// Destroy only marks B here. The frame finishes its updates, then the safe point runs OnDisable
// and OnDestroy for the parent before the child, and drawing starts after that teardown.
TEST(Destroy, WaitsForTheSafePointAfterTheUpdatesOfTheFrame) {
    TestWorld w;
    w.Load("Lifecycle");
    w.Frames(1);
    // The handler stays installed, so it runs again in later frames, where B is gone and FindPath
    // gives null; hence the check.
    w.Get<Recorder>("A").onUpdate = [](Recorder& r) {
        if (auto* b = r.engine().FindPath("B")) r.engine().Destroy(*b);
    };
    w.backend.recordDrawing = true;
    // Drops the lines of the load and of frame 1, so that the comparison below covers exactly one
    // frame.
    w.Take();
    w.Frames(1);
    // B and its child still update in the frame that asked for their end.
    EXPECT_EQ(w.Take(), (Lines{"Update A", "Update B", "Update B1", "Update Keeper", "OnDisable B", "OnDestroy B",
                               "OnDisable B1", "OnDestroy B1", "Draw", "Present"}));
    EXPECT_EQ(w.engine->FindPath("B"), nullptr);
    EXPECT_EQ(w.engine->FindPath("B/B1"), nullptr);

    // Asked for between frames: the object lives until the next frame's safe point.
    w.engine->Destroy(w.Object("Keeper"));
    EXPECT_NE(w.engine->FindPath("Keeper"), nullptr);
    EXPECT_TRUE(w.Take().empty());
    w.Frames(1);
    EXPECT_EQ(w.Peek("OnDestroy"), (Lines{"OnDestroy Keeper"}));
    EXPECT_EQ(w.engine->FindPath("Keeper"), nullptr);
}

TEST(Destroy, WithADelayWaitsForTheGameClock) {
    // With a quarter second per frame, the delay of 0.6 is not over at 0.25 or 0.5, and B goes in
    // the third frame, at 0.75. The loop checks B before frames 2 and 3.
    TestWorld w(0.25);
    w.Load("Lifecycle");
    w.engine->Destroy(w.Object("B"), 0.6);
    w.engine->Destroy(w.Object("A"), -3);  // a negative delay is no delay
    w.Frames(1);
    EXPECT_EQ(w.engine->FindPath("A"), nullptr);
    for (int frame = 1; frame <= 2; ++frame) {
        EXPECT_NE(w.engine->FindPath("B"), nullptr) << "time " << w.engine->Time();
        w.Frames(1);
    }
    EXPECT_EQ(w.engine->FindPath("B"), nullptr) << "time " << w.engine->Time();
    EXPECT_DOUBLE_EQ(w.engine->Time(), 0.75);
}

TEST(Destroy, AskingTwiceOrForAParentAndItsChildIsHarmless) {
    TestWorld w;
    w.Load("Lifecycle");
    w.engine->Destroy(w.Object("B/B1"));
    w.engine->Destroy(w.Object("B"));
    w.engine->Destroy(w.Object("B"), 0.5);
    w.engine->Destroy(w.Object("B/B1"));
    // Forty frames of 1/60 s are about 0.67 s, so the request with the 0.5 s delay falls due as
    // well, long after B went in the first frame. It must then find nothing left to end.
    w.Frames(40);
    EXPECT_EQ(w.Peek("OnDestroy B1").size(), 1u);
    EXPECT_EQ(w.Peek("OnDestroy B").size(), 2u);  // "OnDestroy B" and "OnDestroy B1"
    EXPECT_EQ(w.engine->FindPath("B"), nullptr);
}

// An OnDestroy that asks for the end of other objects, while a tree or a whole scene goes.
TEST(Destroy, OnDestroyMayAskForOtherObjectsToGo) {
    TestWorld w;
    w.Load("Lifecycle");
    // B1 is already going with its parent when B's OnDestroy asks for it again; it must still get
    // a single OnDestroy.
    w.Get<Recorder>("B").other = &w.Object("B/B1");
    w.Get<Recorder>("B").onDestroy = [](Recorder& r) {
        r.engine().Destroy(*r.other);
        if (auto* a = r.engine().FindPath("A")) r.engine().Destroy(*a, 0.1);
    };
    w.engine->Destroy(w.Object("B"));
    w.Frames(30);
    EXPECT_EQ(w.engine->FindPath("A"), nullptr);
    EXPECT_EQ(w.Peek("OnDestroy B1").size(), 1u);

    w.Load("Lifecycle");
    // This time the handler runs while the load clears the old scene. Either object may be gone by
    // then, hence the null checks. Keeper's 0.1 s would run out when Second is already active, and
    // that late request must leave the new scene alone.
    w.Get<Recorder>("B").onDestroy = [](Recorder& r) {
        if (auto* a = r.engine().FindPath("A")) r.engine().Destroy(*a);
        if (auto* keeper = r.engine().FindPath("Keeper")) r.engine().Destroy(*keeper, 0.1);
    };
    w.engine->LoadScene("Second");
    w.Frames(30);
    EXPECT_EQ(w.engine->ActiveSceneName(), "Second");
    EXPECT_NE(w.engine->FindPath("C"), nullptr);
}

TEST(DontDestroyOnLoad, AChildKeepsItsWholeTree) {
    TestWorld w;
    w.Load("Lifecycle");
    // Keeping B1 alone would leave it without its parent, so the mark goes to the whole tree under
    // B. A belongs to another tree and stays bound to its scene.
    w.engine->DontDestroyOnLoad(w.Object("B/B1"));
    EXPECT_TRUE(w.engine->IsPersistent(w.Object("B")));
    EXPECT_FALSE(w.engine->IsPersistent(w.Object("A")));
    w.engine->LoadScene("Second");
    w.Frames(1);
    EXPECT_NE(w.engine->FindPath("B/B1"), nullptr);
    EXPECT_TRUE(w.Peek("OnDestroy B").empty());
}

// Has no end of its own, so the number of ticks tells how many frames its owner let it live.
Routine Ticker(Recorder& r) {
    for (;;) {
        co_await engine::WaitForNextFrame{};
        r.Note("tick");
    }
}

// A message copied from a template, kept across loads and timed to go, as the game shows them.
TEST(DontDestroyOnLoad, AKeptCopyKeepsItsRoutinesAndItsTimedEnd) {
    TestWorld w(0.25);
    w.Load("Lifecycle");
    GameObject& copy = w.engine->Instantiate(*w.engine->GetResources().LoadTemplate("Tile"));
    w.engine->DontDestroyOnLoad(copy);
    // The clock stands at 0 and moves a quarter second per frame, so the end falls into frame 4.
    // The load in frame 1 must neither cancel this request nor stop the routine, which gives one
    // tick in each of the frames 1 to 4 and none later.
    w.engine->Destroy(copy, 1.0);
    auto& recorder = *copy.GetComponent<Recorder>();
    recorder.StartCoroutine(Ticker(recorder));
    w.engine->LoadScene("Second");
    w.Frames(2);
    EXPECT_EQ(w.engine->ActiveSceneName(), "Second");
    EXPECT_NE(w.engine->FindPath("Tile"), nullptr);
    EXPECT_EQ(w.Peek("tick").size(), 2u);
    w.Frames(2);
    EXPECT_EQ(w.engine->FindPath("Tile"), nullptr) << "gone at time 1";
    EXPECT_EQ(w.Peek("OnDestroy Tile").size(), 2u);  // the tile and its text
    EXPECT_EQ(w.Peek("tick").size(), 4u) << "the routine's step of the last frame comes before the safe point";
    w.Frames(2);
    EXPECT_EQ(w.Peek("tick").size(), 4u);
}

TEST(Instantiate, CopiesATemplateIntoALiveObjectThatAwakesAtOnce) {
    TestWorld w;
    w.Load("Second");
    w.Frames(1);
    w.Take();
    GameObject* tile = w.engine->GetResources().LoadTemplate("Tile");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(w.engine->GetResources().LoadTemplate("Tile"), tile) << "loaded once";
    EXPECT_FALSE(tile->IsLive());
    EXPECT_TRUE(w.Take().empty()) << "the template itself never runs";

    GameObject& first = w.engine->Instantiate(*tile);
    // Awake and OnEnable run inside Instantiate, object by object from the root down. Start waits
    // for the next frame, where it comes before the first Update.
    EXPECT_EQ(w.Take(), (Lines{"Awake Tile", "OnEnable Tile", "Awake TileText", "OnEnable TileText"}));
    EXPECT_TRUE(first.IsLive());
    EXPECT_EQ(first.Parent(), nullptr);
    EXPECT_EQ(w.engine->FindPath("Tile"), &first);
    w.Frames(1);
    EXPECT_EQ(w.Take(), (Lines{"Start Tile", "Start TileText", "Update C", "Update Tile", "Update TileText"}));

    // Changing the loaded template shows in later copies only.
    tile->FindChild("Text")->GetComponent<engine::Label>()->text = "4";
    tile->Rect.anchoredPosition = {100, 0};
    // Made after the template changed and placed under C, this copy takes the new text and
    // position, while the first copy keeps its own values.
    GameObject& second = w.engine->Instantiate(*tile, &w.Object("C"));
    EXPECT_EQ(second.Parent(), &w.Object("C"));
    EXPECT_EQ(second.FindChild("Text")->GetComponent<engine::Label>()->text, "4");
    EXPECT_EQ(second.Rect.anchoredPosition, (engine::Vec2{100, 0}));
    EXPECT_EQ(first.FindChild("Text")->GetComponent<engine::Label>()->text, "2");
    EXPECT_EQ(first.Rect.anchoredPosition, (engine::Vec2{0, 0}));

    EXPECT_EQ(w.engine->GetResources().LoadTemplate("Nowhere"), nullptr);
    // A name that climbs out with ".." gives null just as an unknown name does, although a scene
    // called Second exists.
    EXPECT_EQ(w.engine->GetResources().LoadTemplate("../scenes/Second"), nullptr);
}

TEST(Instantiate, UnderAHiddenParentAwakesWhenShown) {
    TestWorld w;
    w.Load("Lifecycle");
    w.Take();
    GameObject* tile = w.engine->GetResources().LoadTemplate("Tile");
    ASSERT_NE(tile, nullptr);
    w.engine->Instantiate(*tile, &w.Object("Hidden"));
    EXPECT_TRUE(w.Take().empty());
    // Showing the parent wakes the branch from the top down, and Inner, the child it already had,
    // comes before the tile added later.
    w.Object("Hidden").SetActive(true);
    EXPECT_EQ(w.Peek("Awake"), (Lines{"Awake Hidden", "Awake Inner", "Awake Tile", "Awake TileText"}));
}

// References between the objects of a copied tree lead to the copy, not to the original.
TEST(Instantiate, ReferencesInsideTheCopiedTreeLeadToTheCopy) {
    TestWorld w;
    w.Load("Second");
    GameObject* tile = w.engine->GetResources().LoadTemplate("Tile");
    ASSERT_NE(tile, nullptr);
    GameObject& copy = w.engine->Instantiate(*tile);
    GameObject* text = copy.FindChild("Text");
    ASSERT_NE(text, nullptr);
    auto* recorder = copy.GetComponent<Recorder>();
    ASSERT_NE(recorder, nullptr);
    // Copying the pointers as they are would leave all three on the template's own Text, which is
    // not live.
    EXPECT_EQ(recorder->other, text);
    EXPECT_EQ(recorder->text, text->GetComponent<engine::Label>());
    EXPECT_EQ(recorder->peer, text->GetComponent<Recorder>());

    // The button's handlers must act on this copy: its Text is hidden and its TileText pinged
    // once, while the template's Text stays active.
    ASSERT_TRUE(copy.GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(text->ActiveSelf());
    EXPECT_TRUE(tile->FindChild("Text")->ActiveSelf());
    EXPECT_EQ(w.Peek("Ping"), (Lines{"Ping TileText"}));

    // A copy of a live object keeps its references to objects outside the copied tree.
    auto& c = w.Get<Recorder>("C");
    // C now refers to itself and to a Recorder in another tree. Its copy must turn the first
    // reference towards itself and keep the second unchanged.
    c.other = &w.Object("C");
    c.peer = recorder;
    GameObject& copyOfCopy = w.engine->Instantiate(copy);
    EXPECT_EQ(copyOfCopy.GetComponent<Recorder>()->other, copyOfCopy.FindChild("Text"));
    GameObject& copyOfC = w.engine->Instantiate(w.Object("C"));
    EXPECT_EQ(copyOfC.GetComponent<Recorder>()->other, &copyOfC);
    EXPECT_EQ(copyOfC.GetComponent<Recorder>()->peer, recorder);
}

}  // namespace
}  // namespace enginetest
