/*
 * Checks buttons, toggles and dropdowns in the Controls scene, first by calling them directly and
 * then by touches in screen pixels. Shown loads the scene, runs a frame and empties the journal;
 * after that a control's bindings call the Recorder on Target, which notes each call, and Calls
 * filters those notes out of the journal. Touches are queued with QueueTouch and take effect in
 * the next frame. The last two tests check how screen pixels map to canvas units when the screen
 * and the canvas differ in shape.
 */
#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/DropdownList.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;

using engine::TouchPhase;
using engine::Vec2;
using Lines = std::vector<std::string>;

// Screen pixels (y up) of the Controls scene on the 540x960 test screen: half the reference units.
const Vec2 OkAt{270, 680}, SoundAt{270, 480}, SizeAt{270, 280}, LockedAt{270, 130};
// The first three points lie on one height and cross two overlapping buttons from left to right;
// the last is on no control.
const Vec2 BackOnly{90, 830}, BackAndFront{145, 830}, FrontOnly{200, 830}, Nothing{10, 10};

// The handler calls that reached the target, without the lifecycle lines around them.
Lines Calls(const Lines& journal) {
    Lines out;
    for (auto& line : journal)
        if (line.starts_with("Ping") || line.starts_with("Set")) out.push_back(line);
    return out;
}

// The frame settles the scene, and Take throws away what loading noted, so that a test sees its
// own calls alone.
void Shown(TestWorld& w) {
    w.Load("Controls");
    w.Frames(1);
    w.Take();
}

TEST(Button, RunsItsBindingsInOrderWithTheEnginesOwnOperations) {
    TestWorld w;
    Shown(w);
    ASSERT_TRUE(w.Get<engine::Button>("Canvas/Ok").Click());
    // Everything happens inside Click, with no frame in between. Hidden awakes in the middle of
    // the list because showing it for the first time is itself one of the bindings.
    EXPECT_EQ(w.Take(), (Lines{"Ping Target", "OnDisable Panel", "Awake Hidden", "OnEnable Hidden", "OnDisable Spare",
                               "SetCount Target 7"}));
    EXPECT_FALSE(w.Object("Canvas/Panel").ActiveSelf());
    EXPECT_TRUE(w.Object("Canvas/Hidden").ActiveSelf());
    EXPECT_FALSE(w.Object("Canvas/Spare").ActiveSelf());
    EXPECT_EQ(w.Get<Recorder>("Canvas/Target").count, 7);
}

TEST(Button, AThrowingHandlerIsLoggedAndTheLaterBindingsStillRun) {
    TestWorld w;
    Shown(w);
    bool clicked = false;
    EXPECT_NO_THROW(clicked = w.Get<engine::Button>("Canvas/Throwing").Click());
    // A click counts as done even when one of its handlers fails.
    EXPECT_TRUE(clicked);
    EXPECT_EQ(Calls(w.Take()), (Lines{"Ping Target"}));
    EXPECT_TRUE(w.LoggedError("asked to throw"));
    // The log names the handler as well as giving the exception's text.
    EXPECT_TRUE(w.LoggedError("Recorder.SetWord"));
}

TEST(Toggle, PassesItsNewStateAndAStaticArgumentOverridesIt) {
    TestWorld w;
    Shown(w);
    auto& toggle = w.Get<engine::Toggle>("Canvas/Sound");
    GameObject& check = w.Object("Canvas/Sound/Check");
    ASSERT_TRUE(toggle.Press());
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(check.ActiveSelf());
    // Two bindings call SetFlag: the first passes the toggle's new state, the second a fixed
    // false. Switching on therefore gives true then false, and switching off below gives false
    // twice.
    EXPECT_EQ(Calls(w.Take()), (Lines{"SetFlag Target true", "SetFlag Target false"}));

    toggle.SetIsOn(true);
    EXPECT_TRUE(w.Take().empty()) << "no change, no call";
    toggle.SetIsOn(false);
    EXPECT_FALSE(check.ActiveSelf());
    EXPECT_EQ(Calls(w.Take()), (Lines{"SetFlag Target false", "SetFlag Target false"}));
    // The state and the check mark change, but no binding is called.
    toggle.SetIsOnWithoutNotify(true);
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(check.ActiveSelf());
    EXPECT_TRUE(w.Take().empty());
}

