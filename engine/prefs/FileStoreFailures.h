#pragma once
// What a failed file operation means for the player, shared by the store's parts.
#include "engine/prefs/PreferenceStore.h"

namespace engine {

StoreProblem ProblemOf(int error);

}  // namespace engine
