/*
 * Connects the board to the engine in three ways: component types for scene data, a check of that
 * data, and driver commands that read or change a running board. The check works on loaded objects
 * before any game runs on them and reports every fault it finds instead of stopping at the first.
 * The commands find the GameManager through LiveBoard at each call, so they hold no pointer to it
 * between scenes.
 */
#include "game/board/BoardTypes.h"

#include <functional>
#include <map>

#include "engine/driver/Driver.h"
#include "game/board/BoardReader.h"
#include "game/board/GameManager.h"
#include "game/board/Tile.h"
#include "game/board/TileStyleHolder.h"
#include "game/input/InputManager.h"
#include "game/input/TouchInputManager.h"
#include "game/score/ScoreTracker.h"

namespace game {

void RegisterBoardTypes(engine::TypeRegistry& registry) {
    registry.Register<GameManager>("GameManager");
    registry.Register<BoardReader>("BoardReader");
    registry.Register<Tile>("Tile");
    registry.Register<TileStyleHolder>("TileStyleHolder");
    registry.Register<InputManager>("InputManager");
    registry.Register<TouchInputManager>("TouchInputManager");
}

// Walks the whole object tree once, collecting tiles by cell and the style holders, then judges
// the totals. Faults of a single object are reported with its path, faults of the whole board with
// an empty one.
void CheckBoardScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors) {
    std::map<std::pair<int, int>, std::string> cells;
    std::vector<const TileStyleHolder*> holders;
    int tiles = 0;
    std::function<void(const engine::GameObject&)> walk = [&](const engine::GameObject& o) {
        for (auto& c : o.Components()) {
            if (auto* t = dynamic_cast<const Tile*>(c.get())) {
                ++tiles;
                const std::string path = o.Path();
                // A tile outside the range is reported but never enters the cell map, so its
                // absence also shows in the coverage count below.
                if (t->indRow < 0 || t->indRow > 4 || t->indCol < 0 || t->indCol > 4)
                    errors.push_back({"", path, "Tile", "(row " + std::to_string(t->indRow) + ", column " +
                                                            std::to_string(t->indCol) + ") is outside 0 to 4"});
                else if (auto [it, fresh] = cells.emplace(std::pair{t->indRow, t->indCol}, path); !fresh)
                    errors.push_back({"", path, "Tile", "(row " + std::to_string(t->indRow) + ", column " +
                                                            std::to_string(t->indCol) + ") is also held by '" + it->second + "'"});
            }
            // Tested apart from the tile case, for every component of the object.
            if (auto* h = dynamic_cast<const TileStyleHolder*>(c.get())) {
                holders.push_back(h);
                // Twelve styles are the powers of two from 2 to 4096, one each.
                if (h->TileStyles.size() != 12)
                    errors.push_back({"", o.Path(), "TileStyleHolder.TileStyles",
                                      "holds " + std::to_string(h->TileStyles.size()) + " styles, the board needs 12 (2 to 4096)"});
            }
        }
        for (auto& child : o.Children()) walk(*child);
    };
    for (auto& root : roots) walk(*root);
    // A scene with neither tiles nor a holder, such as a menu, has no board and passes. With
    // either one present, both rules below apply.
    if (tiles == 0 && holders.empty()) return;
    // Counts distinct cells, not tiles. With 25 tiles of which two share a cell, the map holds 24,
    // so both the duplicate and the gap are reported.
    if (cells.size() != 25)
        errors.push_back({"", "", "Tile", "the board covers " + std::to_string(cells.size()) +
                                              " of its 25 cells; each (row, column) from (0, 0) to (4, 4) needs one tile"});
    if (holders.size() != 1)
        errors.push_back({"", "", "TileStyleHolder", "a board scene needs exactly one TileStyleHolder, found " +
                                                         std::to_string(holders.size())});
}

