/*
 * Registers the translated-text components under the names scene data uses, and checks that a
 * scene places and fills them as their code expects. The check goes from each root down through
 * its children and appends to the caller's list, so one run reports the problems of the whole
 * scene.
 */
#include "game/text/TextTypes.h"

#include <functional>

#include "engine/ui/AccessLabel.h"
#include "engine/ui/Label.h"
#include "game/text/FontFix.h"
#include "game/text/GameMultiLang.h"
#include "game/text/StyledTextTranslator.h"
#include "game/text/TextTranslator.h"

namespace game {

void RegisterTextTypes(engine::TypeRegistry& registry) {
    registry.Register<GameMultiLang>("GameMultiLang");
    registry.Register<TextTranslator>("TextTranslator");
    registry.Register<StyledTextTranslator>("StyledTextTranslator");
    registry.Register<FontFix>("FontFix");
}

void CheckTextScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors) {
    // A std::function rather than auto, because the lambda calls itself for the children.
    std::function<void(const engine::GameObject&)> visit = [&](const engine::GameObject& o) {
        auto error = [&](const std::string& field, const std::string& message) {
            errors.push_back({"", o.Path(), field, message});
        };
        if (auto* t = o.GetComponent<TextTranslator>()) {
            // Key and label are tested apart, so one object can give both errors.
            if (t->key.empty()) error("TextTranslator.key", "a translated label needs a key");
            // The same fallback as in TextTranslator::Start: without a standard label, the text
            // becomes the AccessLabel's name.
            if (!PlainLabelOf(o) && !o.GetComponent<engine::AccessLabel>())
                error("TextTranslator", "needs a standard Label on the same object (or an AccessLabel, which it names)");
        }
        if (auto* t = o.GetComponent<StyledTextTranslator>()) {
            if (t->key.empty()) error("StyledTextTranslator.key", "a translated label needs a key");
            if (!o.GetComponent<engine::RichLabel>()) error("StyledTextTranslator", "needs a RichLabel on the same object");
        }
        // Only having a parent is tested here; other components on the same root object give no
        // error.
        if (o.GetComponent<GameMultiLang>() && o.Parent())
            error("GameMultiLang", "belongs on a root object of its own: a later copy removes its object, the first "
                                   "takes its whole tree across scene loads");
        // Each font that isn't shipped gives an error of its own.
        if (auto* f = o.GetComponent<FontFix>())
            for (auto& font : f->fonts)
                if (!IsShippedFont(font))
                    error("FontFix.fonts", "no font '" + font +
                                               "' ships with the game (DejaVuSans, DejaVuSans-Bold, DejaVuSans-Oblique, "
                                               "DejaVuSans-BoldOblique)");
        for (auto& child : o.Children()) visit(*child);
    };
    for (auto& root : roots) visit(*root);
}

}  // namespace game
