#pragma once
// The accessibility tree as JSON, for the driver's `access` and the page: each node's id, role,
// name and states, its rectangle in the pointer's units (screen pixels divided by `perPoint`) and
// the index of the node it belongs to; and which nodes changed, for the page to be given only those.
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Accessibility.h"

namespace engine {

nlohmann::json AccessNodeJson(const AccessNode& node, float perPoint);
nlohmann::json AccessNodesJson(const AccessTree& tree, float perPoint);

// The nodes that changed from `before` to `now`, by index, when both hold the same nodes (ids,
// roles and parents, in one order, in one language) and only their words, states or rectangles
// differ: most steps of a slide change a few cells and the score. Nothing when the tree as a whole
// must be given again.
std::optional<std::vector<size_t>> AccessChangedNodes(const AccessTree& before, const AccessTree& now);

}  // namespace engine
