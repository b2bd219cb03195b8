#pragma once
// The list a pressed drop-down opens: one row per option under the control (above it when there
// is more room there), top to bottom in the options' order, drawn over everything else. A list
// longer than the screen shows the rows that fit and scrolls by whole rows when dragged (and glides
// on a while when flicked); a bar at its side shows where it is.
#include <functional>

#include "engine/core/DrawList.h"
#include "engine/ui/Dropdown.h"

namespace engine {

struct DropdownListPlace {
    bool below = true;
    int rows = 0;  // shown at once
};
DropdownListPlace PlaceDropdownList(const Dropdown& dropdown, const Rect& control);
// The first row shown, kept within the list.
int ClampFirstShown(const Dropdown& dropdown, const Rect& control, int first);
// Row i of the open list, in reference units (y up), for a control with the given rectangle,
// where it is with the list's scrolling; a row scrolled out of view has no area.
Rect DropdownOptionRect(const Dropdown& dropdown, const Rect& control, int index);
// The whole shown list.
Rect DropdownListRect(const Dropdown& dropdown, const Rect& control);
// The option under a point, or -1.
int DropdownOptionAt(const Dropdown& dropdown, const Rect& control, Vec2 point);
void AppendDropdownList(const Dropdown& dropdown, const OverlayContext& context);

}  // namespace engine
