#pragma once
// What a screen reader is told of the screen: a list of nodes (controls, texts, a board's grid) in
// reading order, the order the keyboard's focus takes. The engine builds it from its screen
// elements, each describing itself through the one call DescribeAccess, so no scene needs code
// of its own; a backend that has a reader to tell (the page) is handed the list when it changed.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class AccessRole { Button, CheckBox, ComboBox, ListBox, Option, Text, Grid, Row, Cell };

const char* AccessRoleName(AccessRole role);

struct AccessNode {
    // Stable while the control lives: its object's path, and a part's number after a '#'.
    std::string id;
    AccessRole role = AccessRole::Text;
    std::string name;
    // What a drop-down shows chosen now.
    std::string value;
    bool checked = false;
    bool expanded = false;
    bool disabled = false;
    bool selected = false;
    // Has the keyboard's focus (its ring shown or not).
    bool focused = false;
    // Screen pixels, origin top left, y down.
    Rect rect;
    // The node this one belongs to (a row of a grid, an option of a list), -1 for none.
    int parent = -1;
    friend bool operator==(const AccessNode&, const AccessNode&) = default;
};

struct AccessTree {
    std::vector<AccessNode> nodes;
    // The language the names are in.
    std::string language;
    friend bool operator==(const AccessTree&, const AccessTree&) = default;
};

// Handed to a component's DescribeAccess: the component adds the node that stands for its object
// (and parts under it, by the returned index); name and rect are given for the usual case.
struct AccessContext {
    std::string id;
    Rect onScreen;
    // Reference units (y up) to screen pixels (y down), for parts of the object.
    std::function<Rect(const Rect&)> toScreen;
    // What the object is called: the name a component of it gives, or what its labels say in
    // reading order. Worked out when first asked for.
    std::function<std::string()> nameOf;
    std::vector<AccessNode> nodes;
    // Whether the nodes stand for everything under the object: no node is made for what lies below.
    bool coversChildren = false;

    const std::string& Name() {
        if (!name && nameOf) name = nameOf();
        if (!name) name.emplace();
        return *name;
    }
    int Add(AccessNode node) {
        if (node.id.empty()) node.id = id;
        nodes.push_back(std::move(node));
        return static_cast<int>(nodes.size()) - 1;
    }

private:
    std::optional<std::string> name;
};

// Sorts items into reading order: top to bottom; items whose middles lie within the first one's
// height make a row, read left to right. `rectOf` gives an item's rectangle in reference units (y up).
template <class T, class RectOf>
void SortReadingOrder(std::vector<T>& items, RectOf rectOf);

}  // namespace engine

#include <algorithm>
#include <cmath>

template <class T, class RectOf>
void engine::SortReadingOrder(std::vector<T>& items, RectOf rectOf) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return rectOf(a).Center().y > rectOf(b).Center().y; });
    for (size_t start = 0; start < items.size();) {
        const Rect first = rectOf(items[start]);
        size_t end = start + 1;
        while (end < items.size() && std::abs(rectOf(items[end]).Center().y - first.Center().y) < first.height / 2) ++end;
        std::stable_sort(items.begin() + static_cast<long>(start), items.begin() + static_cast<long>(end),
                         [&](const T& a, const T& b) { return rectOf(a).x < rectOf(b).x; });
        start = end;
    }
}
