#pragma once
// The score keeper and the label animations as scene data names them.
#include "engine/core/TypeRegistry.h"

namespace game {

void RegisterScoreTypes(engine::TypeRegistry& registry);

}  // namespace game