namespace {
// Callers test the returned pointer: null means that no GameManager exists, and the reason is then
// in the fail argument.
GameManager* LiveBoard(engine::Driver& d, engine::Answer& fail) {
    auto* gm = d.GetEngine().FindObjectOfType<GameManager>();
    if (!gm || gm->rows.size() != 5) fail = engine::Answer::Fail("no board here: the game scene isn't running");
    return gm;
}
}  // namespace

void AddBoardDriverCommands(engine::Driver& driver) {
    driver.AddCommand("board", "board", [](engine::Driver& d, const engine::Driver::Args& a) {
        if (!a.empty()) return engine::Answer::Fail("usage: board");
        engine::Answer fail;
        GameManager* gm = LiveBoard(d, fail);
        if (!gm) return fail;
        nlohmann::json rows = nlohmann::json::array();
        for (auto& row : gm->AllTiles) {
            nlohmann::json line = nlohmann::json::array();
            // A cell without a tile is written as 0, the same as an empty one, so the answer keeps
            // its five by five shape.
            for (Tile* t : row) line.push_back(t ? t->Number() : 0);
            rows.push_back(line);
        }
        return engine::Answer::Ok({{"board", rows}});
    });
    driver.AddCommand("setboard", "setboard N1 ... N25", [](engine::Driver& d, const engine::Driver::Args& a) {
        if (a.size() != 25) return engine::Answer::Fail("usage: setboard N1 ... N25 (25 numbers, row by row)");
        // Every word is parsed before the board is touched, so one bad word leaves the board as it
        // was.
        std::vector<int> numbers;
        for (auto& word : a) {
            long long n = 0;
            if (!engine::Driver::ParseInt(word, 0, 1 << 30, n)) return engine::Answer::Fail("'" + word + "' is not a tile number");
            numbers.push_back(static_cast<int>(n));
        }
        engine::Answer fail;
        GameManager* gm = LiveBoard(d, fail);
        if (!gm) return fail;
        // The board is built when the scene starts, in the frame after its load: numbers written
        // before then would be cleared by it.
        if (gm->rows.size() != 5)
            return engine::Answer::Fail("the game scene hasn't started yet: run a frame (frames 1) before setboard");
        // The numbers are read row by row: index 7 goes to row 1, column 2.
        for (size_t i = 0; i < 25; ++i)
            if (Tile* t = gm->AllTiles[i / 5][i % 5]) t->Number(numbers[i]);
        // Generate and CanMove work from the list of empty tiles, which writing the numbers
        // doesn't change.
        gm->UpdateEmptyTiles();
        // The recorded moves no longer lead to this board, so a replay of them would end in a
        // different one.
        gm->ForgetReplay("its board was set by the driver");
        return engine::Answer::Ok();
    });
    driver.AddCommand("replay", "replay", [](engine::Driver& d, const engine::Driver::Args& a) {
        if (!a.empty()) return engine::Answer::Fail("usage: replay");
        engine::Answer fail;
        GameManager* gm = LiveBoard(d, fail);
        if (!gm) return fail;
        const auto now = gm->ReplayNow();
        // A game without a recording answers with a JSON null, not with a failure.
        return engine::Answer::Ok({{"replay", now ? replay::ReplayToJson(*now) : nlohmann::json()}});
    });
    driver.AddCommand("state", "state", [](engine::Driver& d, const engine::Driver::Args& a) {
        if (!a.empty()) return engine::Answer::Fail("usage: state");
        engine::Answer fail;
        GameManager* gm = LiveBoard(d, fail);
        if (!gm) return fail;
        // Without a ScoreTracker the score is 0 and the coins come from the stored preferences.
        const ScoreTracker* score = ScoreTracker::Instance;
        return engine::Answer::Ok({{"state", Name(gm->State)},
                                   {"isGameOver", gm->isGameOver},
                                   {"score", score ? score->Score() : 0},
                                   {"coins", score ? score->GetTotalCash() : d.GetEngine().Prefs().GetInt("Cash", 0)},
                                   {"emptyTiles", gm->EmptyTiles.size()}});
    });
}

}  // namespace game
