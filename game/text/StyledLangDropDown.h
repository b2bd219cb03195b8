#pragma once
// The language chooser on a rich drop-down (captions with markup). It behaves as LangDropDown
// except that a choice always leads to the main menu (scene 0), from whichever scene it is in.
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace engine {
class RichDropdown;
}

namespace game {

class StyledLangDropDown : public engine::Component {
public:
    std::vector<std::string> myLangs;
    engine::RichDropdown* drp = nullptr;
    int index = 0;

    void Awake() override;
    void OnDestroy() override;

    void ApplyLanguageChanges();
    void OnLanguageSelected(int newIndex);

    static void Describe(engine::TypeBuilder<StyledLangDropDown>& t) {
        t.Field("myLangs", &StyledLangDropDown::myLangs)
            .Handler("ApplyLanguageChanges", &StyledLangDropDown::ApplyLanguageChanges)
            .Handler("OnLanguageSelected", &StyledLangDropDown::OnLanguageSelected);
    }
};

}  // namespace game
