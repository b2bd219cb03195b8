/*
 * Checks in which frame, and at which point of it, a coroutine owned by a component resumes, and
 * what ends it. Small routines note their progress through a Recorder; the tests start them with
 * StartCoroutine, run frames and compare the notes. Within a frame the order is updates, routines
 * waiting for the next frame or for seconds, the safe point for destruction and loads, drawing,
 * end-of-frame routines, present. The engine's Routines().Count tells how many are still alive, in
 * total or for one component.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/engine/EngineFixture.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;

using engine::WaitForEndOfFrame;
using engine::WaitForNextFrame;
using engine::WaitForSeconds;
using Lines = std::vector<std::string>;

// Stamps a note with the frame it was made in; the Recorder then adds its object's name, giving
// lines such as "resumed@3 A".
std::string At(Recorder& r, const std::string& what) {
    return what + "@" + std::to_string(r.engine().FrameCount());
}

Routine AfterSeconds(Recorder& r, double seconds) {
    r.Note("begin");
    co_await WaitForSeconds{seconds};
    r.Note(At(r, "resumed"));
}

Routine NextFrame(Recorder& r) {
    r.Note("begin");
    co_await WaitForNextFrame{};
    r.Note(At(r, "next"));
}

// The second wait begins while the end of a frame is being handled. It must not be met by that
// same end, so the two notes have to lie one frame apart.
Routine EndOfFrameTwice(Recorder& r) {
    co_await WaitForEndOfFrame{};
    r.Note(At(r, "end"));
    co_await WaitForEndOfFrame{};
    r.Note(At(r, "end again"));
}

Routine Inner(Recorder& r) {
    r.Note("inner begin");
    co_await WaitForNextFrame{};
    r.Note("inner resumed");
}

// Starts Inner in the middle of its own first step, so the order of the notes shows whether the
// inner first step runs inside the call.
Routine Outer(Recorder& r) {
    r.Note("outer begin");
    r.StartCoroutine(Inner(r));
    r.Note("outer after start");
    co_await WaitForNextFrame{};
    r.Note("outer resumed");
}

Routine Ticker(Recorder& r) {
    for (;;) {
        co_await WaitForNextFrame{};
        r.Note(At(r, "tick"));
    }
}

// Stopping from inside does not cut the running step short: "stopped" is still noted, and the
// routine then halts at its next co_await, so "never" must not appear.
Routine Stopper(Recorder& r) {
    co_await WaitForNextFrame{};
    r.StopAllCoroutines();
    r.Note("stopped");
    co_await WaitForNextFrame{};
    r.Note("never");
}

// With standard false it throws an int, which a handler for std::exception would not catch.
Routine ThrowAtOnce(Recorder& r, bool standard) {
    r.Note("about to throw");
    if (standard) throw std::runtime_error("first step broke");
    throw 7;
    // Never reached, but a co_return is what makes this function a coroutine. Without it the throw
    // would happen in a plain call, before StartCoroutine had a routine to guard.
    co_return;
}

Routine ThrowLater(Recorder&) {
    co_await WaitForNextFrame{};
    throw std::runtime_error("later step broke");
}

TEST(Routine, FirstStepRunsInsideStartCoroutineAndSoDoesAnInnerRoutines) {
    TestWorld w;
    w.Load("Lifecycle");
    w.Take();
    auto& a = w.Get<Recorder>("A");
    a.StartCoroutine(Outer(a));
    EXPECT_EQ(w.Take(), (Lines{"outer begin A", "inner begin A", "outer after start A"}));
    // Outer and Inner both belong to the same component and both wait for the next frame.
    EXPECT_EQ(w.engine->Routines().Count(&a), 2u);
    w.Frames(1);
    EXPECT_EQ(w.Peek("outer"), (Lines{"outer resumed A"}));
    EXPECT_EQ(w.Peek("inner"), (Lines{"inner resumed A"}));
    EXPECT_EQ(w.engine->Routines().Count(), 0u) << "finished routines are gone";
}

struct SecondsCase {
    double seconds;
    int startFrame;  // 0: before the first frame, from the test
    int resumeFrame;
};

void PrintTo(const SecondsCase& c, std::ostream* os) {
    *os << c.seconds << "s from frame " << c.startFrame;
}

class WaitForSecondsTiming : public ::testing::TestWithParam<SecondsCase> {};

// A wait of 0.3 s begun in frame 2, at time 0.5, is due at 0.8. Frame 3 runs at 0.75 and is too
// early, so it resumes in frame 4, at 1.0. A wait of 0.25 s begun at time 0 is met exactly by
// frame 1, and a wait of 0 s begun in frame 2 still lasts until frame 3.
TEST_P(WaitForSecondsTiming, ResumesOnTheFirstFrameAtOrAfterTheTime) {
    const SecondsCase c = GetParam();
    TestWorld w(0.25);
    w.Load("Lifecycle");
    auto& a = w.Get<Recorder>("A");
    if (c.startFrame == 0) a.StartCoroutine(AfterSeconds(a, c.seconds));
    else
        a.onUpdate = [&](Recorder& r) {
            // The update runs in each of the six frames; comparing the frame number starts the
            // routine just once.
            if (r.engine().FrameCount() == static_cast<std::uint64_t>(c.startFrame)) r.StartCoroutine(AfterSeconds(r, c.seconds));
        };
    w.Frames(6);
    EXPECT_EQ(w.Peek("resumed"), (Lines{"resumed@" + std::to_string(c.resumeFrame) + " A"}));
}

// Frames are a quarter second apart: frame n runs at time n/4.
INSTANTIATE_TEST_SUITE_P(QuarterSecondFrames, WaitForSecondsTiming,
                         ::testing::Values(SecondsCase{0, 0, 1}, SecondsCase{0.25, 0, 1}, SecondsCase{0.3, 0, 2},
                                           SecondsCase{0.5, 0, 2}, SecondsCase{0.51, 0, 3}, SecondsCase{0, 2, 3},
                                           SecondsCase{0.25, 2, 3}, SecondsCase{0.3, 2, 4}));

TEST(Routine, NextFrameResumesAfterThatFramesUpdatesAndBeforeDrawing) {
    TestWorld w;
    w.Load("Lifecycle");
    w.Frames(1);
    // The routine starts during the updates of frame 2, ahead of that frame's routine step, and
    // yet must not resume there: its next frame is frame 3.
    w.Get<Recorder>("A").onUpdate = [](Recorder& r) {
        if (r.engine().FrameCount() == 2) r.StartCoroutine(NextFrame(r));
    };
    w.Frames(1);
    w.Take();
    w.backend.recordDrawing = true;
    w.Frames(1);
    EXPECT_EQ(w.Take(), (Lines{"Update A", "Update B", "Update B1", "Update Keeper", "next@3 A", "Draw", "Present"}));
}

TEST(Routine, EndOfFrameResumesAfterDrawingBeforePresentAndWaitsAgainForTheNextEnd) {
    TestWorld w;
    w.Load("Lifecycle");
    w.Frames(1);
    w.backend.recordDrawing = true;
    // Drawing of frame 2 is still ahead when the routine starts, so the first wait ends in that
    // same frame.
    w.Get<Recorder>("A").onUpdate = [](Recorder& r) {
        if (r.engine().FrameCount() == 2) r.StartCoroutine(EndOfFrameTwice(r));
    };
    w.Take();
    w.Frames(1);
    EXPECT_EQ(w.Take(), (Lines{"Update A", "Update B", "Update B1", "Update Keeper", "Draw", "end@2 A", "Present"}));
    w.Frames(1);
    EXPECT_EQ(w.Take(), (Lines{"Update A", "Update B", "Update B1", "Update Keeper", "Draw", "end again@3 A", "Present"}));
}

TEST(Routine, StopAllCoroutinesFromInsideARoutineStopsItAndItsSiblingsOnly) {
    TestWorld w;
    w.Load("Lifecycle");
    auto& a = w.Get<Recorder>("A");
    auto& b = w.Get<Recorder>("B");
    // Started before A's Ticker, so it also resumes first in frame 1 and stops the Ticker before
    // that one has noted anything. B's Ticker belongs to another component and goes on.
    a.StartCoroutine(Stopper(a));
    a.StartCoroutine(Ticker(a));
    b.StartCoroutine(Ticker(b));
    w.Frames(3);
    EXPECT_EQ(w.Peek("stopped"), (Lines{"stopped A"}));
    EXPECT_TRUE(w.Peek("never").empty());
    EXPECT_TRUE(w.Peek("tick@1 A").empty()) << "stopped before its turn in the same frame";
    EXPECT_EQ(w.Peek("tick"), (Lines{"tick@1 B", "tick@2 B", "tick@3 B"}));
    EXPECT_EQ(w.engine->Routines().Count(&a), 0u);
    EXPECT_EQ(w.engine->Routines().Count(&b), 1u);
}

struct Ending {
    const char* name;
    // Applied between two frames, after the routine has ticked once.
    std::function<void(TestWorld&)> end;
    // Destruction and scene loads wait for their point of the frame; the routine's step of that
    // frame comes before it.
    bool deferred = false;
};


class RoutineEnding : public ::testing::TestWithParam<Ending> {};

// An immediate end leaves the single tick of frame 1. A deferred one is carried out in frame 2
// after the routine's step, which allows one more tick and no further.
TEST_P(RoutineEnding, StopsTheRoutinesForGood) {
    TestWorld w;
    w.Load("Lifecycle");
    auto& b1 = w.Get<Recorder>("B/B1");
    b1.StartCoroutine(Ticker(b1));
    w.Frames(1);
    ASSERT_EQ(w.Peek("tick"), (Lines{"tick@1 B1"}));
    GetParam().end(w);
    w.Frames(3);
    // Where hiding B was the way to end the routine, this shows B1 again, and the routine must not
    // come back. After the parent's destruction or a scene load B is not found, hence the check.
    if (auto* b = w.engine->FindPath("B")) b->SetActive(true);
    w.Frames(2);
    const Lines expected = GetParam().deferred ? Lines{"tick@1 B1", "tick@2 B1"} : Lines{"tick@1 B1"};
    EXPECT_EQ(w.Peek("tick"), expected);
    EXPECT_EQ(w.engine->Routines().Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RoutineEnding,
    ::testing::Values(Ending{"DestroyingTheObject", [](TestWorld& w) { w.engine->Destroy(w.Object("B/B1")); }, true},
                      Ending{"DestroyingTheParent", [](TestWorld& w) { w.engine->Destroy(w.Object("B")); }, true},
                      Ending{"HidingTheObject", [](TestWorld& w) { w.Object("B/B1").SetActive(false); }},
                      Ending{"HidingTheParent", [](TestWorld& w) { w.Object("B").SetActive(false); }},
                      Ending{"LoadingAnotherScene", [](TestWorld& w) { w.engine->LoadScene("Second"); }, true},
                      Ending{"StopAllCoroutines", [](TestWorld& w) { w.Get<Recorder>("B/B1").StopAllCoroutines(); }}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(Routine, ARoutineThatThrowsIsLoggedAndEnded) {
    TestWorld w;
    w.Load("Lifecycle");
    auto& a = w.Get<Recorder>("A");
    auto& b = w.Get<Recorder>("B/B1");
    // The first step runs inside StartCoroutine, so its exception has to be caught there and must
    // not reach the caller, be it a standard exception or an int.
    EXPECT_NO_THROW(a.StartCoroutine(ThrowAtOnce(a, true)));
    EXPECT_NO_THROW(a.StartCoroutine(ThrowAtOnce(a, false)));
    b.StartCoroutine(ThrowLater(b));
    b.StartCoroutine(Ticker(b));
    EXPECT_NO_THROW(w.Frames(2));
    EXPECT_TRUE(w.LoggedError("first step broke"));
    EXPECT_TRUE(w.LoggedError("later step broke"));
    EXPECT_TRUE(w.LoggedError("'B/B1'")) << "names the object";
    EXPECT_TRUE(w.LoggedError("Recorder")) << "names the component type";
    EXPECT_TRUE(w.LoggedError("unknown exception"));
    EXPECT_EQ(w.Peek("tick"), (Lines{"tick@1 B1", "tick@2 B1"})) << "the other routine goes on";
    // The three throwing routines are gone; what remains is the Ticker, which shares its component
    // with one of them.
    EXPECT_EQ(w.engine->Routines().Count(), 1u);
}

// Touches reach the controls during the frame's input: a routine started by a click lives on that
// frame's clock like every other call of the frame.
TEST(Routine, StartedByAClickWaitsFromTheClickFramesClock) {
    TestWorld w(0.25);
    w.Load("Controls");
    w.Frames(2);
    auto& target = w.Get<Recorder>("Canvas/Target");
    // The click falls into frame 3, at time 0.75, so a wait of 0.25 s is due at 1.0, in frame 4.
    // Counted from the clock of frame 2, at 0.5, it would be due at 0.75 and resume in the click's
    // own frame, which the two empty checks rule out.
    target.onPing = [](Recorder& r) {
        r.StartCoroutine(NextFrame(r));
        r.StartCoroutine(AfterSeconds(r, 0.25));
    };
    const engine::Vec2 ok{270, 680};
    w.engine->QueueTouch({0, engine::TouchPhase::Began, ok});
    w.engine->QueueTouch({0, engine::TouchPhase::Ended, ok});
    w.Frames(1);
    ASSERT_EQ(w.Peek("Ping").size(), 1u);
    EXPECT_TRUE(w.Peek("next").empty());
    EXPECT_TRUE(w.Peek("resumed").empty());
    w.Frames(1);
    EXPECT_EQ(w.Peek("next"), (Lines{"next@4 Target"}));
    EXPECT_EQ(w.Peek("resumed"), (Lines{"resumed@4 Target"}));
}

}  // namespace
}  // namespace enginetest
