#pragma once
// The note the player sees the first time in a run that their saved data met a problem: the
// store's own log line is for maintainers, this says in the player's language what it means for
// them and where the data lies.
#include "engine/prefs/PreferenceStore.h"

namespace engine {
class Engine;
}

namespace game {

// The translation key of the note for a problem.
const char* StoreNoteKey(engine::StoreProblem problem);

// Shows the store's first problem of the run, if there is one it has not shown yet.
void ShowStoreNotice(engine::Engine& engine);

}  // namespace game
