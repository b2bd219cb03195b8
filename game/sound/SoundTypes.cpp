/*
 * Registers the sound manager for scene data and walks every object below the given roots, adding
 * an error for each sound record that lacks a name or a clip.
 */
#include "game/sound/SoundTypes.h"

#include <functional>

#include "game/sound/AudioManager.h"

namespace game {

void RegisterSoundTypes(engine::TypeRegistry& registry) {
    registry.Register<AudioManager>("AudioManager");
}

void CheckSoundScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors) {
    std::function<void(const engine::GameObject&)> visit = [&](const engine::GameObject& o) {
        if (auto* m = o.GetComponent<AudioManager>())
            for (size_t i = 0; i < m->sounds.size(); ++i) {
                // The index counts from 0: an empty clip in the second record is reported at
                // "AudioManager.sounds[1].clip", and a record lacking both gives two errors.
                const std::string field = "AudioManager.sounds[" + std::to_string(i) + "]";
                if (m->sounds[i].name.empty()) errors.push_back({"", o.Path(), field + ".name", "a sound needs a name"});
                if (m->sounds[i].clip.empty()) errors.push_back({"", o.Path(), field + ".clip", "a sound needs a clip"});
            }
        for (auto& child : o.Children()) visit(*child);
    };
    for (auto& root : roots) visit(*root);
}

}  // namespace game
