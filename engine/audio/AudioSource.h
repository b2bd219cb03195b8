#pragma once
// Plays one clip (a file of assets/sounds by name) on its own channel. Play restarts the clip.
#include "engine/core/TypeRegistry.h"

namespace engine {

class AudioSource : public Component {
public:
    std::string clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1;

    void Play();
    void Stop();
    bool IsPlaying() const;

    void Awake() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<AudioSource>& t) {
        t.Field("clip", &AudioSource::clip)
            .Field("loop", &AudioSource::loop)
            .Field("playOnAwake", &AudioSource::playOnAwake)
            .Field("volume", &AudioSource::volume);
    }

private:
    int channel = -1;
};

}  // namespace engine
