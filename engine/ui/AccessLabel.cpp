/*
 * Builds the names and text nodes a screen reader gets from an object's labels. AccessName either
 * fills a pattern through FillPlaceholders or joins the name and label texts; DescribeAccess then
 * adds a text node, but just for objects without a control.
 */
#include "engine/ui/AccessLabel.h"

#include "engine/core/GameObject.h"

namespace engine {

std::string FillPlaceholders(std::string_view pattern, const std::vector<std::string>& texts) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            // One or two digits count as a placeholder: {12} is replaced, while {123}, {} and an
            // unclosed brace stay as text. Inserted texts are not scanned again.
            const size_t close = pattern.find('}', i);
            size_t number = 0;
            bool digits = close != std::string_view::npos && close > i + 1 && close - i <= 3;
            for (size_t k = i + 1; digits && k < close; ++k) {
                if (pattern[k] < '0' || pattern[k] > '9') digits = false;
                else number = number * 10 + static_cast<size_t>(pattern[k] - '0');
            }
            if (digits) {
                // Numbering starts at 1, so {0} vanishes like a number past the end.
                if (number >= 1 && number <= texts.size()) out += texts[number - 1];
                i = close;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

namespace {
bool OnControl(const GameObject& object) {
    for (auto& c : object.Components())
        if (c->TakesTaps()) return true;
    return false;
}
}  // namespace

std::string AccessLabel::AccessName(const std::vector<std::string>& labels) const {
    if (name.find('{') != std::string::npos) return FillPlaceholders(name, labels);
    // A control's name stands for it alone; a text's comes before what its labels say.
    if (!name.empty() && OnControl(gameObject())) return name;
    std::string joined = name;
    for (const auto& l : labels) joined += (joined.empty() ? "" : " ") + l;
    return joined;
}

void AccessLabel::DescribeAccess(AccessContext& context) const {
    // A control describes itself, so a text node here would announce it twice.
    if (OnControl(gameObject())) return;
    if (context.Name().empty()) return;
    AccessNode node;
    node.role = AccessRole::Text;
    node.name = context.Name();
    node.rect = context.onScreen;
    context.Add(std::move(node));
    context.coversChildren = true;
}

}  // namespace engine
