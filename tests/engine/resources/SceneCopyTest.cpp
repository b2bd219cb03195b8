// A scene loaded again from a kept document is a copy of the objects first built from it: the copy
// must be what building it again would give, with its references inside the new scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/engine/EngineFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Journal lines of one kind of call.
Lines Only(const Lines& lines, const std::string& prefix) {
    // The lines keep their journal order, so comparing two results compares the order of the calls
    // too.
    Lines out;
    for (auto& l : lines)
        if (l.starts_with(prefix)) out.push_back(l);
    return out;
}

TEST(SceneCopy, ALaterLoadAwakesAndStartsInTheOrderOfTheFirst) {
    TestWorld w;
    w.Load("Lifecycle");
    const Lines loaded = w.Take();
    w.Frames(1);
    const Lines first = w.Take();
    // The second round shows that a copy leaves the kept objects fit to be copied again. Second is
    // loaded in between so that Lifecycle is really left and entered anew.
    for (int round = 0; round < 2; ++round) {
        w.Load("Second");
        w.Take();
        w.Load("Lifecycle");
        const Lines again = w.Take();
        // This journal can also hold calls made while Second was left, so only the lines of one
        // kind are compared; the frame after it is compared whole.
        EXPECT_EQ(Only(again, "Awake"), Only(loaded, "Awake"));
        EXPECT_EQ(Only(again, "OnEnable"), Only(loaded, "OnEnable"));
        w.Frames(1);
        EXPECT_EQ(w.Take(), first);
        EXPECT_EQ(w.Get<Recorder>("Keeper").count, 5);
    }
}

TEST(SceneCopy, ReferencesOfTheCopyLeadIntoTheLiveScene) {
    TestWorld w;
    w.Load("Controls");
    GameObject* firstTarget = &w.Object("Canvas/Target");
    w.Load("Second");
    w.Load("Controls");
    // The old address is only compared, never followed, as its scene has been left by now.
    ASSERT_NE(&w.Object("Canvas/Target"), firstTarget);
    w.Frames(1);
    // Empties the journal, so the Ping found below can only come from the click.
    w.Take();
    // The button's calls reach the objects of this load.
    ASSERT_TRUE(w.Get<engine::Button>("Canvas/Ok").Click());
    EXPECT_EQ(w.Peek("Ping"), (Lines{"Ping Target"}));
    // These objects are looked up by path in the running scene. Had the copied bindings still
    // pointed at the objects they were copied from, the click would have changed nothing here.
    EXPECT_EQ(w.Get<Recorder>("Canvas/Target").count, 7);
    EXPECT_FALSE(w.Object("Canvas/Panel").ActiveSelf());
    EXPECT_TRUE(w.Object("Canvas/Hidden").ActiveSelf());
    // So do the toggle's checkmark and its calls.
    const bool checked = w.Object("Canvas/Sound/Check").ActiveSelf();
    // The checkmark's state is read before the press and compared after it, so the test doesn't
    // depend on how the scene file sets the toggle.
    ASSERT_TRUE(w.Get<engine::Toggle>("Canvas/Sound").Press());
    EXPECT_NE(w.Object("Canvas/Sound/Check").ActiveSelf(), checked);
    EXPECT_FALSE(w.Peek("SetFlag Target").empty());
}

TEST(SceneCopy, AFileChangedOnDiskIsBuiltAgain) {
    const fs::path folder = fs::temp_directory_path() / ("karvo-scene-copy-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "Counted.json";
    auto write = [&](int count) {
        std::ofstream(file, std::ios::trunc)
            << R"({"objects": [{"name": "R", "components": [{"type": "Recorder", "count": )" << count << "}]}]}";
    };
    TestWorld w;
    write(5);
    w.Load(file.string());
    EXPECT_EQ(w.Get<Recorder>("R").count, 5);
    w.Load(file.string());
    EXPECT_EQ(w.Get<Recorder>("R").count, 5);
    // 61 is one digit longer than 5, so the file's size changes as well, and noticing the change
    // doesn't rest on the clock of the file system.
    write(61);
    w.Load(file.string());
    EXPECT_EQ(w.Get<Recorder>("R").count, 61);
    // Loads the unchanged file once more: this copy must come from the new build with 61, not from
    // the earlier one with 5.
    w.Load(file.string());
    EXPECT_EQ(w.Get<Recorder>("R").count, 61);
    fs::remove_all(folder);
}

TEST(SceneCopy, EnginesMadeInTurnOnOneLibraryBuildEachSceneOnce) {
    auto library = std::make_shared<engine::SceneLibrary>();
    TestWorld w;
    auto restart = [&](const engine::TypeRegistry& registry) {
        // The old engine goes before the next is made, so two never share the backend, the
        // preferences and the log. The library outlives both, as the test holds it too.
        w.engine.reset();
        engine::EngineConfig config;
        config.assetsDir = TestAssets();
        config.buildList = TestBuildList();
        config.canvas = TestCanvas;
        config.sceneLibrary = library;
        w.engine = std::make_unique<engine::Engine>(w.backend, w.prefs, registry, config, w.log);
    };
    restart(w.registry);
    w.Load("Lifecycle");
    const Lines loaded = w.Take();
    ASSERT_EQ(library->prototypes.size(), 1u);
    const engine::GameObject* built = library->prototypes.front().roots.front().get();

    restart(w.registry);
    w.Take();
    w.Load("Lifecycle");
    EXPECT_EQ(Only(w.Take(), "Awake"), Only(loaded, "Awake"));
    ASSERT_EQ(library->prototypes.size(), 1u);
    // The same address means the kept root was neither built again nor replaced.
    EXPECT_EQ(library->prototypes.front().roots.front().get(), built) << "the second engine copied the first's build";

    // Another registry's types can't copy those objects: the scene is built again with its own.
    engine::TypeRegistry other;
    RegisterTestTypes(other);
    restart(other);
    w.Take();
    w.Load("Lifecycle");
    EXPECT_EQ(Only(w.Take(), "Awake"), Only(loaded, "Awake"));
    // Still one entry: the build made with the other registry took the place of the old one
    // instead of joining it.
    EXPECT_EQ(library->prototypes.size(), 1u);
    EXPECT_EQ(library->registry, &other);
    // The registry was declared after the world and so is destroyed before it; the engine using it
    // has to go first.
    w.engine.reset();
}

}  // namespace
}  // namespace enginetest