TEST(Dropdown, RuntimeListenersComeAndGoAndOnlyAChangeNotifies) {
    TestWorld w;
    Shown(w);
    auto& dd = w.Get<engine::Dropdown>("Canvas/Size");
    auto& caption = w.Get<engine::Label>("Canvas/Size/Caption");
    Lines heard;
    // The returned number is the handle by which RemoveListener later takes out this listener and
    // leaves the second.
    const int first = dd.AddListener([&](int v) { heard.push_back("first " + std::to_string(v)); });
    dd.AddListener([&](int v) { heard.push_back("second " + std::to_string(v)); });
    EXPECT_EQ(dd.ListenerCount(), 2u);

    dd.SetValue(1);
    EXPECT_EQ(heard, (Lines{"first 1", "second 1"}));
    EXPECT_EQ(Calls(w.Take()), (Lines{"SetCount Target 1"}));
    EXPECT_EQ(caption.text, "M");
    // Neither of these two calls may notify: the first sets the value it already has, the second
    // is silent by request. The caption follows the silent change all the same.
    dd.SetValue(1);
    dd.SetValueWithoutNotify(2);
    EXPECT_EQ(dd.Value(), 2);
    EXPECT_EQ(caption.text, "L");
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_TRUE(w.Take().empty());

    dd.RemoveListener(first);
    dd.SetValue(0);
    EXPECT_EQ(heard.back(), "second 0");
    EXPECT_EQ(heard.size(), 3u);
    dd.RemoveAllListeners();
    EXPECT_EQ(dd.ListenerCount(), 0u);
    // The listeners are gone, but the scene's own binding still hears, and it gets the clamped 2
    // rather than 99.
    dd.SetValue(99);
    EXPECT_EQ(dd.Value(), 2) << "clamped to the last option";
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(Calls(w.Take()), (Lines{"SetCount Target 0", "SetCount Target 2"})) << "scene bindings stay";

    // A throwing listener is logged and the next one still hears.
    dd.AddListener([](int) { throw std::runtime_error("listener broke"); });
    // An int is no std::exception, so handling that type alone would let this one escape and keep
    // the next listener from hearing.
    dd.AddListener([](int) { throw 3; });
    dd.AddListener([&](int v) { heard.push_back("after " + std::to_string(v)); });
    EXPECT_NO_THROW(dd.SetValue(0));
    EXPECT_EQ(heard.back(), "after 0");
    EXPECT_TRUE(w.LoggedError("listener broke"));
}

TEST(Controls, ThoseThatCannotBeUsedDoNotRespond) {
    TestWorld w;
    Shown(w);
    auto& ok = w.Get<engine::Button>("Canvas/Ok");
    auto& toggle = w.Get<engine::Toggle>("Canvas/Sound");
    auto& dd = w.Get<engine::Dropdown>("Canvas/Size");
    EXPECT_FALSE(w.Get<engine::Button>("Canvas/Locked").Click());

    // Each obstacle is lifted before the next is tried, so a refusal has one cause. The canvas is
    // hidden before the button is enabled again, which leaves the hidden parent as the only reason
    // there.
    w.Object("Canvas/Ok").SetActive(false);
    EXPECT_FALSE(ok.Click());
    w.Object("Canvas/Ok").SetActive(true);
    ok.SetEnabled(false);
    EXPECT_FALSE(ok.Click());
    w.Object("Canvas").SetActive(false);
    ok.SetEnabled(true);
    EXPECT_FALSE(ok.Click()) << "a hidden parent hides the button";
    w.Object("Canvas").SetActive(true);

    toggle.interactable = false;
    EXPECT_FALSE(toggle.Press());
    EXPECT_FALSE(toggle.IsOn());
    dd.interactable = false;
    // A refused press leaves the state alone as well: the list stays closed, as the toggle above
    // stays off.
    EXPECT_FALSE(dd.Press());
    EXPECT_FALSE(dd.expanded);
    EXPECT_TRUE(Calls(w.Take()).empty());
}

