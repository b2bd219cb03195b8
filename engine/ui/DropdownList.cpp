/*
 * Lays out the rows of an open drop-down, draws them, and turns touches into a scroll, a pick or a
 * close. The row and list rectangles all come from PlaceDropdownList and ClampFirstShown, so what
 * is drawn and what a touch hits agree on which rows are visible. NextTouch keeps the finger's
 * state in drag from its beginning to its lift, and a quick lift leaves a fling that Animate uses
 * up step by step. Both write firstShown, which the layout reads back.
 */
#include "engine/ui/DropdownList.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Engine.h"

namespace engine {

// Counts the whole rows that fit between the control and y 0 below, or the canvas top above, and
// prefers below when the full list fits there. With a control 100 high at y 350 on a canvas 1000
// high, 3 rows fit below and 5 above, so 8 options open above with 5 shown.
DropdownListPlace PlaceDropdownList(const Dropdown& dropdown, const Rect& control) {
    const int n = static_cast<int>(dropdown.options.size());
    // Rows are as high as the control, so without a height the divisions below would have no
    // meaning.
    if (control.height <= 0) return {true, n};
    const int roomBelow = static_cast<int>(std::floor(control.y / control.height));
    const Engine* engine = dropdown.gameObject().GetEngine();
    const float top = engine ? engine->Canvas().y : 0;
    const int roomAbove = static_cast<int>(std::floor((top - control.y - control.height) / control.height));
    if (n <= roomBelow) return {true, n};
    if (n <= roomAbove) return {false, n};
    const bool below = roomBelow >= roomAbove;
    // At least one row is shown even where none fits, and max(n, 1) keeps the upper bound from
    // falling under the lower one, which std::clamp requires.
    return {below, std::clamp(below ? roomBelow : roomAbove, 1, std::max(n, 1))};
}

int ClampFirstShown(const Dropdown& dropdown, const Rect& control, int first) {
    const int n = static_cast<int>(dropdown.options.size());
    // The last allowed first row is the one that leaves the final page full: 8 options with 5 rows
    // shown give 0 to 3.
    return std::clamp(first, 0, std::max(0, n - PlaceDropdownList(dropdown, control).rows));
}

Rect DropdownOptionRect(const Dropdown& dropdown, const Rect& control, int index) {
    const float h = control.height;
    const auto place = PlaceDropdownList(dropdown, control);
    // The slot is the row's place among the shown ones, 0 at the top. With 5 rows above the
    // control, slot 0 starts four row heights over the control's top edge and slot 4 rests on it.
    const int slot = index - ClampFirstShown(dropdown, control, dropdown.firstShown);
    if (slot < 0 || slot >= place.rows) return {control.x, control.y, 0, 0};
    // Top to bottom in reading order, above the control as below it.
    const float y = place.below ? control.y - h * static_cast<float>(slot + 1)
                                : control.y + control.height + h * static_cast<float>(place.rows - 1 - slot);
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
        if (i == dropdown.highlighted) {
            // The keyboard's mark, in the focus ring's colour.
            const float w = std::max(2.0f, std::round(6 * scale));
            const Color mark{0.09f, 0.16f, 0.42f, 1};
            list.commands.push_back(DrawRect{{r.x, r.y, r.width, w}, mark, 0});
            list.commands.push_back(DrawRect{{r.x, r.y + r.height - w, r.width, w}, mark, 0});
            // The side strips leave out the corners that the top and bottom strips already fill: a
            // row 60 high with a mark 6 wide gets sides 48 high.
            list.commands.push_back(DrawRect{{r.x, r.y + w, w, r.height - 2 * w}, mark, 0});
            list.commands.push_back(DrawRect{{r.x + r.width - w, r.y + w, w, r.height - 2 * w}, mark, 0});
        }
        DrawText t;
        t.rect = {r.x + 24 * scale, r.y, r.width - 48 * scale, r.height};
        // A left-to-right mark first: the rows line up on the left whatever script names them.
        t.text = "\xE2\x80\x8E" + dropdown.options[static_cast<size_t>(i)];
        t.fontSize = std::max(r.height * 0.45f, context.readableSize);
        // The order of these two steps matters: the minimum first comes down to the font size,
        // then rises to the readable size. As fontSize is itself at least readableSize, the result
        // lies between the two.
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
    // A list that fits needs no bar, and leaving here also keeps n above zero for the divisions
    // below.
    if (place.rows >= n || n == 0) return;
    // The scroll bar: the shown rows' share of the list, at their place in it.
    const Rect area = DropdownListRect(dropdown, control);
    // With 20 options, 5 shown and row 10 first, share is 0.25 and first is 0.5. In an area 500
    // high the bar is then 125 high and starts 125 above the bottom; at the last position, row 15,
    // it touches the bottom.
    const float share = static_cast<float>(place.rows) / static_cast<float>(n);
    const float first = static_cast<float>(ClampFirstShown(dropdown, control, dropdown.firstShown)) / static_cast<float>(n);
    const float barHeight = area.height * share, barWidth = 10;
    // The first rows are at the top, where the list opens.
    const float barY = area.y + area.height - area.height * first - barHeight;
    list.commands.push_back(DrawRect{toScreen({area.x + area.width - barWidth - 6, barY, barWidth, barHeight}), Color{0.45f, 0.45f, 0.45f, 0.8f}, 5 * scale});
}

}  // namespace engine

