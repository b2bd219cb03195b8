/*
 * Drives an object's Visual from keyframed clips. SetTrigger or ResetToEntry picks a clip and
 * shows its first frame, Advance moves the time on and Apply samples the tracks, until Rest leaves
 * the last frame standing. An empty current means nothing plays. With reduced motion, clips go
 * straight to Rest.
 */
#include "engine/ui/Animator.h"

#include <cmath>

#include "engine/runtime/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

// Keys must ascend in time; times outside them hold the first or last value. With keys (0, 1) and
// (0.2, 2), time 0.1 gives 1.5, or 1.75 eased out, since u goes from 0.5 to 0.75.
float SampleTrack(const std::vector<Vec2>& keys, float time, float fallback, bool easeOut) {
    if (keys.empty()) return fallback;
    if (time <= keys.front().x) return keys.front().y;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (time <= keys[i].x) {
            const float span = keys[i].x - keys[i - 1].x;
            float u = span > 0 ? (time - keys[i - 1].x) / span : 1;
            if (easeOut) u = 1 - (1 - u) * (1 - u);
            return keys[i - 1].y + (keys[i].y - keys[i - 1].y) * u;
        }
    }
    return keys.back().y;
}

const AnimationClip* Animator::Find(std::string_view name) const {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

// Replaces the whole visual state, so nothing lingers from the previous clip: a missing track
// gives scale 1, alpha 1 or offset 0.
void Animator::Apply(const AnimationClip* clip, float t) {
    VisualState v;
    if (clip) {
        v.scale = SampleTrack(clip->scale, t, 1, clip->easeOut);
        v.alpha = SampleTrack(clip->alpha, t, 1, clip->easeOut);
        v.offset = {SampleTrack(clip->offsetX, t, 0, clip->easeOut), SampleTrack(clip->offsetY, t, 0, clip->easeOut)};
    }
    gameObject().Visual = v;
}

// The clip must not be null. Clearing current ends IsPlaying while the pose stays.
void Animator::Rest(const AnimationClip* clip) {
    current.clear();
    Apply(clip, clip->duration);
}

void Animator::ResetToEntry() {
    const AnimationClip* entry = entryClip.empty() ? nullptr : Find(entryClip);
    // An entry clip with motion in it (confetti falling) plays on its own; one with a single
    // key per track is a pose, and playing it would only keep the idle loop awake.
    const bool moves = entry && (entry->scale.size() > 1 || entry->alpha.size() > 1 || entry->offsetX.size() > 1 ||
                                 entry->offsetY.size() > 1);
    time = 0;
    rounds = 0;
    if (moves && engine().ReducedMotion()) return Rest(entry);
    current = moves ? entry->name : std::string();
    Apply(entry, 0);
}

void Animator::SetTrigger(std::string_view name) {
    if (!IsActiveAndEnabled()) return;
    const AnimationClip* clip = Find(name);
    if (!clip) return;
    time = 0;
    rounds = 0;
    if (engine().ReducedMotion()) return Rest(clip);
    current = clip->name;
    Apply(clip, 0);
}

void Animator::Advance(float dt) {
    if (current.empty()) return;
    const AnimationClip* clip = Find(current);
    // The playing clip is kept by name and looked up each frame, so one gone from clips falls back
    // to the entry state.
    if (!clip) {
        ResetToEntry();
        return;
    }
    // Reduced motion asked for while the clip plays: it jumps to its end, a loop too.
    if (engine().ReducedMotion()) return Rest(clip);
    time += dt;
    if (time >= clip->duration) {
        // With loops at 3, rounds is 0, 1 and 2 at the successive ends, and the third rests. The
        // duration check keeps zero out of the division and fmod below.
        const bool again = clip->loop && clip->duration > 0 && (clip->loops <= 0 || rounds + 1 < clip->loops);
        if (again) {
            // A long frame can span several rounds: time 0.5 in a 0.2 clip adds 2 and plays on
            // from 0.1.
            rounds += static_cast<int>(time / clip->duration);
            time = std::fmod(time, clip->duration);
        } else {
            return Rest(clip);
        }
    }
    Apply(clip, time);
}

void Animator::OnEnable() {
    ResetToEntry();
}

void Animator::OnDisable() {
    ResetToEntry();
}

}  // namespace engine
