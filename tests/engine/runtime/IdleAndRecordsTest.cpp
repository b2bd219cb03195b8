// What an idle frame may wait for, and the records (log, sound events, audio channels) that a long
// session must not grow.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/engine/EngineFixture.h"
#include "engine/audio/AudioSource.h"

namespace enginetest {
namespace {

using engine::WaitForNextFrame;
using engine::WaitForSeconds;

Routine SleepThenNote(Recorder& r, double seconds) {
    co_await WaitForSeconds{seconds};
    r.Note("woke");
}

Routine EveryFrame() {
    for (;;) co_await WaitForNextFrame{};
}

TEST(IdleWait, AFrameWaitsForInputOrTheNextDueRoutineAndNoLonger) {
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
    w.Frames(4);
    EXPECT_DOUBLE_EQ(w.backend.lastNextDueIn, 1);
    w.Frames(4);
    EXPECT_EQ(w.Peek("woke").size(), 1u);
    EXPECT_TRUE(std::isinf(w.backend.lastNextDueIn));

    a.StartCoroutine(EveryFrame());
    w.Frames(1);
    EXPECT_TRUE(w.backend.lastBusy);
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

Routine AtTheEndOfTheFrame(engine::Label& label, std::string text) {
    co_await engine::WaitForEndOfFrame{};
    label.SetText(std::move(text));
}

// Whatever changes the picture after a frame has drawn, the next frame draws it without waiting
// for input, and only that frame; a change that draws nothing asks for none.
TEST(IdleWait, AChangeAfterTheDrawingAsksForTheFrameThatShowsIt) {
    struct Case {
        const char* name;
        bool drawn;
        std::function<void(TestWorld&)> change;
    };
    const Case cases[] = {
        {"an object shown between frames", true, [](TestWorld& w) { w.Object("Hidden").SetActive(true); }},
        {"a text set between frames", true,
         [](TestWorld& w) {
             w.Object("Hidden").SetActive(true);
             w.Frames(2);
             w.Get<engine::Label>("Hidden/Inner").SetText("changed");
         }},
        {"a text set at the end of a frame", true,
         [](TestWorld& w) {
             w.Object("Hidden").SetActive(true);
             w.Frames(2);
             auto& a = w.Get<Recorder>("A");
             a.StartCoroutine(AtTheEndOfTheFrame(w.Get<engine::Label>("Hidden/Inner"), "late"));
             w.Frames(1);
         }},
        {"a scene loaded at the end of a frame", true,
         [](TestWorld& w) {
             w.engine->LoadScene("Controls");
             w.Frames(1);
         }},
        {"a value that draws nothing", false, [](TestWorld& w) { w.Get<Recorder>("A").count = 99; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w(0.25);
        w.backend.sleeps = true;
        w.Load("Lifecycle");
        w.Frames(2);
        ASSERT_FALSE(w.backend.lastBusy);
        c.change(w);
        w.Frames(1);
        EXPECT_EQ(w.backend.lastBusy, c.drawn);
        w.Frames(1);
        EXPECT_FALSE(w.backend.lastBusy) << "the picture drawn is the scene's: nothing more to ask for";
    }
}

TEST(BoundedRecords, TheLogKeepsItsNewestLinesAndTakesOnlyWhatIsStillKept) {
    engine::Log log;
    log.echoToStderr = false;
    log.Info("first");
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
    // A full log lends the dropped line's buffer to the new one: nothing of the old text is left.
    log.Info(std::string(200, 'z'));
    for (size_t i = 0; i < engine::Log::MaxKeptLines; ++i) log.Info("move ", std::to_string(i));
    EXPECT_EQ(log.AllLines().back().text, "move " + std::to_string(engine::Log::MaxKeptLines - 1));
    EXPECT_FALSE(log.Contains("zz"));

    // Long lines are bounded by their bytes too; one line longer than the bound is still kept.
    const std::string big(engine::Log::MaxKeptBytes / 4, 'x');
    for (int i = 0; i < 8; ++i) log.Info(big);
    size_t bytes = 0;
    for (const auto& line : log.AllLines()) bytes += line.text.size();
    EXPECT_LE(bytes, engine::Log::MaxKeptBytes);
    log.Info(std::string(engine::Log::MaxKeptBytes * 2, 'y'));
    EXPECT_EQ(log.AllLines().size(), 1u);
}

TEST(BoundedRecords, SoundEventsKeepTheNewestAndADestroyedSourceLeavesNoChannel) {
    TestWorld w;
    w.Load("Lifecycle");
    auto& source = w.Object("A").AddComponent<engine::AudioSource>();
    source.clip = "swipe";
    for (size_t i = 0; i < engine::Engine::MaxSoundEvents + 5; ++i) source.Play();
    source.Stop();
    const auto events = w.engine->TakeSoundEvents();
    ASSERT_EQ(events.size(), engine::Engine::MaxSoundEvents);
    EXPECT_FALSE(events.back().play) << "the newest are kept";
    EXPECT_TRUE(w.engine->TakeSoundEvents().empty());

    source.Play();
    EXPECT_EQ(w.backend.audio.channels.size(), 1u);
    w.engine->Destroy(w.Object("A"));
    w.Frames(1);
    EXPECT_TRUE(w.backend.audio.channels.empty());
}

}  // namespace
}  // namespace enginetest
