#pragma once
// The accessibility tree as JSON, for the driver's `access` and the page: each node's id, role,
// name and states, its rectangle in the pointer's units (screen pixels divided by `perPoint`) and
// the index of the node it belongs to.
#include <nlohmann/json.hpp>

#include "engine/core/Accessibility.h"

namespace engine {

nlohmann::json AccessNodesJson(const AccessTree& tree, float perPoint);

}  // namespace engine
