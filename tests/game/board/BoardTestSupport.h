/*
 * Gives the board tests a started game scene and short ways to set, read and click it. Commands go
 * through Drive as text, while Get reads the tiles directly, so a test can compare what it asked
 * for with what the board holds.
 */
#pragma once
#include <array>
#include <sstream>

#include "game/board/GameManager.h"
#include "game/board/Tile.h"
#include "tests/game/GameFixture.h"

namespace gametest {

using Grid = std::array<std::array<int, 5>, 5>;

// The game scene at its start, with immediate moves unless a test asks for stepped ones.
class BoardFixture : public GameFixture {
protected:
    // Not owned; it must be fetched again after every StartScene.
    game::GameManager* gm = nullptr;

    void SetUp() override {
        prefs.SetInt("DifficultLevel", 2048);
        StartScene("MainScene");
        gm = game::GameManager::Instance;
        ASSERT_NE(gm, nullptr);
        gm->delay = 0;
        // Sounds and log lines from the start are dropped, so a test finds just its own.
        engine->TakeSoundEvents();
        log.TakeLines();
    }

    // Writes the 25 numbers row by row, 0 for an empty cell.
    void Set(const Grid& g) {
        std::ostringstream line;
        line << "setboard";
        for (auto& row : g)
            for (int n : row) line << ' ' << n;
        ASSERT_TRUE(Drive(line.str())["ok"].get<bool>());
    }

    Grid Get() {
        Grid g{};
        for (size_t r = 0; r < 5; ++r)
            for (size_t c = 0; c < 5; ++c) g[r][c] = gm->AllTiles[r][c]->Number();
        return g;
    }

    int Score() { return Drive("state")["score"].get<int>(); }
    bool Shown(const std::string& path) {
        auto* o = engine->FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        // A missing path is reported above and then counts as not shown.
        return o && o->ActiveInHierarchy();
    }
    void Click(const std::string& path) {
        auto answer = Drive("click " + path);
        ASSERT_TRUE(answer["ok"].get<bool>()) << path << ": " << answer.dump();
    }

    static int Count(const Grid& g, int number) {
        int n = 0;
        for (auto& row : g)
            for (int v : row) n += v == number;
        return n;
    }
};

}  // namespace gametest
