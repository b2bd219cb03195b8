/*
 * Checks how an Animator turns clips of timed keys into the scale, alpha and offset of its object.
 * SampleTrack is tested alone as a pure function; the other tests load the Layout scene through
 * PopWorld, name a clip with SetTrigger, step whole frames and read the object's Visual values or
 * the draw list. SetTrigger applies the clip's first values at once, and each later frame moves
 * the clip on by an eighth of a second.
 */
#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"
#include "engine/ui/Animator.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;

using engine::Animator;

// A key is a Vec2 with its time in x and its value in y.
struct TrackCase {
    const char* name;
    std::vector<engine::Vec2> keys;
    float time;
    bool easeOut;
    float expected;
};

class SampleTrackCases : public ::testing::TestWithParam<TrackCase> {};

TEST_P(SampleTrackCases, InterpolatesBetweenKeysAndHoldsTheEnds) {
    const TrackCase& c = GetParam();
    // The 7 is the fallback for an empty track; no key here has that value, so it can't be
    // mistaken for a sampled one.
    EXPECT_FLOAT_EQ(engine::SampleTrack(c.keys, c.time, 7, c.easeOut), c.expected);
}

// Halfway between these keys, at 0.2, the plain value is 2. Easing out turns half the way into
// three quarters of it: 1 + 0.75 * 2 = 2.5.
const std::vector<engine::Vec2> Rise{{0.1f, 1}, {0.3f, 3}};

