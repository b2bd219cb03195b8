#pragma once
// The sound manager as scene data names it, and the scene rules its records rely on.
#include "engine/core/TypeRegistry.h"
#include "engine/resources/SceneBuilder.h"

namespace game {

void RegisterSoundTypes(engine::TypeRegistry& registry);
// Every Sound record has a name and a clip.
void CheckSoundScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors);

}  // namespace game
