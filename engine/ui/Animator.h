#pragma once
// Plays keyframed clips on its object: scale, alpha and position offset over time. A trigger
// starts the clip of that name from its beginning; switching the animator off and on puts the
// object back in the entry state: the entry clip's first frame, played on from there when the
// clip moves (an idle motion such as falling confetti), or rest when there is none.
#include "engine/core/TypeRegistry.h"

namespace engine {

struct AnimationClip {
    std::string name;
    float duration = 0.2f;
    bool loop = false;
    // How many times a looping clip plays before it rests at its end; 0: for as long as it's on.
    int loops = 0;
    // Keys as [time, value] pairs, times in seconds; values between keys are interpolated.
    std::vector<Vec2> scale;
    std::vector<Vec2> alpha;
    std::vector<Vec2> offsetX;
    std::vector<Vec2> offsetY;
    // Eases each segment out (fast start, soft landing) instead of linearly.
    bool easeOut = false;

    static void Describe(RecordBuilder<AnimationClip>& r) {
        r.Field("name", &AnimationClip::name)
            .Field("duration", &AnimationClip::duration)
            .Field("loop", &AnimationClip::loop)
            .Field("loops", &AnimationClip::loops)
            .Field("scale", &AnimationClip::scale)
            .Field("alpha", &AnimationClip::alpha)
            .Field("offsetX", &AnimationClip::offsetX)
            .Field("offsetY", &AnimationClip::offsetY)
            .Field("easeOut", &AnimationClip::easeOut);
    }
};

// The value of a key track at a time; `fallback` when the track is empty.
float SampleTrack(const std::vector<Vec2>& keys, float time, float fallback, bool easeOut);

class Animator : public Component {
public:
    std::vector<AnimationClip> clips;
    std::string entryClip;

    void SetTrigger(std::string_view name);
    const std::string& CurrentClip() const { return current; }
    bool IsPlaying() const { return !current.empty(); }
    // Advances the clip and writes the object's visual state; the engine calls it once per frame.
    void Advance(float dt);

    bool Animating() const override { return IsPlaying(); }
    void Animate(float dt) override { Advance(dt); }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Animator>& t) {
        t.Field("clips", &Animator::clips).Field("entryClip", &Animator::entryClip);
    }

private:
    const AnimationClip* Find(std::string_view name) const;
    void Apply(const AnimationClip* clip, float time);
    void ResetToEntry();
    // Stops on the clip's last frame.
    void Rest(const AnimationClip* clip);
    std::string current;
    float time = 0;
    int rounds = 0;
};

}  // namespace engine
