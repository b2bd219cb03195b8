#include "game/text/LanguageChooser.h"

#include <utility>

#include "engine/runtime/Engine.h"
#include "game/text/GameMultiLang.h"

namespace game {

void StartLanguageChooser(const engine::Component& chooser, const char* type, const char* kind, engine::Dropdown* drp,
                          const std::vector<std::string>& myLangs, std::function<void(int)> onSelected) {
    if (!drp) {
        chooser.engine().GetLog().Error(std::string(type) + " on '" + chooser.gameObject().Path() + "' has no " + kind +
                                        " drop-down beside it");
        return;
    }
    // Set before listening: showing the stored choice is no new choice.
    drp->SetValueWithoutNotify(
        GameMultiLang::ShownLanguageIndex(myLangs, chooser.engine().Prefs().GetInt("_language_index", 0)));
    // Each language is named in its own words, drawn with its own letter shapes.
    drp->SetOptionLanguages(myLangs);
    drp->AddListener(std::move(onSelected));
}

bool StoreChosenLanguage(const engine::Component& chooser, const char* type, const engine::Dropdown& drp,
                         const std::vector<std::string>& myLangs, int& index) {
    index = drp.Value();
    if (index < 0 || index >= static_cast<int>(myLangs.size())) {
        // The options and the codes are scene data that must match one to one.
        chooser.engine().GetLog().Error(std::string(type) + " on '" + chooser.gameObject().Path() + "': option " +
                                        std::to_string(index) + " has no language code in myLangs; the language stays");
        return false;
    }
    engine::PreferenceStore& prefs = chooser.engine().Prefs();
    prefs.SetInt("_language_index", index);
    prefs.SetString("_language", myLangs[static_cast<size_t>(index)]);
    return true;
}

}  // namespace game
