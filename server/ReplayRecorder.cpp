/*
 * Plays whole games on a headless engine and writes down what happened as a Replay. Play seeds the
 * generator, loads the scene, then loops: it either tries a purchase through the shop's buttons or
 * presses a direction key, and learns the outcome by comparing the board before and after. One
 * engine is kept between calls. The running game is reached through shared Instance pointers, so
 * both Play and the destructor hold GameInstancesLock.
 */
#include "server/ReplayRecorder.h"

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/driver/Driver.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"
#include "game/board/GameManager.h"
#include "game/board/Tile.h"
#include "game/score/ScoreTracker.h"
#include "game/shop/PurchaseTiles.h"
#include "server/Verifier.h"

namespace server {

namespace {

const char* const ShopButton = "Canvas/ButtonRow/ShopButton";
const char* const ItemsPath = "ShopCenterPanel/Card/Items/";
const char* const CoinButton = "ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton";

}  // namespace

struct ReplayRecorder::Game : game::GameHost {
    explicit Game(double step) : backend({540, 960}, step) {}
    engine::MemoryPreferenceStore prefs;
    engine::Log log;
    engine::HeadlessBackend backend;
    std::filesystem::path assets;
};

ReplayRecorder::ReplayRecorder(const std::filesystem::path& assets) : game(std::make_unique<Game>(1.0 / 60)) {
    game->assets = assets;
    game->log.echoToStderr = false;
}

ReplayRecorder::~ReplayRecorder() {
    std::lock_guard hold(GameInstancesLock());
    game->Stop();
}

Replay ReplayRecorder::Play(std::uint64_t seed, int level, std::int32_t purse, std::mt19937_64& choices, const PlayStyle& style) {
    std::lock_guard hold(GameInstancesLock());
    // The engine starts on the first call and again when the frame step changes; otherwise the
    // next game reuses it, so the preferences are wiped and set anew below each time.
    if (!game->engine || game->backend.step != style.frameStep) {
        game->Stop();
        game->backend.step = style.frameStep;
        game->Start(game->backend, game->prefs, game->log, game::GameConfig(game->assets));
    }
    engine::Engine& e = *game->engine;
    engine::Driver& d = *game->driver;
    game->prefs.DeleteAll();
    game->prefs.SetInt("DifficultLevel", level);
    game->prefs.SetInt("Cash", purse);

    Replay replay;
    replay.version = KnownVersions().front();
    replay.seed = seed;
    replay.level = level;
    e.GetRandom().Seed(seed);
    e.LoadSceneNow("MainScene");
    e.RunFrame();
    game::GameManager* gm = game::GameManager::Instance;
    if (!gm) return replay;

    const int group = level == 1024 ? 0 : level == 2048 ? 1 : 2;
    std::uniform_real_distribution<double> chance(0, 1);
    static const char* const keys[] = {"left", "right", "up", "down"};
    static const char letters[] = {'L', 'R', 'U', 'D'};
    while (replay.moves.size() < style.maxMoves && gm->State == game::GameState::Playing) {
        if (chance(choices) < style.buyChance) {
            // Each level has four items of its own: 1024 picks from 0 to 3, 2048 from 4 to 7, 4096
            // from 8 to 11.
            const int item = group * 4 + static_cast<int>(choices() % 4);
            const Board before = BoardOf(*gm);
            const int number = game::ShopItems[static_cast<size_t>(item)].number;
            d.Execute(std::string("click ") + ShopButton);
            e.RunFrame();
            if (gm->State == game::GameState::Paused) {
                d.Execute(std::string("click ") + ItemsPath + game::ShopItems[static_cast<size_t>(item)].field);
                e.RunFrame();
                d.Execute(std::string("click ") + CoinButton);
                e.RunFrame();
                // Too few coins: the player sees the message and closes the shop.
                if (gm->State == game::GameState::Paused) gm->HideShopCenter();
            }
            const Board after = BoardOf(*gm);
            // A purchase is known by its effect: a cell that was empty and now holds the item's
            // number. If the coins ran short no such cell turns up and nothing is recorded. The
            // move count says when it happened: 12 for a tile bought after 12 moves.
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c)
                    if (before[static_cast<size_t>(r)][static_cast<size_t>(c)] == 0 && after[static_cast<size_t>(r)][static_cast<size_t>(c)] == number)
                        replay.purchases.push_back({static_cast<std::uint32_t>(replay.moves.size()), item, r, c});
            // A try at buying isn't a move, so the loop draws again without pressing a key.
            continue;
        }
        if (style.reseedAfter && replay.moves.size() == style.reseedAfter) e.GetRandom().Seed(style.reseedWith);
        const size_t k = choices() % 4;
        const Board before = BoardOf(*gm);
        d.Execute(std::string("key ") + keys[k]);
        e.RunFrame();
        // A move can last many frames; the cap keeps one that never settles from hanging the loop.
        for (int frame = 0; gm->State == game::GameState::WaitingForMoveToEnd && frame < 10'000; ++frame) e.RunFrame();
        const bool changed = BoardOf(*gm) != before;
        replay.moves.push_back(changed ? letters[k] : static_cast<char>(letters[k] - 'A' + 'a'));
        // Every 256 moves the log lines and sound events are taken and dropped, so they don't pile
        // up over a long game.
        if ((replay.moves.size() & 255) == 0) {
            game->log.TakeLines();
            e.TakeSoundEvents();
        }
    }
    game->log.TakeLines();
    e.TakeSoundEvents();
    replay.score = game::ScoreTracker::Instance ? game::ScoreTracker::Instance->Score() : 0;
    replay.board = BoardOf(*gm);
    return replay;
}

}  // namespace server
