/*
 * Checks the order in which components get their lifecycle calls and the moment at which a scene
 * load takes effect. Recorder components write each call as a line in the test world's journal; a
 * test acts on objects, runs frames and compares the lines written since it last emptied the
 * journal with Take. Peek looks for matching lines and leaves them there. Most tests load the
 * scene "Lifecycle", whose objects include a disabled component and a hidden parent with a child,
 * so expected lists depend on that scene's order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/EngineFixture.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;

using Lines = std::vector<std::string>;

// The starts form one block before the first update. Off is missing because it is disabled, Hidden
// and Inner because they are not shown.
const Lines FirstFrame{"Start A", "Start B", "Start B1", "Start Keeper",
                       "Update A", "Update B", "Update B1", "Update Keeper"};
const Lines LaterFrame{"Update A", "Update B", "Update B1", "Update Keeper"};

// Gives -1 for a missing line, which compares below each real position.
std::ptrdiff_t IndexOf(const Lines& lines, const std::string& line) {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : it - lines.begin();
}

TEST(Lifecycle, EveryAwakeOfASceneBeforeAnyStartAndStartOnceBeforeFirstUpdate) {
    TestWorld w;
    w.Load("Lifecycle");
    // The disabled component awakes too; objects that are not shown don't.
    EXPECT_EQ(w.Take(), (Lines{"Awake A", "OnEnable A", "Awake B", "OnEnable B", "Awake B1", "OnEnable B1", "Awake Off",
                               "Awake Keeper", "OnEnable Keeper"}));
    w.Frames(1);
    EXPECT_EQ(w.Take(), FirstFrame);
    w.Frames(2);
    Lines twice = LaterFrame;
    twice.insert(twice.end(), LaterFrame.begin(), LaterFrame.end());
    EXPECT_EQ(w.Take(), twice);
}

TEST(Lifecycle, InactiveObjectAwakesWhenFirstShownAndStartsNextFrame) {
    TestWorld w;
    w.Load("Lifecycle");
    w.Frames(1);
    w.Take();

    GameObject& hidden = w.Object("Hidden");
    hidden.SetActive(true);
    // Awake and OnEnable come inside SetActive itself, parent before child, with no frame run.
    EXPECT_EQ(w.Take(), (Lines{"Awake Hidden", "OnEnable Hidden", "Awake Inner", "OnEnable Inner"}));
    w.Frames(1);
    // The new starts come before the updates of older objects too, and Hidden updates at its place
    // in the scene, not at the end.
    EXPECT_EQ(w.Take(), (Lines{"Start Hidden", "Start Inner", "Update A", "Update B", "Update B1", "Update Hidden",
                               "Update Inner", "Update Keeper"}));

    hidden.SetActive(false);
    EXPECT_EQ(w.Take(), (Lines{"OnDisable Hidden", "OnDisable Inner"}));
    w.Frames(1);
    EXPECT_EQ(w.Take(), LaterFrame);

    // Shown again: no second Awake or Start.
    hidden.SetActive(true);
    EXPECT_EQ(w.Take(), (Lines{"OnEnable Hidden", "OnEnable Inner"}));
    w.Frames(1);
    EXPECT_EQ(w.Peek("Start").size(), 0u);
    EXPECT_EQ(w.Peek("Update Inner").size(), 1u);
}

TEST(Lifecycle, ChildHiddenInsideAShownParentAwakesOnlyWhenItIsShown) {
    TestWorld w;
    w.Load("Lifecycle");
    w.Take();
    GameObject& inner = w.Object("Hidden/Inner");
    // These calls change only the child's own flag. It ends as false, so showing the parent below
    // must leave the child asleep.
    inner.SetActive(false);
    inner.SetActive(true);
    inner.SetActive(false);
    EXPECT_TRUE(w.Take().empty()) << "the parent is still hidden";

    w.Object("Hidden").SetActive(true);
    EXPECT_EQ(w.Take(), (Lines{"Awake Hidden", "OnEnable Hidden"}));
    inner.SetActive(true);
    EXPECT_EQ(w.Take(), (Lines{"Awake Inner", "OnEnable Inner"}));
    EXPECT_TRUE(inner.ActiveInHierarchy());
}

TEST(Lifecycle, SetEnabledSwitchesUpdatesAndStartsALateComponent) {
    TestWorld w;
    w.Load("Lifecycle");
    w.Frames(2);
    EXPECT_EQ(w.Peek("Update Off").size(), 0u);
    w.Take();

    auto& off = w.Get<Recorder>("Off");
    off.SetEnabled(true);
    // No Awake here: Off already had it when the scene loaded. Its Start waits for the first frame
    // in which it is enabled.
    EXPECT_EQ(w.Take(), (Lines{"OnEnable Off"}));
    w.Frames(1);
    EXPECT_EQ(w.Take(), (Lines{"Start Off", "Update A", "Update B", "Update B1", "Update Off", "Update Keeper"}));

    off.SetEnabled(false);
    // Setting the same state again does nothing, so a single OnDisable is expected.
    off.SetEnabled(false);
    EXPECT_EQ(w.Take(), (Lines{"OnDisable Off"}));
    w.Frames(1);
    EXPECT_EQ(w.Take(), LaterFrame);
    off.SetEnabled(true);
    w.Frames(1);
    EXPECT_EQ(w.Take(), (Lines{"OnEnable Off", "Update A", "Update B", "Update B1", "Update Off", "Update Keeper"}))
        << "Start runs once only";

    // Switching a component of a hidden object changes what happens when it is shown.
    w.Get<Recorder>("Hidden").SetEnabled(false);
    EXPECT_TRUE(w.Take().empty());
    w.Object("Hidden").SetActive(true);
    // The object is shown but its component is disabled, so it awakes without OnEnable; the child
    // is not affected.
    EXPECT_EQ(w.Take(), (Lines{"Awake Hidden", "Awake Inner", "OnEnable Inner"}));
}

TEST(Lifecycle, ComponentAddedToALiveObjectAwakesAtOnce) {
    TestWorld w;
    w.Load("Lifecycle");
    w.Frames(1);
    w.Take();

    auto added = std::make_unique<Recorder>();
    // The label is set before the component is handed over, because Awake runs inside AddComponent
    // and writes it to the journal.
    added->label = "Added";
    w.Object("A").AddComponent(std::move(added));
    auto off = std::make_unique<Recorder>();
    off->label = "AddedOff";
    // Switched off before it has an object, so it awakes on being added but gets neither OnEnable
    // nor Start.
    off->SetEnabled(false);
    w.Object("A").AddComponent(std::move(off));
    auto hidden = std::make_unique<Recorder>();
    hidden->label = "AddedHidden";
    w.Object("Hidden").AddComponent(std::move(hidden));
    EXPECT_EQ(w.Take(), (Lines{"Awake Added", "OnEnable Added", "Awake AddedOff"}));

    w.Frames(1);
    EXPECT_EQ(w.Peek("Start"), (Lines{"Start Added"}));
}

// How a scene load is asked for, and when.
struct LoadRequest {
    const char* name;
    // True makes the request from inside A's Update, false before the frame begins; both must lead
    // to the same journal.
    bool fromUpdate;
    std::function<void(Engine&)> ask;
};

class SceneLoadTiming : public ::testing::TestWithParam<LoadRequest> {};

TEST_P(SceneLoadTiming, RunsAtTheEndOfTheFrameAndDestroysTheOldSceneBeforeAwakingTheNew) {
    const LoadRequest& request = GetParam();
    TestWorld w;
    w.Load("Lifecycle");
    w.Frames(1);
    w.engine->DontDestroyOnLoad(w.Object("Keeper"));
    // A mark on this very instance: finding 9 after the load shows that Keeper was carried over
    // and not built anew.
    w.Get<Recorder>("Keeper").count = 9;
    w.Take();

    if (request.fromUpdate) {
        w.Get<Recorder>("A").onUpdate = [&](Recorder& r) { request.ask(r.engine()); };
    } else {
        request.ask(*w.engine);
        EXPECT_TRUE(w.engine->SceneLoadPending());
    }
    // Asking changes nothing yet: the old scene is still the active one and no component has been
    // called.
    EXPECT_EQ(w.engine->ActiveSceneName(), "Lifecycle");
    EXPECT_TRUE(w.Take().empty());

    // Adds Draw and Present to the journal, so the old scene's frame fills positions 0 to 5 and
    // its teardown must start after 5.
    w.backend.recordDrawing = true;
    w.Frames(1);
    const Lines j = w.Take();
    // The whole frame ran in the old scene, drawing included.
    ASSERT_GE(j.size(), 6u);
    EXPECT_EQ(Lines(j.begin(), j.begin() + 6),
              (Lines{"Update A", "Update B", "Update B1", "Update Keeper", "Draw", "Present"}));
    for (const char* gone : {"A", "B", "B1", "Off"}) {
        const auto destroyed = IndexOf(j, std::string("OnDestroy ") + gone);
        EXPECT_GT(destroyed, 5) << gone;
        EXPECT_LT(destroyed, IndexOf(j, "Awake C")) << gone;
        // Off was never enabled, so it is destroyed without an OnDisable.
        if (std::string(gone) != "Off") {
            EXPECT_LT(IndexOf(j, std::string("OnDisable ") + gone), destroyed) << gone;
        }
    }
    EXPECT_EQ(IndexOf(j, "OnDestroy Keeper"), -1);
    EXPECT_EQ(IndexOf(j, "OnDestroy Hidden"), -1) << "never awoken, so never destroyed";
    // The new scene awakes last, after the old one is gone; its Start is left to the next frame.
    EXPECT_EQ(Lines(j.end() - 2, j.end()), (Lines{"Awake C", "OnEnable C"}));

    EXPECT_EQ(w.engine->ActiveSceneName(), "Second");
    EXPECT_EQ(w.engine->ActiveSceneIndex(), 1);
    EXPECT_FALSE(w.engine->SceneLoadPending());
    EXPECT_EQ(w.engine->FindPath("A"), nullptr);
    auto& keeper = w.Get<Recorder>("Keeper");
    EXPECT_EQ(keeper.count, 9);
    EXPECT_TRUE(w.engine->IsPersistent(keeper.gameObject()));

    w.backend.recordDrawing = false;
    w.Frames(1);
    // Keeper does not start a second time, and as a persistent object it updates after the scene's
    // own C.
    EXPECT_EQ(w.Take(), (Lines{"Start C", "Update C", "Update Keeper"}));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SceneLoadTiming,
    ::testing::Values(LoadRequest{"ByNameOutsideAFrame", false, [](Engine& e) { e.LoadScene("Second"); }},
                      LoadRequest{"ByIndexOutsideAFrame", false, [](Engine& e) { e.LoadScene(1); }},
                      LoadRequest{"ByNameDuringUpdate", true, [](Engine& e) { e.LoadScene("Second"); }},
                      LoadRequest{"ByIndexDuringUpdate", true, [](Engine& e) { e.LoadScene(1); }}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(SceneLoad, NamesAndIndexesOfTheActiveScene) {
    TestWorld w;
    w.Load("Second");
    EXPECT_EQ(w.engine->ActiveSceneName(), "Second");
    EXPECT_EQ(w.engine->ActiveSceneIndex(), 1);
    // Loading by file gives the scene its name but no place in the list, unlike loading by name
    // above.
    w.Load(TestScene("Lifecycle"));
    EXPECT_EQ(w.engine->ActiveSceneName(), "Lifecycle");
    EXPECT_EQ(w.engine->ActiveSceneIndex(), -1) << "a scene loaded by its file is not in the build list";
    EXPECT_EQ(w.engine->SceneIndexByName("Controls"), 2);
    EXPECT_EQ(w.engine->SceneIndexByName("Nowhere"), -1);
}

TEST(SceneLoad, UnknownNamesAndIndexesAreLoggedAndNothingIsPending) {
    TestWorld w;
    w.Load("Second");
    w.engine->LoadScene("Nowhere");
    EXPECT_FALSE(w.engine->SceneLoadPending());
    EXPECT_TRUE(w.LoggedError("Nowhere"));
    w.engine->LoadScene(99);
    w.engine->LoadScene(-1);
    EXPECT_FALSE(w.engine->SceneLoadPending());
    EXPECT_TRUE(w.LoggedError("99"));
    // A frame's end is when a load would happen, so one is run to show that the scene stays.
    w.Frames(1);
    EXPECT_EQ(w.engine->ActiveSceneName(), "Second");
}

}  // namespace
}  // namespace enginetest
