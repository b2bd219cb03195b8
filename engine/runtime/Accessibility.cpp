// The screen as a screen reader is told it: every element's own description gathered in reading
// order, the controls in the keyboard's focus order, and what the game announces.
#include "engine/core/Accessibility.h"

#include <charconv>
#include <map>

#include "engine/runtime/Engine.h"

namespace engine {

// Maps each role to a fixed word, with gridcell for Cell. The return after the switch answers a
// value outside the listed roles with text; the switch has no default.
const char* AccessRoleName(AccessRole role) {
    switch (role) {
        case AccessRole::Button: return "button";
        case AccessRole::CheckBox: return "checkbox";
        case AccessRole::ComboBox: return "combobox";
        case AccessRole::ListBox: return "listbox";
        case AccessRole::Option: return "option";
        case AccessRole::Text: return "text";
        case AccessRole::Grid: return "grid";
        case AccessRole::Row: return "row";
        case AccessRole::Cell: return "gridcell";
    }
    return "text";
}

namespace {
// One element's nodes held together with the component that gave them and the rectangle used for
// ordering, so sorting moves an element as a whole and its nodes' parent indexes stay valid.
struct Described {
    const Component* owner;
    Rect world;
    std::vector<AccessNode> nodes;
};
}  // namespace

// Gathers the texts at and below the object, one piece for each enabled component with something
// to say, and then puts them in reading order by their object's world rectangle. An inactive or
// destroyed object drops out with everything below it.
std::vector<std::string> Engine::AccessLabels(const GameObject& object) const {
    struct Piece {
        Rect world;
        std::string text;
    };
    std::vector<Piece> pieces;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!o.activeSelf || o.destroyed) return;
        for (auto& c : o.components)
            if (c->IsEnabled() && !c->destroyed)
                if (std::string text = c->AccessText(); !text.empty()) pieces.push_back({o.worldRect, std::move(text)});
        for (auto& child : o.children) walk(*child);
    };
    walk(object);
    SortReadingOrder(pieces, [](const Piece& p) { return p.world; });
    std::vector<std::string> out;
    for (auto& p : pieces) out.push_back(std::move(p.text));
    return out;
}

// The object's own components are asked in order, each given the labels found in the tree below,
// and the first name that isn't empty wins. Failing that, the labels joined by spaces serve:
// "Score" and "120" give "Score 120". With no labels either, the result is empty.
std::string Engine::AccessNameOf(const GameObject& object) const {
    const auto labels = AccessLabels(object);
    for (auto& c : object.components)
        if (c->IsEnabled() && !c->destroyed)
            if (std::string name = c->AccessName(labels); !name.empty()) return name;
    std::string joined;
    for (const auto& l : labels) joined += (joined.empty() ? "" : " ") + l;
    return joined;
}

