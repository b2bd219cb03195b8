#include "engine/ui/DropdownList.h"

namespace engine {

Rect DropdownOptionRect(const Dropdown& dropdown, const Rect& control, int index) {
    const float h = control.height;
    const int n = static_cast<int>(dropdown.options.size());
    const bool below = control.y - h * static_cast<float>(n) >= 0;
    const float y = below ? control.y - h * static_cast<float>(index + 1) : control.y + control.height + h * static_cast<float>(index);
    return {control.x, y, control.width, h};
}

int DropdownOptionAt(const Dropdown& dropdown, const Rect& control, Vec2 point) {
    for (int i = 0; i < static_cast<int>(dropdown.options.size()); ++i)
        if (DropdownOptionRect(dropdown, control, i).Contains(point)) return i;
    return -1;
}

void AppendDropdownList(const Dropdown& dropdown, const Rect& control, const std::function<Rect(const Rect&)>& toScreen,
                        DrawList& list, float scale) {
    for (int i = 0; i < static_cast<int>(dropdown.options.size()); ++i) {
        Rect r = toScreen(DropdownOptionRect(dropdown, control, i));
        const bool selected = i == dropdown.value;
        list.commands.push_back(DrawRect{r, selected ? Color{0.87f, 0.93f, 1, 1} : Color{1, 1, 1, 1}, 0});
        DrawText t;
        t.rect = {r.x + 24 * scale, r.y, r.width - 48 * scale, r.height};
        t.text = dropdown.options[static_cast<size_t>(i)];
        t.fontSize = r.height * 0.45f;
        t.color = {0.15f, 0.15f, 0.15f, 1};
        t.hAlign = HAlign::Left;
        t.rich = dropdown.IsRich();
        t.bestFit = true;
        list.commands.push_back(std::move(t));
    }
}

}  // namespace engine

namespace engine {

void Dropdown::AppendOverlay(OverlayContext& context) const {
    AppendDropdownList(*this, context.control, context.toScreen, context.list, context.screenScale);
}

void Dropdown::NextTouch(Vec2 reference, const Rect& own) {
    const int option = DropdownOptionAt(*this, own, reference);
    expanded = false;
    if (option >= 0) SetValue(option);
}

}  // namespace engine
