/*
 * Joins a translated text and an untranslated detail without a separator, then shows them as a
 * toast.
 */
#include "game/social/PlatformNotes.h"

#include <string>

#include "game/messages/Toast.h"
#include "game/text/GameMultiLang.h"

namespace game {

void ShowPlatformNote(engine::Engine& engine, std::string_view key, std::string_view detail) {
    Toast::ShowMessage(engine, GameMultiLang::GetTraduction(key) + std::string(detail));
}

}  // namespace game
