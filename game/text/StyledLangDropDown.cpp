#include "game/text/StyledLangDropDown.h"

#include "engine/runtime/Engine.h"
#include "engine/ui/Dropdown.h"
#include "game/text/GameMultiLang.h"

namespace game {

void StyledLangDropDown::Awake() {
    drp = gameObject().GetComponent<engine::RichDropdown>();
    if (!drp) {
        engine().GetLog().Error("StyledLangDropDown on '" + gameObject().Path() + "' has no rich drop-down beside it");
        return;
    }
    drp->SetValueWithoutNotify(GameMultiLang::ShownLanguageIndex(myLangs, engine().Prefs().GetInt("_language_index", 0)));
    // Each language is named in its own words, drawn with its own letter shapes.
    drp->SetOptionLanguages(myLangs);
    drp->AddListener([this](int value) { OnLanguageSelected(value); });
}

void StyledLangDropDown::OnDestroy() {
    if (drp) drp->RemoveAllListeners();
}

void StyledLangDropDown::OnLanguageSelected(int) {
    if (!drp) return;
    index = drp->Value();
    if (index < 0 || index >= static_cast<int>(myLangs.size())) {
        engine().GetLog().Error("StyledLangDropDown on '" + gameObject().Path() + "': option " + std::to_string(index) +
                                " has no language code in myLangs; the language stays");
        return;
    }
    const std::string& code = myLangs[static_cast<size_t>(index)];
    engine::PreferenceStore& prefs = engine().Prefs();
    prefs.SetInt("_language_index", index);
    prefs.SetString("_language", code);
    engine().GetLog().Info("language changed to " + code);
    ApplyLanguageChanges();
}

void StyledLangDropDown::ApplyLanguageChanges() {
    engine().LoadScene(0);
}

}  // namespace game
