/*
 * Gives each sound record its own source at start, then plays or stops records by matching names.
 * A play request goes through one of two stored switches, picked by whether the name is a music
 * track; a stop request ignores them. Records without a source are skipped, so a request made
 * before Start has no effect.
 */
#include "game/sound/AudioManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/runtime/Engine.h"

namespace game {

namespace {
const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

// The scene's names of one length mostly differ in their first letter ("swipe", "merge",
// "theme"): asked at every slide, most records are passed without a call to compare them.
bool SameName(std::string_view a, std::string_view b) {
    // front() must not be called on an empty view; the sizes are equal by then, so testing one of
    // the two is enough.
    return a.size() == b.size() && (a.empty() || a.front() == b.front()) && a == b;
}
}  // namespace

bool IsMusicTrack(std::string_view name) {
    return name == "theme" || name == "main_menu_theme2";
}

void AudioManager::Awake() {
    Instance = this;
}

void AudioManager::Start() {
    // Taken by reference, so that the source pointer lands in the stored record and not in a copy.
    for (Sound& s : sounds) {
        auto& source = gameObject().AddComponent<engine::AudioSource>();
        source.clip = s.clip;
        source.loop = s.loop;
        s.audioSource = &source;
    }
    engine::PreferenceStore& prefs = engine().Prefs();
    // Written before anything reads them: the reads here and in PlaySound fall back to 0, so a
    // missing key would count as off and the opening music would stay silent.
    if (!prefs.HasKey("CanPlayMusic")) prefs.SetInt("CanPlayMusic", 1);
    if (!prefs.HasKey("CanPlaySoundEffects")) prefs.SetInt("CanPlaySoundEffects", 1);
    canPlayMusic = prefs.GetInt("CanPlayMusic", 0) != 0;
    canPlaySoundEffects = prefs.GetInt("CanPlaySoundEffects", 0) != 0;
    engine().GetLog().Info(std::string("canPlayMusic = ") + TrueFalse(canPlayMusic));
    engine().GetLog().Info(std::string("canPlaySoundEffects = ") + TrueFalse(canPlaySoundEffects));
    PlaySound(engine().ActiveSceneIndex() == 0 ? "main_menu_theme2" : "theme");
}

void AudioManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void AudioManager::PlaySound(const std::string& name) {
    // Asked at every slide and merge: the switch is read from the store once per request.
    const std::string_view asked = name;
    // -1 is not read yet, 0 is off, 1 is on; records sharing a name share one read.
    int effects = -1, music = -1;
    for (Sound& s : sounds) {
        if (!s.audioSource || !SameName(s.name, asked)) continue;
        int& on = IsMusicTrack(s.name) ? music : effects;
        if (on < 0) on = (&on == &music ? musicSwitch : effectsSwitch).GetInt(engine().Prefs(), 0) != 0;
        if (on) s.audioSource->Play();
    }
}

void AudioManager::StopSound(const std::string& name) {
    engine().GetLog().Info("stop sound: ", name);
    for (Sound& s : sounds)
        if (s.name == name && s.audioSource) s.audioSource->Stop();
}

void AudioManager::StopSoundEffects(bool newValue) {
    canPlaySoundEffects = newValue;
    engine().Prefs().SetInt("CanPlaySoundEffects", newValue ? 1 : 0);
    engine().GetLog().Info(std::string("can play effects: ") + TrueFalse(newValue));
    if (newValue) return;
    for (Sound& s : sounds)
        if (s.name != "theme" && s.audioSource) s.audioSource->Stop();
}

}  // namespace game