namespace engine {

void Dropdown::AppendOverlay(OverlayContext& context) const {
    AppendDropdownList(*this, context);
}

namespace {
// A glide loses speed at this rate (per second, exponentially) and stops below the last figure
// (rows a second).
constexpr float GlideDecayPerSecond = 4.0f;
// This is also the speed a lift must exceed to start a glide at all.
constexpr float GlideStopSpeed = 1.5f;
// A finger held still this long before it lifts flings nothing.
constexpr double StillBeforeLift = 0.1;
}  // namespace

// A touch that begins on the list starts a drag, and one that begins elsewhere closes the list.
// Either way a running glide stops, and later phases do nothing unless a drag was started.
void Dropdown::NextTouch(TouchPhase phase, Vec2 reference, const Rect& own) {
    const double now = engine().Time();
    if (phase == TouchPhase::Began) {
        fling.reset();
        drag.reset();
        if (DropdownListRect(*this, own).Contains(reference)) drag = ListDrag{reference, firstShown, false, reference, now, 0};
        else expanded = false;
        return;
    }
    if (!drag) return;
    // Work from a copy, because a lift clears drag before its values are used below.
    const ListDrag start = *drag;
    const bool lifted = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    if (lifted) drag.reset();
    const float rowHeight = std::max(own.height, 1.0f);
    const float dy = reference.y - start.start.y;
    // Once the finger has strayed more than a third of a row the touch stays a drag, even if it
    // comes back to where it began.
    const bool moved = start.moved || std::abs(dy) > rowHeight / 3;
    float velocity = start.velocity;
    // Speed changes only when the finger has moved and time has passed, so a lift at the last
    // position keeps the speed of the last move. The first sample is taken whole and later ones
    // are averaged in: 10 rows a second followed by a sample of 6 gives 8.
    if (const double dt = now - start.lastTime; dt > 0 && reference.y != start.last.y) {
        const float speed = (reference.y - start.last.y) / rowHeight / static_cast<float>(dt);
        velocity = start.velocity == 0 ? speed : 0.5f * start.velocity + 0.5f * speed;
    }
    if (drag) {
        drag->moved = moved;
        // The time is stored only with a change of height, so lastTime tells how long the finger
        // has been still.
        if (reference.y != start.last.y) {
            drag->velocity = velocity;
            drag->last = reference;
            drag->lastTime = now;
        }
    }
    // Rows follow the finger: up shows the later rows.
    const int rows = static_cast<int>(std::lround(dy / rowHeight));
    // Counted from the row shown when the touch began, so rounding doesn't add up over many moves:
    // 140 up with rows of 100 is one row, 160 is two.
    firstShown = ClampFirstShown(*this, own, start.startFirst + rows);
    if (phase == TouchPhase::Ended && !moved) {
        // DropdownOptionAt reads firstShown, so the starting scroll position must be back before
        // the starting point is looked up. The list is closed before SetValue, so whatever that
        // notifies finds it closed.
        firstShown = start.startFirst;
        const int option = DropdownOptionAt(*this, own, start.start);
        expanded = false;
        if (option >= 0) SetValue(option);
        return;
    }
    // Let go while moving: the list glides on, unless the player asked for reduced motion.
    const bool still = reference.y == start.last.y && now - start.lastTime > StillBeforeLift;
    // A canceled touch gets here too, but it neither picks nor glides; the list stays open where
    // it was scrolled.
    if (phase == TouchPhase::Ended && !still && std::abs(velocity) > GlideStopSpeed && !engine().ReducedMotion())
        fling = Fling{static_cast<float>(firstShown), velocity};
}

void Dropdown::Animate(float seconds) {
    if (!fling || !expanded) {
        fling.reset();
        return;
    }
    const Rect own = engine().WorldRect(gameObject());
    // The position is kept in fractions of a row, so slow steps still add up. From row 3 at 10
    // rows a second, a step of 0.1 s reaches row 4 and leaves a speed of about 6.7.
    fling->first += fling->velocity * seconds;
    fling->velocity *= std::exp(-GlideDecayPerSecond * seconds);
    const int wanted = static_cast<int>(std::lround(fling->first));
    firstShown = ClampFirstShown(*this, own, wanted);
    // It stops once slow enough, or at either end of the list.
    if (std::abs(fling->velocity) < GlideStopSpeed || firstShown != wanted) fling.reset();
}

}  // namespace engine
