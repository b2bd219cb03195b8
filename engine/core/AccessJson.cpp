/*
 * Turns accessibility nodes into JSON objects, singly or as an array in tree order, and compares
 * two trees position by position. The parent numbers and the returned indexes both count places in
 * the node list, so they mean something only while that order is kept.
 */
#include "engine/core/AccessJson.h"

namespace engine {

nlohmann::json AccessNodeJson(const AccessNode& n, float perPoint) {
    // A perPoint of zero or less counts as 1, which avoids dividing by zero; with 2, an x of 300
    // is written as 150.
    const float k = perPoint > 0 ? perPoint : 1;
    nlohmann::json node{{"id", n.id}, {"role", AccessRoleName(n.role)}, {"name", n.name},
                        {"x", n.rect.x / k}, {"y", n.rect.y / k}, {"w", n.rect.width / k}, {"h", n.rect.height / k},
                        {"parent", n.parent}};
    if (n.role == AccessRole::ComboBox) node["value"] = n.value;
    if (n.role == AccessRole::CheckBox) node["checked"] = n.checked;
    if (n.role == AccessRole::ComboBox) node["expanded"] = n.expanded;
    if (n.role == AccessRole::Option) node["selected"] = n.selected;
    if (n.disabled) node["disabled"] = true;
    if (n.focused) node["focused"] = true;
    return node;
}

nlohmann::json AccessNodesJson(const AccessTree& tree, float perPoint) {
    nlohmann::json nodes = nlohmann::json::array();
    for (const AccessNode& n : tree.nodes) nodes.push_back(AccessNodeJson(n, perPoint));
    return nodes;
}

std::optional<std::vector<size_t>> AccessChangedNodes(const AccessTree& before, const AccessTree& now) {
    if (before.language != now.language || before.nodes.size() != now.nodes.size()) return std::nullopt;
    std::vector<size_t> changed;
    for (size_t i = 0; i < now.nodes.size(); ++i) {
        const AccessNode& a = before.nodes[i];
        const AccessNode& b = now.nodes[i];
        // Past this check an index names the same node in both trees. An empty result means
        // nothing differs, unlike nullopt.
        if (a.id != b.id || a.role != b.role || a.parent != b.parent) return std::nullopt;
        if (a != b) changed.push_back(i);
    }
    return changed;
}

}  // namespace engine
