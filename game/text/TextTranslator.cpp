#include "game/text/TextTranslator.h"

#include "engine/runtime/Engine.h"
#include "engine/ui/AccessLabel.h"
#include "engine/ui/Label.h"
#include "game/text/GameMultiLang.h"

namespace game {

engine::Label* PlainLabelOf(const engine::GameObject& object) {
    for (auto& c : object.Components())
        if (auto* label = dynamic_cast<engine::Label*>(c.get()); label && !label->IsRich()) return label;
    return nullptr;
}

void TextTranslator::Start() {
    engine::Label* label = PlainLabelOf(gameObject());
    // A button showing only an icon takes the text as what a screen reader calls it.
    if (!label)
        if (auto* name = gameObject().GetComponent<engine::AccessLabel>()) {
            name->name = GameMultiLang::GetTraduction(key);
            return;
        }
    if (!label) {
        engine().GetLog().Error("TextTranslator on '" + gameObject().Path() + "' has no standard label on its object");
        return;
    }
    label->SetText(GameMultiLang::GetTraduction(key));
}

}  // namespace game
