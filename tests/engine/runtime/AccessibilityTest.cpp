// What a screen reader is told of the shipped scenes: the controls in the keyboard's order with
// their names and states, an open panel alone, a drop-down's options, activation by id, the
// keyboard in an open list, a tree handed over only when it changed, and the changes the page is
// given instead of the whole tree adding up to each step's tree.
#include <algorithm>

#include "engine/core/AccessJson.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Toggle.h"
#include "tests/game/GameFixture.h"

namespace gametest {

namespace {

// Nodes() returns its own copy of the engine's current nodes, so a snapshot taken before an action
// stays as it was and can be compared with a later one.
class AccessTree : public GameFixture {
protected:
    std::vector<engine::AccessNode> Nodes() { return engine->AccessibilitySnapshot().nodes; }
    // The result points into the caller's vector, so it must not be used once that vector is
    // reassigned or gone. It is null when no node has the id.
    const engine::AccessNode* Node(const std::vector<engine::AccessNode>& nodes, const std::string& id) {
        auto it = std::find_if(nodes.begin(), nodes.end(), [&](const engine::AccessNode& n) { return n.id == id; });
        return it == nodes.end() ? nullptr : &*it;
    }
    // The ASSERT leaves only this helper, not the test that called it. The single frame lets the
    // engine handle the key before the caller checks anything.
    void Press(const std::string& key) {
        ASSERT_TRUE(Drive("key " + key)["ok"].get<bool>()) << key;
        Frames(1);
    }
};

}  // namespace

TEST_F(AccessTree, TheMenuReadsItsControlsInFocusOrderWithTheirNames) {
    StartScene("MainMenu");
    Frames(1);
    const auto nodes = Nodes();
    // Text nodes are left out because they are read but are not controls. The rest must equal the
    // focus order element by element, so a missing, extra or swapped control fails.
    std::vector<std::string> controls;
    for (const auto& n : nodes)
        if (n.role != engine::AccessRole::Text) controls.push_back(n.id);
    std::vector<std::string> focus;
    for (auto* c : engine->FocusOrder()) focus.push_back(c->gameObject().Path());
    EXPECT_EQ(controls, focus);

    const auto* play = Node(nodes, "Canvas/MenuScreenPanel/StartButtons/PlayButton");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->role, engine::AccessRole::Button);
    EXPECT_EQ(play->name, "Play");
    const engine::Rect r = engine->ScreenRect(*engine->FindPath(play->id));
    EXPECT_EQ(play->rect, r) << "laid over the control";
    // Icons say what they do, not what they show.
    EXPECT_EQ(Node(nodes, "Canvas/LevelSelector/LeftArrow")->name, "Easier difficulty");
    EXPECT_EQ(Node(nodes, "Canvas/LevelSelector/LevelText")->name, "Normal");
    for (const auto& n : nodes) {
        EXPECT_FALSE(n.name.empty()) << n.id;
        // Names must come out without rich text tags, so one opening bracket anywhere in a name is
        // enough to fail.
        EXPECT_EQ(n.name.find('<'), std::string::npos) << n.id << ": markup is for the eye: " << n.name;
        EXPECT_EQ(n.id.find("SettingsPanel"), std::string::npos) << "a closed panel is not read: " << n.id;
    }
}

