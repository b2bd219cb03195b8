#include "engine/ui/DropdownList.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Engine.h"

namespace engine {

DropdownListPlace PlaceDropdownList(const Dropdown& dropdown, const Rect& control) {
    const int n = static_cast<int>(dropdown.options.size());
    if (control.height <= 0) return {true, n};
    const int roomBelow = static_cast<int>(std::floor(control.y / control.height));
    const float canvasHeight = dropdown.gameObject().GetEngine() ? dropdown.engine().Canvas().y : 0;
    const int roomAbove = static_cast<int>(std::floor((canvasHeight - control.y - control.height) / control.height));
    if (n <= roomBelow) return {true, n};
    if (n <= roomAbove) return {false, n};
    const bool below = roomBelow >= roomAbove;
    return {below, std::clamp(below ? roomBelow : roomAbove, 1, std::max(n, 1))};
}

int ClampFirstShown(const Dropdown& dropdown, const Rect& control, int first) {
    const int n = static_cast<int>(dropdown.options.size());
    return std::clamp(first, 0, std::max(0, n - PlaceDropdownList(dropdown, control).rows));
}

Rect DropdownOptionRect(const Dropdown& dropdown, const Rect& control, int index) {
    const float h = control.height;
    const auto place = PlaceDropdownList(dropdown, control);
    const int slot = index - ClampFirstShown(dropdown, control, dropdown.firstShown);
    if (slot < 0 || slot >= place.rows) return {control.x, control.y, 0, 0};
    const float y = place.below ? control.y - h * static_cast<float>(slot + 1) : control.y + control.height + h * static_cast<float>(slot);
    return {control.x, y, control.width, h};
}

Rect DropdownListRect(const Dropdown& dropdown, const Rect& control) {
    const auto place = PlaceDropdownList(dropdown, control);
    const float height = control.height * static_cast<float>(place.rows);
    return {control.x, place.below ? control.y - height : control.y + control.height, control.width, height};
}

int DropdownOptionAt(const Dropdown& dropdown, const Rect& control, Vec2 point) {
    for (int i = 0; i < static_cast<int>(dropdown.options.size()); ++i)
        if (DropdownOptionRect(dropdown, control, i).Contains(point)) return i;
    return -1;
}

void AppendDropdownList(const Dropdown& dropdown, const OverlayContext& context) {
    const auto& toScreen = context.toScreen;
    const Rect& control = context.control;
    DrawList& list = context.list;
    const float scale = context.screenScale;
    for (int i = 0; i < static_cast<int>(dropdown.options.size()); ++i) {
        const Rect row = DropdownOptionRect(dropdown, control, i);
        if (row.width <= 0) continue;
        Rect r = toScreen(row);
        const bool selected = i == dropdown.value;
        list.commands.push_back(DrawRect{r, selected ? Color{0.87f, 0.93f, 1, 1} : Color{1, 1, 1, 1}, 0});
        DrawText t;
        t.rect = {r.x + 24 * scale, r.y, r.width - 48 * scale, r.height};
        // A left-to-right mark first: the rows line up on the left whatever script names them.
        t.text = "\xE2\x80\x8E" + dropdown.options[static_cast<size_t>(i)];
        t.fontSize = std::max(r.height * 0.45f, context.readableSize);
        t.minFontSize = std::min(t.minFontSize, t.fontSize);
        t.minFontSize = std::max(t.minFontSize, context.readableSize);
        t.language = dropdown.OptionLanguage(i, context.language);
        t.color = {0.15f, 0.15f, 0.15f, 1};
        t.hAlign = HAlign::Left;
        t.rich = dropdown.IsRich();
        t.bestFit = true;
        list.commands.push_back(std::move(t));
    }
    const auto place = PlaceDropdownList(dropdown, control);
    const int n = static_cast<int>(dropdown.options.size());
    if (place.rows >= n || n == 0) return;
    // The scroll bar: the shown rows' share of the list, at their place in it.
    const Rect area = DropdownListRect(dropdown, control);
    const float share = static_cast<float>(place.rows) / static_cast<float>(n);
    const float first = static_cast<float>(ClampFirstShown(dropdown, control, dropdown.firstShown)) / static_cast<float>(n);
    const float barHeight = area.height * share, barWidth = 10;
    // The first rows are nearest the control: at the top of a list below it, the bottom of one above.
    const float barY = place.below ? area.y + area.height - area.height * first - barHeight : area.y + area.height * first;
    list.commands.push_back(DrawRect{toScreen({area.x + area.width - barWidth - 6, barY, barWidth, barHeight}), Color{0.45f, 0.45f, 0.45f, 0.8f}, 5 * scale});
}

}  // namespace engine

namespace engine {

void Dropdown::AppendOverlay(OverlayContext& context) const {
    AppendDropdownList(*this, context);
}

void Dropdown::NextTouch(TouchPhase phase, Vec2 reference, const Rect& own) {
    if (phase == TouchPhase::Began) {
        drag.reset();
        if (DropdownListRect(*this, own).Contains(reference)) drag = ListDrag{reference, firstShown, false};
        else expanded = false;
        return;
    }
    if (!drag) return;
    const ListDrag start = *drag;
    const bool lifted = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    if (lifted) drag.reset();
    const float rowHeight = std::max(own.height, 1.0f);
    const float dy = reference.y - start.start.y;
    const bool moved = start.moved || std::abs(dy) > rowHeight / 3;
    if (drag) drag->moved = moved;
    // Rows follow the finger: up shows the later rows of a list below the control.
    const int rows = static_cast<int>(std::lround(dy / rowHeight));
    const bool below = PlaceDropdownList(*this, own).below;
    firstShown = ClampFirstShown(*this, own, start.startFirst + (below ? rows : -rows));
    if (phase == TouchPhase::Ended && !moved) {
        firstShown = start.startFirst;
        const int option = DropdownOptionAt(*this, own, start.start);
        expanded = false;
        if (option >= 0) SetValue(option);
    }
}

}  // namespace engine