// Works in three passes: walk the tree and collect each element, sort the elements with the
// controls in focus order, then flatten them into one node list. Flattening comes last because
// parent indexes and repeated ids depend on the final order.
AccessTree Engine::AccessibilitySnapshot() const {
    std::vector<Described> found;
    const auto toScreen = [this](const Rect& r) { return ReferenceToScreen(r); };
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!o.activeSelf || o.destroyed) return;
        // As the keyboard's focus: a panel over the whole picture hides what lies under it.
        if (CoversPicture(o)) found.clear();
        AccessContext context;
        // An object without area describes nothing itself, but the walk still goes on to its
        // children, which may have a size of their own.
        if (o.worldRect.width > 0 && o.worldRect.height > 0) {
            context.id = o.Path();
            context.onScreen = ScreenRect(o);
            context.toScreen = toScreen;
            context.nameOf = [this, &o] { return AccessNameOf(o); };
            for (auto& c : o.components) {
                if (!c->IsEnabled() || c->destroyed) continue;
                c->DescribeAccess(context);
                // The first component that yields nodes speaks for the object; those after it
                // aren't asked. FindAccessible picks the owner by the same rule, so the two must
                // change together.
                if (!context.nodes.empty()) {
                    found.push_back({c.get(), o.worldRect, std::move(context.nodes)});
                    break;
                }
            }
        }
        // A component may set this to speak for everything below it, and then the children aren't
        // listed a second time.
        if (context.coversChildren) return;
        for (auto& child : o.children) walk(*child);
    };
    for (auto* root : Roots()) walk(*root);

    SortReadingOrder(found, [](const Described& d) { return d.world; });
    // The controls keep exactly the keyboard's order among the texts.
    const auto order = FocusOrder();
    std::map<const Component*, size_t> rank;
    for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
    // Controls trade places only among the positions they already hold, so texts stay put. With
    // text A, button X, text B, button Y and a focus order of Y, X, the slots are 1 and 3 and the
    // result is A, Y, B, X.
    std::vector<size_t> slots;
    std::vector<Described> controls;
    for (size_t i = 0; i < found.size(); ++i)
        if (rank.contains(found[i].owner)) {
            slots.push_back(i);
            controls.push_back(std::move(found[i]));
        }
    std::stable_sort(controls.begin(), controls.end(),
                     [&](const Described& a, const Described& b) { return rank[a.owner] < rank[b.owner]; });
    for (size_t i = 0; i < slots.size(); ++i) found[slots[i]] = std::move(controls[i]);

    // With the ring hidden no node is marked focused, even if a component still holds the focus.
    const Component* focus = focusShown ? Focused() : nullptr;
    AccessTree tree;
    tree.language = textLanguage;
    std::map<std::string, int> seen;
    for (auto& d : found) {
        const int base = static_cast<int>(tree.nodes.size());
        for (size_t i = 0; i < d.nodes.size(); ++i) {
            AccessNode node = std::move(d.nodes[i]);
            // Parents are indexes within the element and become indexes in the whole tree: when
            // five nodes precede the element, parent 0 becomes 5. A negative parent means none and
            // stays as it is.
            if (node.parent >= 0) node.parent += base;
            if (i == 0 && d.owner == focus) node.focused = true;
            // Objects of one name side by side (messages shown twice) keep ids of their own.
            if (const int n = seen[node.id]++; n > 0) node.id += "~" + std::to_string(n);
            tree.nodes.push_back(std::move(node));
        }
    }
    return tree;
}

// Turns an id from the snapshot back into its component and part. An id may be an object path
// alone, giving part -1, or a path with a number after '#': "Menu/List#3" gives part 3 of
// "Menu/List". The id must be in a snapshot taken now, so an element since hidden or covered is
// refused. The owner is set only when the result is true.
bool Engine::FindAccessible(std::string_view id, Component*& owner, int& part) const {
    const auto tree = AccessibilitySnapshot();
    if (std::none_of(tree.nodes.begin(), tree.nodes.end(), [&](const AccessNode& n) { return n.id == id; })) return false;
    const auto hash = id.find('#');
    part = -1;
    if (hash != std::string_view::npos) {
        const auto number = id.substr(hash + 1);
        int value = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The digits must reach the end of the id. "List#3~1" stops at the '~' and gives -2, which
        // marks a part that isn't a plain number.
        part = error == std::errc() && end == number.data() + number.size() ? value : -2;
    }
    GameObject* object = FindPath(id.substr(0, hash));
    if (!object) return false;
    // A throwaway description, made only to learn which component answers for the object. Its
    // names are never read, so nameOf returns an empty string and spares the walk for labels.
    AccessContext scratch;
    scratch.id = object->Path();
    scratch.onScreen = ScreenRect(*object);
    scratch.toScreen = [this](const Rect& r) { return ReferenceToScreen(r); };
    scratch.nameOf = [] { return std::string(); };
    for (auto& c : object->components) {
        if (!c->IsEnabled() || c->destroyed) continue;
        c->DescribeAccess(scratch);
        if (!scratch.nodes.empty()) {
            owner = c.get();
            return true;
        }
    }
    return false;
}