TEST_F(AccessTree, AnOpenPanelIsReadAloneWithItsStatesAndADropDownsOptions) {
    StartScene("MainMenu");
    Frames(1);
    ASSERT_TRUE(engine->ActivateAccessible("Canvas/MenuScreenPanel/Actions/SettingsButton"));
    Frames(1);
    auto nodes = Nodes();
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the id begins with the panel's path. An empty snapshot would pass this loop; the ASSERT on
    // the music toggle below rules that out.
    for (const auto& n : nodes) EXPECT_EQ(n.id.rfind("Canvas/SettingsPanel/", 0), 0u) << n.id;
    const std::string music = "Canvas/SettingsPanel/Options/MusicToggle";
    ASSERT_NE(Node(nodes, music), nullptr);
    EXPECT_EQ(Node(nodes, music)->role, engine::AccessRole::CheckBox);
    EXPECT_EQ(Node(nodes, music)->name, "Music");
    // Copied out before the toggle is activated. The check after it takes a fresh snapshot with no
    // frame in between, so the new state must be visible at once.
    const bool on = Node(nodes, music)->checked;
    ASSERT_TRUE(engine->ActivateAccessible(music));
    EXPECT_EQ(Node(Nodes(), music)->checked, !on) << "activated as a tap would";

    const std::string language = "Canvas/SettingsPanel/Options/LanguageRow/Dropdown";
    const auto* box = Node(nodes, language);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role, engine::AccessRole::ComboBox);
    EXPECT_EQ(box->name, "Language");
    EXPECT_EQ(box->value, "English");
    EXPECT_FALSE(box->expanded);
    ASSERT_TRUE(engine->ActivateAccessible(language));
    // This replaces the vector that box points into, so box must not be read from here on; the
    // drop-down is looked up again by its id.
    nodes = Nodes();
    EXPECT_TRUE(Node(nodes, language)->expanded);
    const auto* list = Node(nodes, language + "#list");
    ASSERT_NE(list, nullptr);
    // A node's parent is an index into the same vector, so the list's distance from the start of
    // the data is the number its options carry.
    const int listIndex = static_cast<int>(list - nodes.data());
    // A reference to the live component, so Value() and expanded follow later activations while
    // nodes keeps the old state.
    const auto& dropdown = *engine->FindPath(language)->GetComponent<engine::Dropdown>();
    int options = 0, selected = -1;
    for (const auto& n : nodes)
        if (n.parent == listIndex) {
            EXPECT_EQ(n.role, engine::AccessRole::Option);
            // Taken before the count goes up, so it is the option's zero-based place: if the third
            // option is selected, options is 2 here. That is the same numbering as Value().
            if (n.selected) selected = options;
            ++options;
        }
    EXPECT_EQ(options, static_cast<int>(dropdown.options.size()));
    EXPECT_EQ(selected, dropdown.Value());

    // Choosing the value already set would prove nothing, so 0 becomes 1 and anything else becomes
    // 0.
    const int other = dropdown.Value() == 0 ? 1 : 0;
    ASSERT_TRUE(engine->ActivateAccessible(language + "#" + std::to_string(other)));
    EXPECT_EQ(dropdown.Value(), other);
    EXPECT_FALSE(dropdown.expanded);

    EXPECT_FALSE(engine->ActivateAccessible("Canvas/MenuScreenPanel/StartButtons/PlayButton")) << "covered by the panel";
    EXPECT_FALSE(engine->ActivateAccessible("No/Such/Object"));
    EXPECT_FALSE(engine->FocusAccessible("No/Such/Object"));
}

TEST_F(AccessTree, ArrowsAndEnterPickAnOptionOfAnOpenListWithoutMovingTheBoard) {
    prefs.SetInt("DifficultLevel", 2048);
    StartScene("MainScene");
    Frames(1);
    // A lone tile in the first cell, with the rest empty, leaves room for an arrow that reached
    // the board to slide it away.
    ASSERT_TRUE(Drive("setboard 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0")["ok"].get<bool>());
    Frames(1);
    ASSERT_TRUE(engine->ActivateAccessible("Canvas/ButtonRow/SettingsButton"));
    Frames(1);
    const std::string language = "SettingsPanel/Card/Rows/LanguageRow/Dropdown";
    ASSERT_TRUE(engine->FocusAccessible(language));
    auto& dropdown = *engine->FindPath(language)->GetComponent<engine::Dropdown>();
    const int before = dropdown.Value();
    Press("enter");
    ASSERT_TRUE(dropdown.expanded);
    Press("down");
    Press("down");
    Press("up");
    Press("right");
    const auto board = Drive("board")["board"];
    EXPECT_EQ(board[0][0].get<int>(), 2) << "the list took the arrows";
    const auto nodes = Nodes();
    // Down, down and up from the current value end one further on: from 0 the mark goes 1, 2, 1.
    // Right must not move it.
    const auto* marked = Node(nodes, language + "#" + std::to_string(before + 1));
    ASSERT_NE(marked, nullptr);
    EXPECT_TRUE(marked->focused);
    // Moving the mark must not choose yet; an early choice would already have asked for the
    // reload.
    EXPECT_FALSE(engine->SceneLoadPending());
    Press("enter");
    // The chosen language reloads the scene, in that language.
    Frames(2);
    // Read from the engine, because dropdown refers to a component of the scene that was replaced.
    EXPECT_NE(engine->AccessibilitySnapshot().language, "en");
}

TEST_F(AccessTree, TheTreeIsHandedOverOnlyWhenItChanged) {
    backend.screenReader = true;
    StartScene("MainMenu");
    Frames(3);
    // Starting up may take more than one handover, so later counts are measured from this one.
    const int first = backend.accessUpdates;
    EXPECT_GE(first, 1);
    EXPECT_EQ(backend.lastAccess, engine->AccessibilitySnapshot());
    Frames(30);
    EXPECT_EQ(backend.accessUpdates, first) << "still frames tell nothing";
    Press("tab");
    // Press runs exactly one frame, and moving the focus must cost exactly one handover.
    EXPECT_EQ(backend.accessUpdates, first + 1);
    ASSERT_FALSE(backend.lastAccess.nodes.empty());
    EXPECT_TRUE(std::any_of(backend.lastAccess.nodes.begin(), backend.lastAccess.nodes.end(),
                            [](const engine::AccessNode& n) { return n.focused; }));
}


