#include "engine/core/AccessJson.h"

namespace engine {

nlohmann::json AccessNodesJson(const AccessTree& tree, float perPoint) {
    const float k = perPoint > 0 ? perPoint : 1;
    nlohmann::json nodes = nlohmann::json::array();
    for (const AccessNode& n : tree.nodes) {
        nlohmann::json node{{"id", n.id}, {"role", AccessRoleName(n.role)}, {"name", n.name},
                            {"x", n.rect.x / k}, {"y", n.rect.y / k}, {"w", n.rect.width / k}, {"h", n.rect.height / k},
                            {"parent", n.parent}};
        if (n.role == AccessRole::ComboBox) node["value"] = n.value;
        if (n.role == AccessRole::CheckBox) node["checked"] = n.checked;
        if (n.role == AccessRole::ComboBox) node["expanded"] = n.expanded;
        if (n.role == AccessRole::Option) node["selected"] = n.selected;
        if (n.disabled) node["disabled"] = true;
        if (n.focused) node["focused"] = true;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

}  // namespace engine
