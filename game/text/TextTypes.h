#pragma once
// The translated-text components as scene data names them, and the scene rules they rely on.
#include "engine/core/TypeRegistry.h"
#include "engine/resources/SceneBuilder.h"

namespace game {

void RegisterTextTypes(engine::TypeRegistry& registry);
// A translator needs a label of its kind on its object and a key; a GameMultiLang sits on a
// root object of its own; FontFix lists shipped fonts only.
void CheckTextScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors);

}  // namespace game
