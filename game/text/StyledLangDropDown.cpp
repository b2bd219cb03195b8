/*
 * Runs the language chooser on a rich drop-down with the same shared start and store steps as the
 * standard one, then loads scene 0 once a choice is stored.
 */
#include "game/text/StyledLangDropDown.h"

#include "engine/runtime/Engine.h"
#include "engine/ui/Dropdown.h"
#include "game/text/LanguageChooser.h"

namespace game {

void StyledLangDropDown::Awake() {
    drp = gameObject().GetComponent<engine::RichDropdown>();
    StartLanguageChooser(*this, "StyledLangDropDown", "rich", drp, myLangs,
                         [this](int value) { OnLanguageSelected(value); });
}

void StyledLangDropDown::OnDestroy() {
    // The listener captures this component, so it has to go with it.
    if (drp) drp->RemoveAllListeners();
}

void StyledLangDropDown::OnLanguageSelected(int) {
    if (!drp || !StoreChosenLanguage(*this, "StyledLangDropDown", *drp, myLangs, index)) return;
    // A true answer from StoreChosenLanguage means index lies within myLangs.
    engine().GetLog().Info("language changed to " + myLangs[static_cast<size_t>(index)]);
    ApplyLanguageChanges();
}

void StyledLangDropDown::ApplyLanguageChanges() {
    engine().LoadScene(0);
}

}  // namespace game
