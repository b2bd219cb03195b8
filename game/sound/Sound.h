#pragma once
// One named sound of a scene's AudioManager, as scene data gives it. The manager makes the
// record's audio source before its first frame; scene data never sets it.
#include <string>

#include "engine/core/FieldCodec.h"

namespace engine {
class AudioSource;
}

namespace game {

struct Sound {
    std::string name;
    // The clip's name: a file of assets/sounds without its extension.
    std::string clip;
    // Kept with the record; playback leaves every source at its default volume.
    float volume = 1;
    bool loop = false;
    engine::AudioSource* audioSource = nullptr;

    static void Describe(engine::RecordBuilder<Sound>& r) {
        r.Field("name", &Sound::name).Field("clip", &Sound::clip).Field("volume", &Sound::volume).Field("loop", &Sound::loop);
    }
};

}  // namespace game
