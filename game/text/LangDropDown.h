#pragma once
// A language chooser on a standard drop-down: option i is the language myLangs[i]. When made it
// shows the stored choice ("_language_index") and then listens to the drop-down; choosing stores
// the code ("_language") and the index and loads the current scene again, so that its texts come
// in the new language. In the game scene the board is resumed first.
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/resources/SceneBuilder.h"

namespace engine {
class Dropdown;
}

namespace game {

class LangDropDown : public engine::Component {
public:
    std::vector<std::string> myLangs;
    engine::Dropdown* drp = nullptr;
    int index = 0;

    void Awake() override;
    void OnDestroy() override;

    void ApplyLanguageChanges();
    void OnLanguageSelected(int newIndex);

    static void Describe(engine::TypeBuilder<LangDropDown>& t) {
        t.Field("myLangs", &LangDropDown::myLangs)
            .Handler("ApplyLanguageChanges", &LangDropDown::ApplyLanguageChanges)
            .Handler("OnLanguageSelected", &LangDropDown::OnLanguageSelected);
    }
};

// The standard (not rich) drop-down on an object, or nullptr.
engine::Dropdown* PlainDropdownOf(const engine::GameObject& object);
// Both kinds of chooser: the drop-down of their kind beside them, and one plain language code in
// myLangs for each of its options.
void CheckLanguageChoosers(const std::vector<std::unique_ptr<engine::GameObject>>& roots,
                           std::vector<engine::LoadError>& errors);

}  // namespace game
