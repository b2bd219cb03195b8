/*
 * Builds small scenes as JSON, turns them into objects with SceneBuilder and passes those to
 * game::CheckBoardScene, whose list of errors is the result under test. A sound board is made
 * first and then spoiled in one place, so an error can be traced to that change. The last test
 * runs the same check over the real game scene file.
 */
#include <gtest/gtest.h>

#include "engine/resources/SceneBuilder.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"
#include "game/board/BoardTypes.h"

namespace {

// The build itself is expected to succeed, so what comes back stems from the board check. EXPECT
// is used because ASSERT can't stand in a function that returns a value.
std::vector<engine::LoadError> CheckBoard(const nlohmann::json& scene) {
    engine::TypeRegistry registry;
    game::RegisterAllTypes(registry);
    engine::SceneBuilder builder(registry, "test.json");
    std::vector<std::unique_ptr<engine::GameObject>> roots;
    EXPECT_TRUE(builder.Build(scene, roots));
    std::vector<engine::LoadError> errors;
    game::CheckBoardScene(roots, errors);
    return errors;
}

// The edit gets tile 7 by reference, after its right place (row 1, column 2) is worked out, and so
// can spoil that one tile.
nlohmann::json BoardScene(int styles, const std::function<void(int&, int&)>& edit = {}) {
    nlohmann::json tiles = nlohmann::json::array();
    for (int i = 0; i < 25; ++i) {
        int r = i / 5, c = i % 5;
        if (edit && i == 7) edit(r, c);
        tiles.push_back({{"name", "T" + std::to_string(i)}, {"components", {{{"type", "Tile"}, {"indRow", r}, {"indCol", c}}}}});
    }
    // The numbers double from 2: twelve styles end at 2 << 11 = 4096, eleven stop at 2048.
    nlohmann::json styleList = nlohmann::json::array();
    for (int i = 0; i < styles; ++i)
        styleList.push_back({{"Number", 2 << i}, {"TileColor", "#ffffff"}, {"TextColor", "#000000"}});
    return {{"objects",
             {{{"name", "Board"}, {"children", tiles}},
              {{"name", "Styles"}, {"components", {{{"type", "TileStyleHolder"}, {"TileStyles", styleList}}}}}}}};
}

TEST(BoardSceneCheck, AcceptsAWholeBoardAndRejectsBrokenOnes) {
    EXPECT_TRUE(CheckBoard(BoardScene(12)).empty());
    struct Case {
        const char* what;
        nlohmann::json scene;
        const char* expected;
    };
    const Case cases[] = {
        {"repeated cell", BoardScene(12, [](int& r, int& c) { r = 0, c = 0; }), "is also held by 'Board/T0'"},
        {"outside", BoardScene(12, [](int& r, int&) { r = 5; }), "outside 0 to 4"},
        {"negative", BoardScene(12, [](int&, int& c) { c = -1; }), "outside 0 to 4"},
        {"eleven styles", BoardScene(11), "holds 11 styles"},
    };
    // One change may cause several errors: moving tile 7 to row 0, column 0 also leaves its own
    // cell without a tile. The messages are therefore joined and searched.
    for (const auto& c : cases) {
        auto errors = CheckBoard(c.scene);
        ASSERT_FALSE(errors.empty()) << c.what;
        std::string all;
        for (auto& e : errors) all += e.ToString() + "\n";
        EXPECT_NE(all.find(c.expected), std::string::npos) << c.what << ":\n" << all;
    }
}

TEST(BoardSceneCheck, TheShippedGameSceneHoldsAWholeBoard) {
    engine::TypeRegistry registry;
    game::RegisterAllTypes(registry);
    engine::SceneBuilder builder(registry, "MainScene.json");
    std::vector<std::unique_ptr<engine::GameObject>> roots;
    ASSERT_TRUE(builder.BuildFile(std::string(KARVO_ASSETS_DIR) + "/scenes/MainScene.json", roots));
    std::vector<engine::LoadError> errors;
    game::CheckBoardScene(roots, errors);
    // The streamed part is evaluated just on failure, so front() isn't called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front().ToString();
}

}  // namespace
