#pragma once
// The list a pressed drop-down opens: one row per option under the control (above it when there
// is no room below), drawn over everything else.
#include <functional>

#include "engine/core/DrawList.h"
#include "engine/ui/Dropdown.h"

namespace engine {

// Row i of the open list, in reference units (y up), for a control with the given rectangle.
Rect DropdownOptionRect(const Dropdown& dropdown, const Rect& control, int index);
// The option under a point, or -1.
int DropdownOptionAt(const Dropdown& dropdown, const Rect& control, Vec2 point);
void AppendDropdownList(const Dropdown& dropdown, const Rect& control, const std::function<Rect(const Rect&)>& toScreen,
                        DrawList& list, float scale);

}  // namespace engine
