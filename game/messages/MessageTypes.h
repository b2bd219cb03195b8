#pragma once
// The message and connectivity components as scene data names them, their scene rule, and the
// driver's `messages` command ({"messages": [texts of the on-screen messages shown now]}).
#include "engine/core/TypeRegistry.h"
#include "engine/resources/SceneBuilder.h"

namespace engine {
class Driver;
}

namespace game {

void RegisterMessageTypes(engine::TypeRegistry& registry);
// An AndroidManager sits on a root object of its own: it takes that tree across scene loads.
void CheckMessageScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors);
void AddMessageDriverCommands(engine::Driver& driver);

}  // namespace game
