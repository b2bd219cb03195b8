#pragma once
// Registers the engine's own component types (interface elements, animator, audio source) under
// the names scene data uses for them.
#include "engine/core/TypeRegistry.h"

namespace engine {

void RegisterBuiltinTypes(TypeRegistry& registry);

}  // namespace engine
