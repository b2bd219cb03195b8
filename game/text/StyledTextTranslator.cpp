/*
 * Looks up the text of a key once, at start, and puts it on the rich label beside it; without such
 * a label it only logs an error.
 */
#include "game/text/StyledTextTranslator.h"

#include "engine/runtime/Engine.h"
#include "engine/ui/Label.h"
#include "game/text/GameMultiLang.h"

namespace game {

void StyledTextTranslator::Start() {
    auto* label = gameObject().GetComponent<engine::RichLabel>();
    if (!label) {
        engine().GetLog().Error("StyledTextTranslator on '" + gameObject().Path() + "' has no rich label on its object");
        return;
    }
    label->SetText(GameMultiLang::GetTraduction(key));
}

}  // namespace game
