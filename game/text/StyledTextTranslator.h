#pragma once
// The twin of TextTranslator for the rich label (bold and italic markup) on its object.
#include <string>

#include "engine/core/TypeRegistry.h"

namespace game {

class StyledTextTranslator : public engine::Component {
public:
    std::string key;

    void Start() override;

    static void Describe(engine::TypeBuilder<StyledTextTranslator>& t) { t.Field("key", &StyledTextTranslator::key); }
};

}  // namespace game