// The page is given only the nodes that changed while the same nodes stay: applied to what it
// holds, they give the tree of every step of a move that slides, merges and pops the score, and of
// a panel opening over the board.
TEST_F(AccessTree, TheChangesOfEachStepAddUpToItsTree) {
    backend.screenReader = true;
    backend.pixelsPerPoint = 3;
    prefs.SetInt("DifficultLevel", 2048);
    StartScene("MainScene");
    Frames(3);
    // Equal neighbours in many places make the first move merge several tiles as well as slide
    // them.
    ASSERT_TRUE(Drive("setboard 2 2 4 4 8 8 16 16 2 0 4 4 2 2 0 0 8 8 16 0 2 4 8 16 32")["ok"].get<bool>());
    Frames(3);
    engine::AccessTree held = backend.lastAccess;
    nlohmann::json page = engine::AccessNodesJson(held, 3);
    int updates = backend.accessUpdates, patched = 0, whole = 0;
    // Runs one frame and, if a tree was handed over, brings page up to date the way the receiver
    // would: by replacing the changed indexes, or by taking the whole tree when no list of changes
    // can be given.
    auto follow = [&] {
        Frames(1);
        if (backend.accessUpdates == updates) return;
        updates = backend.accessUpdates;
        const engine::AccessTree& now = backend.lastAccess;
        if (const auto changed = engine::AccessChangedNodes(held, now)) {
            for (const size_t i : *changed) page[i] = engine::AccessNodeJson(now.nodes[i], 3);
            // Adds 1 for a step with at least one changed node, however many changed; an empty
            // list adds 0.
            patched += !changed->empty();
        } else {
            page = engine::AccessNodesJson(now, 3);
            ++whole;
        }
        // Compared at each handover, so a wrong patch cannot be hidden by a whole tree that
        // arrives later.
        EXPECT_EQ(page, engine::AccessNodesJson(now, 3)) << "after " << patched << " changes and " << whole << " wholes";
        // The next changes are worked out against what the page now holds, so this must come after
        // the comparison above.
        held = now;
    };
    for (const char* key : {"left", "up", "right", "down"}) {
        // Press is not used here because its own frame would run outside follow, and that step
        // would not be checked by itself.
        ASSERT_TRUE(Drive(std::string("key ") + key)["ok"].get<bool>());
        for (int i = 0; i < 40; ++i) follow();
    }
    EXPECT_GT(patched, 4) << "the steps of a slide change a few nodes";
    ASSERT_TRUE(engine->ActivateAccessible("Canvas/ButtonRow/SettingsButton"));
    for (int i = 0; i < 20; ++i) follow();
    EXPECT_GE(whole, 1) << "a panel brings other nodes";
}

}  // namespace gametest

namespace gametest {

// Nobody listening, announcements wait to be taken: the newest MaxAnnouncements in order, texts
// and texts made when taken alike, each once, an empty one not at all.
TEST_F(AccessTree, AnnouncementsWaitInOrderAndTheNewestAreKept) {
    StartScene("MainMenu");
    Frames(1);
    // Drops anything the scene's start announced, so the limit is counted from an empty queue.
    engine->TakeAnnouncements();
    const size_t most = engine::Engine::MaxAnnouncements;
    std::vector<std::string> expected;
    for (size_t i = 0; i < most + 10; ++i) {
        if (i % 2) {
            engine->Announce("text " + std::to_string(i));
        } else {
            // Copied and captured by value because the text is made only when taken, after the
            // loop and its i are gone.
            const int n = static_cast<int>(i);
            engine->Announce([n] { return "made " + std::to_string(n); });
        }
        expected.push_back((i % 2 ? "text " : "made ") + std::to_string(i));
    }
    // The ten oldest, 0 to 9, are pushed out, so the first one kept is "made 10".
    expected.erase(expected.begin(), expected.begin() + 10);
    EXPECT_EQ(engine->TakeAnnouncements(), expected);
    EXPECT_TRUE(engine->TakeAnnouncements().empty());
    // This one is found to be empty only when it is made, so it must vanish at the taking without
    // disturbing the order of the other two.
    engine->Announce([] { return std::string(); });
    engine->Announce("after");
    engine->Announce([] { return std::string("made after"); });
    EXPECT_EQ(engine->TakeAnnouncements(), (std::vector<std::string>{"after", "made after"}));
}

}  // namespace gametest
