// What an idle frame may wait for, and the records (log, sound events, audio channels) that a long
// session must not grow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/EngineFixture.h"
#include "engine/audio/AudioSource.h"

namespace enginetest {
namespace {

using engine::WaitForNextFrame;
using engine::WaitForSeconds;

// The recorder is held by reference across the wait, so it has to outlive the routine.
Routine SleepThenNote(Recorder& r, double seconds) {
    co_await WaitForSeconds{seconds};
    r.Note("woke");
}

// Never finishes, so a world that starts it stays busy from then on.
Routine EveryFrame() {
    for (;;) co_await WaitForNextFrame{};
}

TEST(IdleWait, AFrameWaitsForInputOrTheNextDueRoutineAndNoLonger) {
    // Each frame advances a quarter of a second, which a double holds exactly, so the waits below
    // can be compared without drift.
    TestWorld w(0.25);
    w.Load("Lifecycle");
    w.Frames(2);
    EXPECT_FALSE(w.backend.lastBusy);
    EXPECT_TRUE(std::isinf(w.backend.lastNextDueIn)) << "nothing is due: the wait has no end but input";

    auto& a = w.Get<Recorder>("A");
    a.StartCoroutine(SleepThenNote(a, 2));
    w.Frames(1);
    EXPECT_FALSE(w.backend.lastBusy) << "a routine waiting for seconds needs no frame before then";
    EXPECT_DOUBLE_EQ(w.backend.lastNextDueIn, 2);
    EXPECT_TRUE(w.engine->Busy()) << "still pending, for whoever runs frames until nothing is";
    // Four frames are one second, leaving 1 of the 2; the next four bring the routine to its end.
    w.Frames(4);
    EXPECT_DOUBLE_EQ(w.backend.lastNextDueIn, 1);
    w.Frames(4);
    EXPECT_EQ(w.Peek("woke").size(), 1u);
    EXPECT_TRUE(std::isinf(w.backend.lastNextDueIn));

    a.StartCoroutine(EveryFrame());
    w.Frames(1);
    EXPECT_TRUE(w.backend.lastBusy);
    // Waiting for the next frame is due at once, unlike the wait for seconds above.
    EXPECT_EQ(w.backend.lastNextDueIn, 0);
}

// An answer handed over between frames changed the scene: the next frame draws it at once, and
// only that one frame is asked for.
TEST(IdleWait, ARequestedFrameRunsWithoutWaitingOnce) {
    TestWorld w(0.25);
    w.Load("Lifecycle");
    w.Frames(2);
    ASSERT_FALSE(w.backend.lastBusy);
    w.engine->RequestFrame();
    w.Frames(1);
    EXPECT_TRUE(w.backend.lastBusy);
    w.Frames(1);
    EXPECT_FALSE(w.backend.lastBusy);
}

TEST(BoundedRecords, TheLogKeepsItsNewestLinesAndTakesOnlyWhatIsStillKept) {
    engine::Log log;
    log.echoToStderr = false;
    log.Info("first");
    // Taking a line marks it as taken but doesn't remove it from the log, so "first" still uses up
    // a place among the kept lines.
    EXPECT_EQ(log.TakeLines().size(), 1u);
    for (size_t i = 0; i < engine::Log::MaxKeptLines + 10; ++i) log.Info("line " + std::to_string(i));
    EXPECT_EQ(log.AllLines().size(), engine::Log::MaxKeptLines);
    EXPECT_FALSE(log.Contains("first"));
    const auto taken = log.TakeLines();
    ASSERT_EQ(taken.size(), engine::Log::MaxKeptLines);
    EXPECT_EQ(taken.front().text, "line 10");
    EXPECT_EQ(taken.back().text, "line " + std::to_string(engine::Log::MaxKeptLines + 9));
    log.Error("after");
    EXPECT_EQ(log.TakeLines().size(), 1u) << "what was taken stays taken after old lines are dropped";

    // Long lines are bounded by their bytes too; one line longer than the bound is still kept.
    const std::string big(engine::Log::MaxKeptBytes / 4, 'x');
    // Eight quarters are twice the byte bound, so older lines must go although the line count is
    // far from its own limit.
    for (int i = 0; i < 8; ++i) log.Info(big);
    size_t bytes = 0;
    for (const auto& line : log.AllLines()) bytes += line.text.size();
    EXPECT_LE(bytes, engine::Log::MaxKeptBytes);
    log.Info(std::string(engine::Log::MaxKeptBytes * 2, 'y'));
    // The oversized line pushes out all the others and stays alone, over the bound.
    EXPECT_EQ(log.AllLines().size(), 1u);
}

TEST(BoundedRecords, SoundEventsKeepTheNewestAndADestroyedSourceLeavesNoChannel) {
    TestWorld w;
    w.Load("Lifecycle");
    auto& source = w.Object("A").AddComponent<engine::AudioSource>();
    source.clip = "swipe";
    // With the Stop below this makes 6 events too many. The stop is the newest, so finding it at
    // the back shows that the oldest were dropped.
    for (size_t i = 0; i < engine::Engine::MaxSoundEvents + 5; ++i) source.Play();
    source.Stop();
    const auto events = w.engine->TakeSoundEvents();
    ASSERT_EQ(events.size(), engine::Engine::MaxSoundEvents);
    EXPECT_FALSE(events.back().play) << "the newest are kept";
    EXPECT_TRUE(w.engine->TakeSoundEvents().empty());

    source.Play();
    // Playing opens the channel that has to be gone after the object is destroyed and a frame has
    // run.
    EXPECT_EQ(w.backend.audio.channels.size(), 1u);
    w.engine->Destroy(w.Object("A"));
    w.Frames(1);
    EXPECT_TRUE(w.backend.audio.channels.empty());
}

}  // namespace
}  // namespace enginetest