// One frame's touches, in screen pixels.
using FrameTouches = std::vector<engine::Touch>;

// An empty entry in frames is a frame without touches. The optional before changes the scene once
// it is shown and ahead of the first touch.
struct TouchCase {
    const char* name;
    std::vector<FrameTouches> frames;
    Lines calls;
    std::function<void(TestWorld&)> before = nullptr;
};

// Puts the finger last so that it can default to 0; Touch itself starts with it.
engine::Touch T(TouchPhase phase, Vec2 at, int finger = 0) {
    return {finger, phase, at};
}
constexpr auto Began = TouchPhase::Began, Moved = TouchPhase::Moved, Ended = TouchPhase::Ended,
               Canceled = TouchPhase::Canceled;
const Lines OkCalls{"Ping Target", "SetCount Target 7"};

class TouchCases : public ::testing::TestWithParam<TouchCase> {};

TEST_P(TouchCases, ClickTheControlTheyBeginAndEndOn) {
    const TouchCase& c = GetParam();
    TestWorld w;
    Shown(w);
    if (c.before) c.before(w);
    for (auto& frame : c.frames) {
        // A whole frame's touches are queued before it runs, so a press and its release can fall
        // into the same frame.
        for (auto& t : frame) w.engine->QueueTouch(t);
        w.Frames(1);
    }
    // One more frame, so that a click arriving late would show up too.
    w.Frames(1);
    EXPECT_EQ(Calls(w.Take()), c.calls);
}

