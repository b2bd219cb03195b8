#pragma once
// What a screen reader calls its object where the object's labels don't say it (a button showing
// only an icon) or say it in pieces (a caption over a value, read as one text). `name` may hold
// {1}, {2}... for the texts of the object's labels in reading order. Without them, a control is
// called `name` alone, and an object without a control makes one text of `name` followed by
// everything its labels say.
#include "engine/core/TypeRegistry.h"

namespace engine {

class AccessLabel : public Component {
public:
    std::string name;

    std::string AccessName(const std::vector<std::string>& labels) const override;
    void DescribeAccess(AccessContext& context) const override;

    static void Describe(TypeBuilder<AccessLabel>& t) { t.Field("name", &AccessLabel::name); }
};

// `pattern` with {1}, {2}... replaced by the texts given (a number past them by nothing).
std::string FillPlaceholders(std::string_view pattern, const std::vector<std::string>& texts);

}  // namespace engine
