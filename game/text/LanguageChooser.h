#pragma once
// What both language choosers do with the drop-down beside them (LangDropDown a standard one,
// StyledLangDropDown a rich one): option i is the language myLangs[i]. They differ only in the
// drop-down they take and in what follows a choice.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Dropdown.h"

namespace game {

// Shows the stored choice ("_language_index") on `drp` and then listens to it; a chooser
// without its drop-down (`drp` null) is logged as `type` needing a `kind` drop-down.
void StartLanguageChooser(const engine::Component& chooser, const char* type, const char* kind, engine::Dropdown* drp,
                          const std::vector<std::string>& myLangs, std::function<void(int)> onSelected);
// Stores the drop-down's choice, the code in "_language" and its index in "_language_index", and
// sets `index` to it. False, logged, when myLangs has no code for it: the language stays.
bool StoreChosenLanguage(const engine::Component& chooser, const char* type, const engine::Dropdown& drp,
                         const std::vector<std::string>& myLangs, int& index);

}  // namespace game
