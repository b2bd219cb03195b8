#pragma once
// Gives the standard label on its object the text of `key`, once, before the label's first frame
// (or, on an object without one, its AccessLabel the name).
// The label keeps that text: a new language shows when the scene is loaded again.
#include <string>

#include "engine/core/TypeRegistry.h"

namespace engine {
class Label;
}

namespace game {

class TextTranslator : public engine::Component {
public:
    std::string key;

    void Start() override;

    static void Describe(engine::TypeBuilder<TextTranslator>& t) { t.Field("key", &TextTranslator::key); }
};

// The first label of the standard (not rich) kind on an object, or nullptr.
engine::Label* PlainLabelOf(const engine::GameObject& object);

}  // namespace game