// A click needs the press and the release on the same control; what lies between doesn't matter,
// so a finger may wander off and come back. Fingers are tracked apart, and calls follow the order
// of the lifts: in the two-finger case finger 1 lifts first, so "back" comes before Ok's calls. A
// second press by the same finger drops the first, and a release without a press does nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchCases,
    ::testing::Values(
        TouchCase{"TapInOneFrame", {{T(Began, OkAt), T(Ended, OkAt)}}, OkCalls},
        TouchCase{"PressAndReleaseFramesApart", {{T(Began, OkAt)}, {}, {T(Ended, OkAt)}}, OkCalls},
        TouchCase{"MovedAwayAndBack", {{T(Began, OkAt)}, {T(Moved, Nothing)}, {T(Ended, OkAt)}}, OkCalls},
        TouchCase{"ReleasedElsewhere", {{T(Began, OkAt)}, {T(Ended, Nothing)}}, {}},
        TouchCase{"PressedElsewhere", {{T(Began, Nothing)}, {T(Ended, OkAt)}}, {}},
        TouchCase{"Cancelled", {{T(Began, OkAt)}, {T(Canceled, OkAt)}}, {}},
        TouchCase{"EndWithoutBegin", {{T(Ended, OkAt)}}, {}},
        TouchCase{"TopmostOfTwoOverlappingButtonsWins", {{T(Began, BackAndFront), T(Ended, BackAndFront)}}, {"SetWord Target front"}},
        TouchCase{"LowerButtonWhereItIsUncovered", {{T(Began, BackOnly), T(Ended, BackOnly)}}, {"SetWord Target back"}},
        TouchCase{"ToggleFlips", {{T(Began, SoundAt), T(Ended, SoundAt)}}, {"SetFlag Target true", "SetFlag Target false"}},
        TouchCase{"NotInteractable", {{T(Began, LockedAt), T(Ended, LockedAt)}}, {}},
        TouchCase{"TwoFingersTwoButtons",
                  {{T(Began, OkAt, 0), T(Began, BackOnly, 1)}, {T(Ended, BackOnly, 1), T(Ended, OkAt, 0)}},
                  {"SetWord Target back", "Ping Target", "SetCount Target 7"}},
        TouchCase{"ANewPressOfTheSameFingerReplacesTheOld",
                  {{T(Began, BackOnly)}, {T(Began, FrontOnly)}, {T(Ended, FrontOnly)}},
                  {"SetWord Target front"}},
        TouchCase{"FullScreenImageAboveSwallows",
                  {{T(Began, OkAt), T(Ended, OkAt)}},
                  {},
                  [](TestWorld& w) { w.Object("Canvas/Overlay").SetActive(true); }},
        TouchCase{"ImageThatIgnoresTouchesLetsThemThrough",
                  {{T(Began, OkAt), T(Ended, OkAt)}},
                  OkCalls,
                  [](TestWorld& w) {
                      // The overlay has to be visible here, or the touch would reach the button
                      // whatever raycastTarget says.
                      w.Object("Canvas/Overlay").SetActive(true);
                      w.Get<engine::Image>("Canvas/Overlay").raycastTarget = false;
                  }},
        TouchCase{"HiddenButton", {{T(Began, OkAt), T(Ended, OkAt)}}, {}, [](TestWorld& w) { w.Object("Canvas/Ok").SetActive(false); }},
        TouchCase{"DisabledButton",
                  {{T(Began, OkAt), T(Ended, OkAt)}},
                  {},
                  [](TestWorld& w) { w.Get<engine::Button>("Canvas/Ok").SetEnabled(false); }}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(Touches, ReachTheControlsInTheFirstFrameOfANewScene) {
    TestWorld w;
    // Shown isn't used because it runs a frame; here the touches wait before the scene's first
    // one, which has to have the controls in place when it handles them.
    w.Load("Controls");
    w.engine->QueueTouch(T(Began, OkAt));
    w.engine->QueueTouch(T(Ended, OkAt));
    w.Frames(1);
    EXPECT_EQ(Calls(w.Take()), OkCalls);
}

TEST(Touches, ADropdownOpensAndTheNextTouchPicksAnOptionOrClosesIt) {
    TestWorld w;
    Shown(w);
    auto& dd = w.Get<engine::Dropdown>("Canvas/Size");
    auto tap = [&](Vec2 at) {
        w.engine->QueueTouch(T(Began, at));
        w.engine->QueueTouch(T(Ended, at));
        w.Frames(1);
    };
    tap(SizeAt);
    ASSERT_TRUE(dd.expanded);
    // Option rows are in reference units; the screen shows them at half size.
    const engine::Rect row = engine::DropdownOptionRect(dd, w.engine->WorldRect(dd.gameObject()), 2);
    tap(row.Center() * 0.5f);
    EXPECT_FALSE(dd.expanded);
    EXPECT_EQ(dd.Value(), 2);
    EXPECT_EQ(Calls(w.Take()), (Lines{"SetCount Target 2"}));

    tap(SizeAt);
    ASSERT_TRUE(dd.expanded);
    // The tap lands on Ok, yet it only closes the list: Ok's handlers stay silent and the value
    // remains 2.
    tap(OkAt);
    EXPECT_FALSE(dd.expanded);
    EXPECT_EQ(dd.Value(), 2);
    EXPECT_TRUE(Calls(w.Take()).empty()) << "the touch that closes the list clicks nothing else";
}

// The list holds on to the finger that began on it alone: a finger pressed on a button before the
// list opened still taps it while the list is being touched.
TEST(Touches, AnOpenListTakesOnlyTheFingerThatBeganOnIt) {
    TestWorld w;
    Shown(w);
    auto& dd = w.Get<engine::Dropdown>("Canvas/Size");
    auto touch = [&](TouchPhase phase, Vec2 at, int finger) {
        w.engine->QueueTouch(T(phase, at, finger));
        w.Frames(1);
    };
    // Finger 1 holds Ok down before finger 0 opens the list, and each touch gets a frame of its
    // own.
    touch(Began, OkAt, 1);
    touch(Began, SizeAt, 0);
    touch(Ended, SizeAt, 0);
    ASSERT_TRUE(dd.expanded);
    const Vec2 rowAt = engine::DropdownOptionRect(dd, w.engine->WorldRect(dd.gameObject()), 2).Center() * 0.5f;
    touch(Began, rowAt, 0);
    // Finger 1 lifts while finger 0 is down on a row, so both presses are open at once and must
    // not be mixed up.
    touch(Ended, OkAt, 1);
    EXPECT_EQ(Calls(w.Take()), OkCalls);
    EXPECT_TRUE(dd.expanded) << "the other finger's lift is not the list's";
    touch(Ended, rowAt, 0);
    EXPECT_FALSE(dd.expanded);
    EXPECT_EQ(dd.Value(), 2);
    EXPECT_EQ(Calls(w.Take()), (Lines{"SetCount Target 2"}));
}

TEST(Touches, ScreenPixelsMapToReferenceUnits) {
    TestWorld w;
    EXPECT_FLOAT_EQ(w.engine->ReferenceScale(), 0.5f);
    // At scale 0.5 the screen's centre is the canvas's centre: 270 / 0.5 = 540 and 480 / 0.5 =
    // 960.
    EXPECT_EQ(w.engine->ScreenToReference({270, 480}), (Vec2{540, 960}));
    EXPECT_EQ(w.engine->ScreenToReference({0, 960}), (Vec2{0, 1920}));
    // A wider screen keeps the reference canvas whole and centres it.
    RecordingBackend wide(Vec2{1000, 960});
    engine::EngineConfig config;
    config.assetsDir = TestAssets();
    config.buildList = TestBuildList();
    config.canvas = TestCanvas;
    engine::Engine e(wide, w.prefs, w.registry, config, w.log);
    EXPECT_FLOAT_EQ(e.ReferenceScale(), 0.5f);
    // The height limits the scale to 960 / 1920 = 0.5, so the picture is 540 wide and leaves (1000
    // - 540) / 2 = 230 pixels on each side. That margin comes off before scaling: (500 - 230) /
    // 0.5 = 540.
    EXPECT_EQ(e.ScreenToReference({230, 0}), (Vec2{0, 0}));
    EXPECT_EQ(e.ScreenToReference({500, 480}), (Vec2{540, 960}));
}

TEST(Touches, TheCanvasIsTheOneTheGameHandsIn) {
    TestWorld w;
    // A landscape canvas on the portrait screen: fitted to its width, centred top to bottom.
    engine::EngineConfig config;
    config.assetsDir = TestAssets();
    config.buildList = TestBuildList();
    config.canvas = {1080, 540};
    engine::Engine e(w.backend, w.prefs, w.registry, config, w.log);
    ASSERT_TRUE(e.LoadSceneNow("Controls"));
    e.RunFrame();
    EXPECT_EQ(e.Canvas(), (Vec2{1080, 540}));
    EXPECT_FLOAT_EQ(e.ReferenceScale(), 0.5f);
    // The width limits the scale to 540 / 1080 = 0.5, so the picture is 270 high with (960 - 270)
    // / 2 = 345 pixels below and above. It spans 345 to 615, the two heights tested here.
    EXPECT_EQ(e.ScreenToReference({0, 345}), (Vec2{0, 0}));
    EXPECT_EQ(e.ScreenToReference({540, 615}), (Vec2{1080, 540}));
    EXPECT_EQ(e.LastDrawList().picture, (engine::Rect{0, 345, 540, 270}));
    GameObject* canvas = e.FindPath("Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(e.WorldRect(*canvas), (engine::Rect{0, 0, 1080, 540})) << "a stretched root fills the canvas";
    // This has to come before the next engine is made, since both write to the same log and that
    // one does complain about its canvas.
    EXPECT_FALSE(w.LoggedError("canvas"));

    config.canvas = {};
    engine::Engine none(w.backend, w.prefs, w.registry, config, w.log);
    EXPECT_TRUE(w.LoggedError("no canvas")) << "an engine given no canvas says so";
    // The missing canvas is reported but not fatal: the scene still loads and a frame still runs.
    ASSERT_TRUE(none.LoadSceneNow("Controls"));
    none.RunFrame();
}

}  // namespace
}  // namespace enginetest