bool Engine::ActivateAccessible(std::string_view id) {
    Component* owner = nullptr;
    int part = -1;
    if (!FindAccessible(id, owner, part)) return false;
    // The element exists but its part has no usable number: the call counts as handled and nothing
    // is activated.
    if (part == -2) return true;
    Guard(*owner, "ActivateAccess", [&] { owner->ActivateAccess(part); });
    RequestFrame();
    return true;
}

bool Engine::FocusAccessible(std::string_view id) {
    Component* owner = nullptr;
    int part = -1;
    if (!FindAccessible(id, owner, part)) return false;
    const auto order = FocusOrder();
    // An element can be listed without being a control. Only components in the keyboard's focus
    // order can take the focus, so a plain text is refused here.
    if (std::find(order.begin(), order.end(), owner) == order.end()) return false;
    // Compared before the fields change: asking again for a focus that is already shown costs no
    // frame.
    if (focused != owner || !focusShown) RequestFrame();
    focused = owner;
    focusShown = true;
    return true;
}

// An announcement goes two ways: to the backend's reader, if one is wanted, at the next
// PublishAccessibility, and into the ring that TakeAnnouncements empties. The first takes a copy
// because the text is moved into the ring afterwards.
void Engine::Announce(std::string text) {
    if (text.empty()) return;
    if (backend.WantsAccessibility()) {
        toAnnounce.push_back(text);
        RequestFrame();
    }
    Announcement& slot = NextAnnouncement();
    slot.text = std::move(text);
    // Slots are reused, and a maker left from an earlier announcement would win over the text in
    // TakeAnnouncements.
    slot.make = nullptr;
}

bool Engine::WantsReader() const { return backend.WantsAccessibility(); }

// Hands out the next slot of a ring that grows up to MaxAnnouncements. The slot is counted at once
// and may hold old contents, so the caller must set both its text and its maker.
Engine::Announcement& Engine::NextAnnouncement() {
    // Full, the oldest gives its slot to the newest.
    if (announcedCount == MaxAnnouncements) {
        announcedFirst = (announcedFirst + 1) % MaxAnnouncements;
        --announcedCount;
    }
    // With a limit of 3, first 0 and count 3, the step above makes them 1 and 2, and the new entry
    // goes to (1 + 2) % 3 = 0, the slot just given up.
    const size_t at = (announcedFirst + announcedCount++) % MaxAnnouncements;
    if (at == announced.size()) announced.emplace_back();
    return announced[at];
}

// Returns the announcements oldest first and empties the ring. A slot with a maker has its text
// made only now, so nobody pays for a text that is never taken; empty results are left out.
std::vector<std::string> Engine::TakeAnnouncements() {
    std::vector<std::string> out;
    out.reserve(announcedCount);
    for (size_t i = 0; i < announcedCount; ++i) {
        Announcement& slot = announced[(announcedFirst + i) % MaxAnnouncements];
        std::string text = slot.make ? slot.make(slot.maker) : std::move(slot.text);
        if (!text.empty()) out.push_back(std::move(text));
    }
    announcedFirst = announcedCount = 0;
    return out;
}

void Engine::PublishAccessibility() {
    if (!backend.WantsAccessibility()) return;
    // Whatever a reader is told shows in the picture (a text, a tile, the focus ring, an open
    // list): a frame that draws the last picture again changes nothing to tell.
    if (!accessPublished || drawList != accessPicture) {
        accessPicture = drawList;
        AccessTree tree = AccessibilitySnapshot();
        // A changed picture need not change what is told, as when something only moves in colour,
        // so the trees are compared too before the backend is troubled.
        if (!accessPublished || tree != accessTree) {
            backend.UpdateAccessibility(tree);
            accessTree = std::move(tree);
        }
        accessPublished = true;
    }
    // Sent after the tree, so that the reader already knows the screen an announcement speaks of.
    for (const auto& text : toAnnounce) backend.Announce(text);
    toAnnounce.clear();
}

}  // namespace engine
