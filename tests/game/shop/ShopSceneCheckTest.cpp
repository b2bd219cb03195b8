// The asset check of the shop's scene data: the shipped scene passes, and each way of breaking an
// item or the shop's wiring is reported with the object it concerns.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/resources/SceneBuilder.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"

namespace {

// Parses the file afresh on each call, so a case can edit its copy without affecting the next.
nlohmann::json ShippedScene() {
    std::ifstream in(std::filesystem::path(KARVO_ASSETS_DIR) / "scenes" / "MainScene.json");
    return nlohmann::json::parse(in);
}

// The object at a path of names in a scene document.
nlohmann::json& At(nlohmann::json& doc, const std::string& path) {
    // Walks the document one name at a time. `list` is the array being searched and `from` the
    // start of the next name. For "A/B", A is sought among the objects, `from` becomes 2, then B
    // is sought in A's children and `from` becomes 4, past the end.
    nlohmann::json* list = &doc["objects"];
    nlohmann::json* found = nullptr;
    size_t from = 0;
    while (from <= path.size()) {
        // After the last slash find gives npos; min turns that into the path's length, so the last
        // name runs to the end.
        const size_t slash = std::min(path.find('/', from), path.size());
        found = nullptr;
        // The loop doesn't stop at a match, so of siblings with the same name the last one is
        // taken.
        for (auto& o : *list)
            if (o["name"] == path.substr(from, slash - from)) found = &o;
        if (!found) throw std::runtime_error("no object " + path);
        from = slash + 1;
        if (from <= path.size()) list = &found->at("children");
    }
    // A reference into `doc`, so callers edit the document in place. It is good only until the
    // array holding the object is changed.
    return *found;
}

// Gives the first component of that type. A missing one throws, so a case that no longer fits the
// shipped scene fails loudly instead of editing nothing.
nlohmann::json& Component(nlohmann::json& object, const std::string& type) {
    for (auto& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no component " + type);
}

// Every problem the game's checks find, one per line.
std::string Problems(const nlohmann::json& doc) {
    engine::TypeRegistry registry;
    game::RegisterAllTypes(registry);
    engine::SceneBuilder builder(registry, "MainScene.json");
    std::vector<std::unique_ptr<engine::GameObject>> roots;
    // A scene that doesn't build never reaches the checks. The builder's first error is returned
    // instead, so it can't be mistaken for the empty string that means no problems.
    if (!builder.Build(doc, roots)) return "does not build: " + builder.errors.front().ToString();
    std::vector<engine::LoadError> errors;
    // The checks append to one list, so a single edit may yield several lines, from more than one
    // check.
    for (auto& check : game::GameSceneChecks()) check(roots, errors);
    std::string all;
    for (auto& e : errors) all += e.ToString() + "\n";
    return all;
}

const std::string Items = "ShopCenterPanel/Card/Items/";

}  // namespace

TEST(ShopSceneCheck, TheShippedSceneHoldsAWholeShop) {
    EXPECT_EQ(Problems(ShippedScene()), "");
}

TEST(ShopSceneCheck, ReportsEachBrokenItemAndMissingPart) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> edit;
        std::vector<std::string> expected;
    };
    // Each edit breaks one thing. The expected strings are fragments that must all appear
    // somewhere in the report; further problems in it don't fail the case.
    const Case cases[] = {
        {"a price with a separator",
         [](nlohmann::json& d) { Component(At(d, Items + "TileNormal256/Cell/Price/Value"), "Label")["text"] = "1,200"; },
         {"TileNormal256/Cell/Price/Value", "Label.text", "the price '1,200' of TileNormal256 is not a plain decimal integer"}},
        {"a number that isn't the item's tile",
         [](nlohmann::json& d) { Component(At(d, Items + "TileHard1024/Cell/Number"), "Label")["text"] = "512"; },
         {"TileHard1024/Cell/Number", "the number '512' of TileHard1024 is not the 1024 it sells"}},
        {"a cell without its price group",
         [](nlohmann::json& d) { At(d, Items + "TileEasy32/Cell")["children"].erase(0); },
         {"TileEasy32", "needs a price group", "needs the tile number Label"}},
        {"a button bound to another item's handler",
         [](nlohmann::json& d) {
             // This handler exists, so the scene still builds; only the shop's check can notice
             // that it belongs to another item.
             Component(At(d, Items + "TileEasy64"), "Button")["onClick"][0]["call"] = "ShopManager.BuyEasyTile32";
         },
         {"TileEasy64", "Button.onClick", "calls ShopManager.BuyEasyTile64"}},
        {"an item field left out",
         [](nlohmann::json& d) { Component(At(d, "ShopController"), "PurchaseTiles").erase("TileHard512"); },
         {"ShopController", "PurchaseTiles.TileHard512", "the shop needs all twelve items"}},
        {"the dialog's price label left out",
         [](nlohmann::json& d) { Component(At(d, "ShopController"), "PurchaseTiles").erase("CoinsTextSample"); },
         {"PurchaseTiles.CoinsTextSample", "the buy dialog's price"}},
        {"no ShopManager",
         [](nlohmann::json& d) {
             auto& list = At(d, "ShopController")["components"];
             // Relies on ShopManager being the last component of ShopController. The expected
             // count, one PurchaseTiles and no ShopManager, would show it if another had been
             // removed.
             list.erase(list.size() - 1);
             // Buttons bound to a missing component don't build: unbind the items.
             for (auto& item : At(d, "ShopCenterPanel/Card/Items")["children"]) Component(item, "Button")["onClick"] = nlohmann::json::array();
         },
         {"exactly one PurchaseTiles and one ShopManager, found 1 and 0"}},
    };
    for (const Case& c : cases) {
        nlohmann::json doc = ShippedScene();
        c.edit(doc);
        const std::string problems = Problems(doc);
        for (const auto& part : c.expected) EXPECT_NE(problems.find(part), std::string::npos) << c.what << ": " << part << "\n" << problems;
    }
}
