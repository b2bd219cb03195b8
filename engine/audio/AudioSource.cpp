/*
 * Ties a component to one channel of the backend's audio, taken on Awake or on the first Play
 * without one and released on OnDestroy; plays and stops are also recorded with the engine.
 */
#include "engine/audio/AudioSource.h"

#include "engine/runtime/Engine.h"

namespace engine {

void AudioSource::Awake() {
    channel = engine().NewAudioChannel();
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    if (channel < 0) channel = engine().NewAudioChannel();
    engine().RecordSound(true, clip);
    engine().GetBackend().Audio().Play(channel, clip, loop, volume);
}

void AudioSource::Stop() {
    // Without a channel nothing has played, so no stop is recorded.
    if (channel < 0) return;
    engine().RecordSound(false, clip);
    engine().GetBackend().Audio().Stop(channel);
}

bool AudioSource::IsPlaying() const {
    return channel >= 0 && engine().GetBackend().Audio().IsPlaying(channel);
}

void AudioSource::OnDestroy() {
    if (channel >= 0) engine().GetBackend().Audio().Release(channel);
}

}  // namespace engine
