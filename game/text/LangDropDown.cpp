/*
 * Runs the language chooser on a standard drop-down and checks the scene data of both kinds of
 * chooser. Awake hands the drop-down to the shared StartLanguageChooser, whose callback leads to
 * OnLanguageSelected. There the choice is stored before the scene is loaded again, since the
 * translation table is rebuilt from the stored code. The scene check walks the object trees and
 * collects its errors instead of stopping at the first.
 */
#include "game/text/LangDropDown.h"

#include <functional>

#include "engine/runtime/Engine.h"
#include "engine/ui/Dropdown.h"
#include "game/board/GameManager.h"
#include "game/text/GameMultiLang.h"
#include "game/text/LanguageChooser.h"
#include "game/text/StyledLangDropDown.h"

namespace game {

// A rich drop-down is an engine::Dropdown too, so the cast alone would accept it; IsRich tells the
// two apart.
engine::Dropdown* PlainDropdownOf(const engine::GameObject& object) {
    for (auto& c : object.Components())
        if (auto* d = dynamic_cast<engine::Dropdown*>(c.get()); d && !d->IsRich()) return d;
    return nullptr;
}

void CheckLanguageChoosers(const std::vector<std::unique_ptr<engine::GameObject>>& roots,
                           std::vector<engine::LoadError>& errors) {
    std::function<void(const engine::GameObject&)> visit = [&](const engine::GameObject& o) {
        auto check = [&](const char* type, const std::vector<std::string>& langs, const engine::Dropdown* drop,
                         const char* kind) {
            auto error = [&](const std::string& field, const std::string& message) {
                errors.push_back({"", o.Path(), std::string(type) + field, message});
            };
            if (!drop) {
                error("", std::string("needs a ") + kind + " on the same object");
                return;
            }
            // With 3 codes for 4 options, choosing option 3 would be refused by
            // StoreChosenLanguage and the language would stay.
            if (langs.size() != drop->options.size())
                error(".myLangs", "holds " + std::to_string(langs.size()) + " language codes for " +
                                      std::to_string(drop->options.size()) + " options; they must match one to one");
            for (size_t i = 0; i < langs.size(); ++i)
                if (!IsPlainLanguageCode(langs[i]))
                    error(".myLangs", "[" + std::to_string(i) + "] \"" + langs[i] + "\" is not a plain language code");
        };
        if (auto* c = o.GetComponent<LangDropDown>()) check("LangDropDown", c->myLangs, PlainDropdownOf(o), "Dropdown");
        if (auto* c = o.GetComponent<StyledLangDropDown>())
            check("StyledLangDropDown", c->myLangs, o.GetComponent<engine::RichDropdown>(), "RichDropdown");
        for (auto& child : o.Children()) visit(*child);
    };
    for (auto& root : roots) visit(*root);
}

void LangDropDown::Awake() {
    drp = PlainDropdownOf(gameObject());
    StartLanguageChooser(*this, "LangDropDown", "standard", drp, myLangs, [this](int value) { OnLanguageSelected(value); });
}

void LangDropDown::OnDestroy() {
    // The listener captures this component, so it must not outlive it. This takes every listener
    // off the drop-down, not just this one.
    if (drp) drp->RemoveAllListeners();
}

void LangDropDown::OnLanguageSelected(int) {
    // The value passed in is ignored: StoreChosenLanguage reads the drop-down itself and sets
    // index.
    if (!drp || !StoreChosenLanguage(*this, "LangDropDown", *drp, myLangs, index)) return;
    // Storing checked index against myLangs only, so a shorter options list still needs this test;
    // the caption is then empty.
    const std::string caption =
        index < static_cast<int>(drp->options.size()) ? drp->options[static_cast<size_t>(index)] : std::string();
    engine().GetLog().Info("language changed to " + caption);
    ApplyLanguageChanges();
}

void LangDropDown::ApplyLanguageChanges() {
    const int scene = engine().ActiveSceneIndex();
    // Scene 0 is the main menu, with no board to resume. Elsewhere a missing GameManager is passed
    // over and the scene is still loaded.
    if (scene != 0)
        if (auto* board = engine().FindObjectOfType<GameManager>()) board->ResumeGame();
    engine().LoadScene(scene);
}

}  // namespace game
