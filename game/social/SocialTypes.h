#pragma once
// The sharing and game-service components as scene data names them, and their scene rules.
#include "engine/core/TypeRegistry.h"
#include "engine/resources/SceneBuilder.h"

namespace game {

void RegisterSocialTypes(engine::TypeRegistry& registry);
// A PlayServices sits on a root object of its own; the rate dialog and the screenshot overlays
// start hidden; a scene holds at most one SocialShare.
void CheckSocialScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors);

}  // namespace game
