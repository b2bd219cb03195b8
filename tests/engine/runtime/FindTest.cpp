#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"
#include "engine/ui/Label.h"

namespace enginetest {
namespace {

TEST(Find, SeesOnlyObjectsActiveInTheHierarchy) {
    TestWorld w;
    w.Load("Lifecycle");
    // The only label sits on a hidden object's child.
    EXPECT_EQ(w.engine->FindObjectOfType<engine::Label>(), nullptr);
    EXPECT_TRUE(w.engine->FindObjectsOfType<engine::Label>().empty());
    EXPECT_EQ(w.engine->FindComponentByTypeName("Label"), nullptr);

    w.Object("Hidden").SetActive(true);
    auto* label = w.Object("Hidden/Inner").GetComponent<engine::Label>();
    EXPECT_EQ(w.engine->FindObjectOfType<engine::Label>(), label);
    EXPECT_EQ(w.engine->FindComponentByTypeName("Label"), label);
    w.Object("Hidden/Inner").SetActive(false);
    EXPECT_EQ(w.engine->FindObjectOfType<engine::Label>(), nullptr);
    EXPECT_EQ(w.engine->FindComponentByTypeName("Label"), nullptr);
}

TEST(Find, ListsInSceneOrderIncludingDisabledAndPersistentComponents) {
    TestWorld w;
    w.Load("Lifecycle");
    w.engine->DontDestroyOnLoad(w.Object("A"));
    std::vector<std::string> names;
    for (auto* r : w.engine->FindObjectsOfType<Recorder>()) names.push_back(r->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "B1", "Off", "Keeper", "A"}));
    EXPECT_EQ(w.engine->FindObjectOfType<Recorder>(), &w.Get<Recorder>("B"));
    EXPECT_EQ(w.engine->FindComponentByTypeName("Recorder"), &w.Get<Recorder>("B"));
    EXPECT_EQ(w.engine->FindComponentByTypeName("Nothing"), nullptr);

    // A derived type answers for its base type's name, not the other way round.
    w.Load("Layout");
    EXPECT_EQ(w.engine->FindComponentByTypeName("RichLabel"), nullptr);
    EXPECT_NE(w.engine->FindComponentByTypeName("Label"), nullptr);
}

TEST(Find, PathsFromTheRootsAndNamesOfObjects) {
    TestWorld w;
    w.Load("Controls");
    GameObject& caption = w.Object("Canvas/Ok/Caption");
    EXPECT_EQ(caption.Path(), "Canvas/Ok/Caption");
    EXPECT_EQ(w.Object("Canvas").FindPath("Ok/Caption"), &caption);
    for (const char* bad : {"", "Canvas//Ok", "/Canvas", "Canvas/Nope", "Nope", "Canvas/Ok/Caption/More"})
        EXPECT_EQ(w.engine->FindPath(bad), nullptr) << "'" << bad << "'";
}


// Answers are remembered between changes of the live tree; every change must make them new.
TEST(Find, AnswersFollowEveryChangeOfTheLiveTree) {
    TestWorld w;
    w.Load("Lifecycle");
    Recorder* first = w.engine->FindObjectOfType<Recorder>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(w.engine->FindObjectOfType<Recorder>(), first);
    const std::string firstName = first->Name();

    // Destroyed: never handed out again (the sanitizers would see a freed one).
    w.engine->Destroy(first->gameObject());
    w.engine->RunFrame();
    Recorder* next = w.engine->FindObjectOfType<Recorder>();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->Name(), firstName);
    EXPECT_EQ(w.engine->FindComponentByTypeName("Recorder"), next);

    // A copy placed first in the scene's order is not the answer: roots keep their order, the
    // copy goes last; switched off, the current answer gives way to the next one.
    GameObject& copy = w.engine->Instantiate(next->gameObject());
    EXPECT_EQ(w.engine->FindObjectOfType<Recorder>(), next);
    next->gameObject().SetActive(false);
    Recorder* after = w.engine->FindObjectOfType<Recorder>();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, next);
    next->gameObject().SetActive(true);
    EXPECT_EQ(w.engine->FindObjectOfType<Recorder>(), next);

    // A component added live is found at once; none was before (the only label is hidden).
    w.engine->Destroy(copy);
    w.engine->RunFrame();
    EXPECT_EQ(w.engine->FindObjectOfType<engine::Label>(), nullptr);
    auto& added = next->gameObject().AddComponent<engine::Label>();
    EXPECT_EQ(w.engine->FindObjectOfType<engine::Label>(), &added);

    // A new scene: nothing of the old one is handed out.
    w.Load("Layout");
    EXPECT_EQ(w.engine->FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(w.engine->FindComponentByTypeName("Recorder"), nullptr);
}

}  // namespace
}  // namespace enginetest
