// The accessibility tree's changes as the page is given them: only the nodes whose words, states
// or rectangles changed, by index, or the whole tree again when its nodes are not the same ones.
#include "engine/core/AccessJson.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::AccessNode;
using engine::AccessRole;
using engine::AccessTree;

// Five nodes whose order matters, since both parent and the tests' edits refer to nodes by index:
// the row's parent 1 is the grid and the cell's parent 2 is the row.
AccessTree Board() {
    AccessTree tree;
    tree.language = "en";
    tree.nodes = {{.id = "Score", .role = AccessRole::Text, .name = "Score 12", .rect = {0, 0, 60, 20}},
                  {.id = "Board", .role = AccessRole::Grid, .name = "Board", .rect = {0, 30, 300, 300}},
                  {.id = "Board#r0", .role = AccessRole::Row, .rect = {0, 30, 300, 60}, .parent = 1},
                  {.id = "Board#0", .role = AccessRole::Cell, .name = "2", .rect = {0, 30, 60, 60}, .parent = 2},
                  {.id = "Menu", .role = AccessRole::Button, .name = "Menu", .rect = {0, 340, 90, 30}}};
    return tree;
}

// The unchanged tree must give a list that is present but empty; a missing list means something
// else, as the next test shows.
TEST(AccessChangedNodes, OnlyTheNodesThatChangedAreGivenByTheirIndex) {
    const AccessTree before = Board();
    EXPECT_EQ(engine::AccessChangedNodes(before, before), std::vector<size_t>{}) << "nothing changed";
    AccessTree after = before;
    after.nodes[0].name = "Score 16";
    after.nodes[3].name = "4";
    after.nodes[4].focused = true;
    // A moved rectangle is enough on its own, with the same words and states: the row goes from y
    // 30 to 31.
    after.nodes[2].rect.y = 31;
    // The indices come in ascending order, though node 2 was edited last.
    EXPECT_EQ(engine::AccessChangedNodes(before, after), (std::vector<size_t>{0, 2, 3, 4}));
}

TEST(AccessChangedNodes, OtherNodesGiveTheWholeTreeAgain) {
    const std::pair<const char*, std::function<void(AccessTree&)>> cases[] = {
        {"a node more", [](AccessTree& t) { t.nodes.push_back({.id = "Shop", .role = AccessRole::Button}); }},
        {"a node fewer", [](AccessTree& t) { t.nodes.pop_back(); }},
        {"another node in a place", [](AccessTree& t) { t.nodes[4].id = "Shop"; }},
        {"another role", [](AccessTree& t) { t.nodes[0].role = AccessRole::Button; }},
        {"another parent", [](AccessTree& t) { t.nodes[3].parent = 1; }},
        {"another language", [](AccessTree& t) { t.language = "de"; }},
    };
    // Each change is made to a fresh Board(), so it alone must make the result empty.
    for (const auto& [what, change] : cases) {
        AccessTree after = Board();
        change(after);
        // No list at all: indices into the old tree would not describe the new one.
        EXPECT_FALSE(engine::AccessChangedNodes(Board(), after)) << what;
    }
}

}  // namespace
