#pragma once
// A software picture of a draw list's shapes (rounded rectangles with alpha; text boxes are left
// out): what the headless backend captures, so a screenshot shows the layout without a window.
#include <cstdint>
#include <vector>

#include "engine/core/DrawList.h"

namespace engine {

std::vector<std::uint8_t> RasterizeShapes(const DrawList& list, int width, int height);

}  // namespace engine