INSTANTIATE_TEST_SUITE_P(Keys, SampleTrackCases,
                         ::testing::Values(TrackCase{"EmptyTrackGivesTheFallback", {}, 0.2f, false, 7},
                                           TrackCase{"BeforeTheFirstKey", Rise, 0, false, 1},
                                           TrackCase{"OnTheFirstKey", Rise, 0.1f, false, 1},
                                           TrackCase{"Halfway", Rise, 0.2f, false, 2},
                                           TrackCase{"HalfwayEasedOut", Rise, 0.2f, true, 2.5f},
                                           TrackCase{"OnTheLastKey", Rise, 0.3f, false, 3},
                                           TrackCase{"AfterTheLastKey", Rise, 5, false, 3},
                                           TrackCase{"SingleKey", {{0, 0.8f}}, 0.4f, false, 0.8f},
                                           TrackCase{"TwoKeysAtOneTime", {{0, 1}, {0, 4}}, 0, false, 1}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Frames an eighth of a second apart; "Pop" lasts half a second: scale 1 -> 2 -> 1, alpha 0 -> 1.
struct PopWorld : TestWorld {
    // An eighth is exact in binary, so four frames add up to exactly half a second and "Pop" ends
    // on its fourth frame without rounding trouble.
    PopWorld() : TestWorld(0.125) {
        Load("Layout");
    }
    Animator& animator() { return Get<Animator>("Pulse"); }
    GameObject& pulse() { return Object("Pulse"); }
};

TEST(Animator, ATriggerPlaysItsClipAndTheObjectFollowsTheKeys) {
    PopWorld w;
    EXPECT_FALSE(w.animator().IsPlaying());
    EXPECT_FLOAT_EQ(w.pulse().Visual.scale, 0.8f) << "entry clip's first frame";

    w.animator().SetTrigger("Pop");
    EXPECT_EQ(w.animator().CurrentClip(), "Pop");
    EXPECT_FLOAT_EQ(w.pulse().Visual.scale, 1);
    EXPECT_FLOAT_EQ(w.pulse().Visual.alpha, 0);
    // Scale peaks at the clip's middle, on the second frame, while alpha climbs by a quarter a
    // frame. The fifth entry checks that the last values hold once the clip is over.
    const float scales[] = {1.5f, 2, 1.5f, 1, 1};
    const float alphas[] = {0.25f, 0.5f, 0.75f, 1, 1};
    for (int frame = 0; frame < 5; ++frame) {
        w.Frames(1);
        EXPECT_FLOAT_EQ(w.pulse().Visual.scale, scales[frame]) << "frame " << frame + 1;
        EXPECT_FLOAT_EQ(w.pulse().Visual.alpha, alphas[frame]) << "frame " << frame + 1;
    }
    EXPECT_FALSE(w.animator().IsPlaying()) << "a clip that doesn't loop ends on its last frame";

    // A trigger restarts the clip from its beginning.
    w.animator().SetTrigger("Pop");
    w.Frames(2);
    w.animator().SetTrigger("Pop");
    w.Frames(1);
    EXPECT_FLOAT_EQ(w.pulse().Visual.scale, 1.5f);

    // A name without a clip leaves the current clip as it was.
    w.animator().SetTrigger("NoSuchClip");
    EXPECT_EQ(w.animator().CurrentClip(), "Pop");
}

TEST(Animator, TheScaleShowsInTheDrawnFrame) {
    PopWorld w;
    w.animator().SetTrigger("Pop");
    w.Frames(2);
    ASSERT_FLOAT_EQ(w.pulse().Visual.scale, 2);
    const engine::Color orange = *engine::Color::FromHex("#ff8800");
    const engine::DrawRect* drawn = nullptr;
    // Alpha is left out of the match because the animation changes it: after two frames it is 0.5,
    // as checked below. get_if gives null for other kinds of command, so r is tested before its
    // colour is read.
    for (auto& command : w.engine->LastDrawList().commands)
        if (auto* r = std::get_if<engine::DrawRect>(&command); r && r->color.r == orange.r && r->color.g == orange.g)
            drawn = r;
    ASSERT_NE(drawn, nullptr);
    // 200 reference units shown at half size, doubled, about the same centre.
    EXPECT_FLOAT_EQ(drawn->rect.width, 200);
    EXPECT_FLOAT_EQ(drawn->rect.height, 200);
    EXPECT_FLOAT_EQ(drawn->rect.x + drawn->rect.width / 2, 270);
    EXPECT_FLOAT_EQ(drawn->rect.y + drawn->rect.height / 2, 960 - 780);
    EXPECT_FLOAT_EQ(drawn->color.a, 0.5f);
}

TEST(Animator, SwitchedOffAndOnItReturnsToTheEntryState) {
    PopWorld w;
    w.animator().SetTrigger("Pop");
    w.Frames(1);
    ASSERT_FLOAT_EQ(w.pulse().Visual.scale, 1.5f);
    w.animator().SetEnabled(false);
    // A trigger given while the component is off is dropped, not saved up: after switching on, the
    // entry values stay for three more frames.
    w.animator().SetTrigger("Pop");
    w.Frames(1);
    w.animator().SetEnabled(true);
    EXPECT_FALSE(w.animator().IsPlaying());
    EXPECT_FLOAT_EQ(w.pulse().Visual.scale, 0.8f);
    EXPECT_FLOAT_EQ(w.pulse().Visual.alpha, 1);
    w.Frames(3);
    EXPECT_FLOAT_EQ(w.pulse().Visual.scale, 0.8f);

    // The same through hiding and showing the object.
    w.animator().SetTrigger("Pop");
    w.Frames(1);
    // No frame runs between hiding and showing, so the reset has to happen in these calls
    // themselves.
    w.pulse().SetActive(false);
    w.pulse().SetActive(true);
    EXPECT_FALSE(w.animator().IsPlaying());
    EXPECT_FLOAT_EQ(w.pulse().Visual.scale, 0.8f);
}

TEST(Animator, ALoopingClipWrapsAround) {
    PopWorld w;
    w.animator().SetTrigger("Spin");
    // Each round takes four frames of 25. The fourth shows 0 rather than 100, since the end of one
    // round is the start of the next.
    const float offsets[] = {25, 50, 75, 0, 25};
    for (int frame = 0; frame < 5; ++frame) {
        w.Frames(1);
        EXPECT_FLOAT_EQ(w.pulse().Visual.offset.x, offsets[frame]) << "frame " << frame + 1;
        EXPECT_FLOAT_EQ(w.pulse().Visual.scale, 1) << "a clip without a scale track leaves it at rest";
    }
    EXPECT_TRUE(w.animator().IsPlaying());
    // A clip that loops without end keeps the engine busy for as long as it plays.
    EXPECT_TRUE(w.engine->Busy());
}

TEST(Animator, ALoopingClipWithACountRestsAtItsEndAfterTheLastRound) {
    PopWorld w;
    for (auto& clip : w.animator().clips)
        if (clip.name == "Spin") clip.loops = 2;
    w.animator().SetTrigger("Spin");
    // Two rounds of four frames: the second ends on the clip's last value and the animator stops.
    const float offsets[] = {25, 50, 75, 0, 25, 50, 75, 100};
    for (int frame = 0; frame < 8; ++frame) {
        w.Frames(1);
        EXPECT_FLOAT_EQ(w.pulse().Visual.offset.x, offsets[frame]) << "frame " << frame + 1;
    }
    EXPECT_FALSE(w.animator().IsPlaying());
    EXPECT_FALSE(w.engine->Busy());
    w.Frames(2);
    EXPECT_FLOAT_EQ(w.pulse().Visual.offset.x, 100);
}

TEST(Animator, WithReducedMotionEveryClipShowsItsEndStateAtOnce) {
    PopWorld w;
    w.engine->SetReducedMotion(true);
    w.animator().SetTrigger("Pop");
    EXPECT_FALSE(w.animator().IsPlaying());
    EXPECT_FLOAT_EQ(w.pulse().Visual.scale, 1);
    EXPECT_FLOAT_EQ(w.pulse().Visual.alpha, 1);
    // A loop that would play for ever rests too.
    w.animator().SetTrigger("Spin");
    EXPECT_FALSE(w.animator().IsPlaying());
    // The end state of a loop is its last key, 100, not the wrapped 0.
    EXPECT_FLOAT_EQ(w.pulse().Visual.offset.x, 100);
    EXPECT_FALSE(w.engine->Busy());

    // Asked for while a clip plays, it jumps to the end on the next frame.
    w.engine->SetReducedMotion(false);
    w.animator().SetTrigger("Pop");
    w.Frames(1);
    ASSERT_TRUE(w.animator().IsPlaying());
    w.engine->SetReducedMotion(true);
    w.Frames(1);
    EXPECT_FALSE(w.animator().IsPlaying());
    // Played normally, the second frame would show 2, so 1 proves the jump to the end.
    EXPECT_FLOAT_EQ(w.pulse().Visual.scale, 1);
}

}  // namespace
}  // namespace enginetest
