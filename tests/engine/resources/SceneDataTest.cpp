/*
 * Builds scenes from good and broken JSON and checks both the objects that come out and the errors
 * reported. Broken files go through a SceneBuilder directly and then through a running engine,
 * which must log the same error text and keep its scene. Inline documents cover several faults at
 * once and the reading of fields and references. The last tests run CheckAssets over whole
 * folders, reusing the table of broken scenes as a build list and ending with the assets the game
 * ships.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/EngineFixture.h"
#include "engine/resources/AssetCheck.h"
#include "engine/resources/SceneBuilder.h"
#include "engine/ui/Image.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

fs::path Broken() {
    return TestAssets() / "broken";
}

struct BadScene {
    // The file's name without folder or extension. It also names the test case, so it must be
    // unique and hold only letters, digits or underscores.
    const char* file;
    // Pieces the message must hold: the object path and the field it is about, then the fault.
    std::vector<std::string> mentions;
};

// Each file holds exactly one fault, since the test expects a single error from it. The pieces are
// searched for one by one, so their order in the message doesn't matter. A row added here is also
// covered by the CheckAssets test below.
const BadScene BadScenes[] = {
    {"InvalidJson", {"not valid JSON", "line 3"}},
    {"UnknownType", {"object 'A/Panel'", "components[1]", "'Sparkles'"}},
    {"UnknownField", {"object 'A'", "Recorder", "'colour'"}},
    {"WrongFieldType", {"object 'A/Score'", "'count'", "integer", "\"five\""}},
    {"DanglingReference", {"object 'A'", "'other'", "'A/Nowhere'"}},
    {"MissingComponent", {"object 'A'", "'text'", "'B'", "no component"}},
    {"MissingHandler", {"object 'Go'", "'onClick'", "binding [0]", "'Jump'"}},
    {"WrongArgKind", {"object 'Go'", "'onClick'", "Recorder.SetCount", "integer", "\"seven\""}},
    {"MissingArg", {"object 'Go'", "'onClick'", "binding [1]", "Recorder.SetRatio", "needs an argument"}},
    {"DuplicateNames", {"object 'A/Cell'", "name", "share"}},
    {"BadRectKey", {"object 'A/Box'", "rect.position"}},
    {"BadLandscapeRect", {"object 'A/Box'", "landscapeRect.size", "\"wide\""}},
};

// GoogleTest finds this by its name and argument type and prints the file's name for the parameter
// instead of its raw bytes.
void PrintTo(const BadScene& bad, std::ostream* os) {
    *os << bad.file;
}

class BadSceneFile : public ::testing::TestWithParam<BadScene> {};

TEST_P(BadSceneFile, IsRefusedWithAnErrorNamingFileObjectAndField) {
    const BadScene& bad = GetParam();
    TestWorld w;
    const fs::path file = Broken() / "scenes" / (std::string(bad.file) + ".json");
    ASSERT_TRUE(fs::exists(file));

    engine::SceneBuilder builder(w.registry, file.string());
    std::vector<std::unique_ptr<GameObject>> roots;
    EXPECT_FALSE(builder.BuildFile(file, roots));
    // A failed build hands over no objects, not even the ones that had no fault.
    EXPECT_TRUE(roots.empty());
    ASSERT_EQ(builder.errors.size(), 1u);
    const std::string text = builder.errors[0].ToString();
    EXPECT_NE(text.find(file.string()), std::string::npos) << text;
    for (auto& piece : bad.mentions) EXPECT_NE(text.find(piece), std::string::npos) << "'" << piece << "' in: " << text;

    // Loading it instead of a running scene leaves that scene running.
    w.Load("Lifecycle");
    w.Frames(1);
    w.Take();
    // The scene is given by path, as the broken files aren't in the build list. The log must hold
    // the very text the builder gave above.
    EXPECT_FALSE(w.engine->LoadSceneNow(file.string()));
    EXPECT_TRUE(w.LoggedError(text));
    EXPECT_EQ(w.engine->ActiveSceneName(), "Lifecycle");
    EXPECT_EQ(w.engine->ActiveSceneIndex(), 0);
    EXPECT_TRUE(w.Take().empty()) << "nothing destroyed, nothing created";
    w.Frames(1);
    // The journal was empty before this frame, so one line means A was updated exactly once and is
    // still running.
    EXPECT_EQ(w.Peek("Update A").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, BadSceneFile, ::testing::ValuesIn(BadScenes),
                         [](const auto& tested) { return std::string(tested.param.file); });

TEST(SceneData, AMissingSceneOfTheBuildListFailsItsLoadAndTheSceneStays) {
    TestWorld w;
    w.Load("Second");
    w.engine->LoadScene("Missing");
    // LoadScene only asks for the load; it is carried out, and fails, during the next frame.
    EXPECT_TRUE(w.engine->SceneLoadPending());
    w.Frames(1);
    EXPECT_EQ(w.engine->ActiveSceneName(), "Second");
    EXPECT_TRUE(w.LoggedError("Missing.json"));
    w.Frames(1);
    // The journal isn't emptied between the frames, so the two lines are one update from the frame
    // in which the load failed and one from the frame after.
    EXPECT_EQ(w.Peek("Update C").size(), 2u);
}

TEST(SceneData, EveryProblemOfAFileIsReported) {
    TestWorld w;
    engine::SceneBuilder builder(w.registry, "inline");
    std::vector<std::unique_ptr<GameObject>> roots;
    // The faults are spread over the levels of the document: the top, the objects, a rect and a
    // component. The builder must go on after each one, so a wrong "active" in the first object
    // can't hide its bad size, its count of 1.5 or the nameless last object.
    auto doc = nlohmann::json::parse(R"({"objects": [
        {"name": "A", "active": 1, "rect": {"size": [1]}, "components": [{"type": "Recorder", "count": 1.5}]},
        {"name": "A", "extra": true},
        {"name": "B/C"},
        {"components": []}
    ], "version": 2})");
    EXPECT_FALSE(builder.Build(doc, roots));
    std::vector<std::string> texts;
    for (auto& e : builder.errors) texts.push_back(e.ToString());
    auto has = [&](const std::string& piece) {
        return std::any_of(texts.begin(), texts.end(), [&](auto& t) { return t.find(piece) != std::string::npos; });
    };
    for (const char* piece : {"version", "'A': active", "rect.size", "'count'", "root objects share", "extra", "'B/C'", "\"name\""})
        EXPECT_TRUE(has(piece)) << piece << " among " << ::testing::PrintToString(texts);
}

TEST(SceneData, FieldsOfEveryKindAreReadAndReferencesAreResolved) {
    TestWorld w;
    w.Load("Controls");
    EXPECT_FALSE(w.Object("Canvas/Sound/Check").ActiveSelf()) << "the toggle is off, so is its checkmark";
    EXPECT_EQ(w.Object("Canvas/Size/Caption").GetComponent<engine::Label>()->text, "S");

    engine::SceneBuilder builder(w.registry, "inline");
    std::vector<std::unique_ptr<GameObject>> roots;
    // R refers to "R/T" before T appears in the document, so references can only be resolved once
    // the objects exist. The same path serves two kinds of field: 'other' takes the object and
    // 'text' the Label on it. An explicit null is accepted and leaves 'peer' empty.
    ASSERT_TRUE(builder.Build(nlohmann::json::parse(R"({"objects": [
        {"name": "R", "active": false,
         "rect": {"anchorMin": [0, 0.5], "anchorMax": [1, 0.5], "pivot": [0, 1], "pos": [3, 4], "size": [-10, 50]},
         "components": [{"type": "Recorder", "enabled": false, "label": "L", "count": -4, "ratio": 2, "flag": true,
                         "word": "w", "other": "R/T", "text": "R/T", "peer": null},
                        {"type": "Image", "color": "#10203040", "cornerRadius": 8}],
         "children": [{"name": "T", "components": [{"type": "Label", "text": "x"}]}]}
    ]})"),
                              roots))
        << (builder.errors.empty() ? "" : builder.errors[0].ToString());
    ASSERT_EQ(roots.size(), 1u);
    GameObject& r = *roots[0];
    EXPECT_FALSE(r.ActiveSelf());
    EXPECT_EQ(r.Rect.anchorMin, (engine::Vec2{0, 0.5f}));
    EXPECT_EQ(r.Rect.pivot, (engine::Vec2{0, 1}));
    EXPECT_EQ(r.Rect.anchoredPosition, (engine::Vec2{3, 4}));
    EXPECT_EQ(r.Rect.sizeDelta, (engine::Vec2{-10, 50}));
    auto* rec = r.GetComponent<Recorder>();
    ASSERT_NE(rec, nullptr);
    EXPECT_FALSE(rec->IsEnabled());
    EXPECT_EQ(rec->TypeName(), "Recorder");
    EXPECT_EQ(rec->label, "L");
    EXPECT_EQ(rec->count, -4);
    // The document has the integer 2; a float field accepts it, while the integer field above
    // refuses 1.5.
    EXPECT_FLOAT_EQ(rec->ratio, 2);
    EXPECT_TRUE(rec->flag);
    EXPECT_EQ(rec->word, "w");
    EXPECT_EQ(rec->other, r.FindChild("T"));
    EXPECT_EQ(rec->text, r.FindChild("T")->GetComponent<engine::Label>());
    EXPECT_EQ(rec->peer, nullptr);
    // The color's digits are read in pairs as red, green, blue and alpha, each divided by 255: the
    // last pair, 0x40, is 64 / 255, about a quarter opaque.
    EXPECT_EQ(r.GetComponent<engine::Image>()->color, (engine::Color{0x10 / 255.f, 0x20 / 255.f, 0x30 / 255.f, 0x40 / 255.f}));
}

TEST(CheckAssets, ReportsEveryBrokenSceneAndTemplate) {
    TestWorld w;
    std::vector<std::string> buildList;
    for (auto& bad : BadScenes) buildList.push_back(bad.file);
    // No such file exists, and that has to be reported under its name as well.
    buildList.push_back("Absent");
    const auto errors = engine::CheckAssets(Broken(), w.registry, buildList, {});
    for (auto& name : buildList) {
        const bool found = std::any_of(errors.begin(), errors.end(), [&](const engine::LoadError& e) {
            return fs::path(e.file).stem() == name;
        });
        EXPECT_TRUE(found) << name;
    }
    // TwoRoots isn't in the build list, so CheckAssets must find this file in the folder by
    // itself.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const engine::LoadError& e) {
        return e.ToString().find("TwoRoots.json") != std::string::npos &&
               e.ToString().find("exactly one object") != std::string::npos;
    }));

    // A game rule runs on the built tree and its findings join the list.
    engine::TreeCheck noObjectNamedA = [](const std::vector<std::unique_ptr<GameObject>>& roots,
                                          std::vector<engine::LoadError>& out) {
        // The rule leaves the file empty, as it sees only the tree. The check below expects
        // Lifecycle.json in the text, so CheckAssets has to fill it in.
        for (auto& r : roots)
            if (r->Name == "A") out.push_back({"", "A", "name", "no object may be called A"});
    };
    const auto ruled = engine::CheckAssets(TestAssets(), w.registry, {"Lifecycle", "Second"}, {noObjectNamedA});
    ASSERT_EQ(ruled.size(), 1u);
    EXPECT_NE(ruled[0].ToString().find("Lifecycle.json"), std::string::npos) << ruled[0].ToString();
}

TEST(CheckAssets, PassesOnTheTestAssetsAndOnTheShippedAssets) {
    TestWorld w;
    std::vector<std::string> buildList = TestBuildList();
    // Missing is in the list without a file for the failed load tested above; left in, it would be
    // reported here.
    buildList.erase(std::remove(buildList.begin(), buildList.end(), "Missing"), buildList.end());
    for (auto& e : engine::CheckAssets(TestAssets(), w.registry, buildList, {})) ADD_FAILURE() << e.ToString();

    engine::TypeRegistry registry;
    // The shipped scenes are checked with the game's own types and rules, in a registry apart from
    // the test types, so a scene that used a test type would fail.
    game::RegisterAllTypes(registry);
    for (auto& e : engine::CheckAssets(KARVO_ASSETS_DIR, registry, game::SceneList(), game::GameSceneChecks()))
        ADD_FAILURE() << e.ToString();
}

}  // namespace
}  // namespace enginetest
