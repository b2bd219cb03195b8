#pragma once
// Plays and stops the scene's sounds by name. Each scene holds one; it publishes itself in
// Instance when created and lives as long as its scene. Before its first frame it gives every
// Sound record an audio source on its own object and starts the scene's music ("main_menu_theme2"
// in scene 0, "theme" elsewhere). The player's switches live in the store ("CanPlayMusic",
// "CanPlaySoundEffects") and are read at every request, so a switch set elsewhere counts at once.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/sound/Sound.h"

namespace game {

// The music tracks; every other name is an effect.
bool IsMusicTrack(std::string_view name);

class AudioManager : public engine::Component {
public:
    static inline AudioManager* Instance = nullptr;
    std::vector<Sound> sounds;
    bool canPlayMusic = false;
    bool canPlaySoundEffects = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Starts every sound of that name that its switch allows.
    void PlaySound(const std::string& name);
    // Stops every sound of that name, whatever the switches.
    void StopSound(const std::string& name);
    // Sets the effects switch; off also stops every sound but "theme".
    void StopSoundEffects(bool newValue);

    static void Describe(engine::TypeBuilder<AudioManager>& t) {
        t.Field("sounds", &AudioManager::sounds)
            .Handler("PlaySound", &AudioManager::PlaySound)
            .Handler("StopSound", &AudioManager::StopSound)
            .Handler("StopSoundEffects", &AudioManager::StopSoundEffects);
    }

private:
    engine::PrefKey musicSwitch{"CanPlayMusic"};
    engine::PrefKey effectsSwitch{"CanPlaySoundEffects"};
};

}  // namespace game
