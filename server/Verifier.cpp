/*
 * Replays a reported game on the real game scene, without a display, and judges whether its moves
 * and purchases lead to the score and board it claims. The scene is loaded once at construction
 * and again for each replay, from fresh preferences and the game's own seed. Moves and purchases
 * are then fed in turn to the board controller and the shop, and the first thing that doesn't fit
 * ends the replay with a reason. The scene's components are process-wide, so building, replaying
 * and tearing down hold one lock.
 */
#include "server/Verifier.h"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"
#include "game/board/GameManager.h"
#include "game/board/Tile.h"
#include "game/score/ScoreTracker.h"
#include "game/shop/PurchaseTiles.h"
#include "game/shop/ShopManager.h"

namespace server {

namespace {

// A stepped move takes at most one frame per single step of its longest line, plus the frame that
// sees it complete; more than this means the scene stopped finishing moves.
constexpr int MaxFramesPerMove = 64;

using Buy = void (game::ShopManager::*)();
// Indexed by a purchase's item, 0 to 11. The same index picks the entry of the shop's Items() that
// is checked for being on sale, so the two orders must match.
constexpr std::array<Buy, 12> BuyHandlers{
    &game::ShopManager::BuyEasyTile32,    &game::ShopManager::BuyEasyTile64,   &game::ShopManager::BuyEasyTile128,
    &game::ShopManager::BuyEasyTile256,   &game::ShopManager::BuyNormalTile64, &game::ShopManager::BuyNormalTile128,
    &game::ShopManager::BuyNormalTile256, &game::ShopManager::BuyNormalTile512, &game::ShopManager::BuyHardTile128,
    &game::ShopManager::BuyHardTile256,   &game::ShopManager::BuyHardTile512,  &game::ShopManager::BuyHardTile1024};

// Case is ignored here; Verify uses it to tell whether the move changed the board. A letter other
// than L, R or U means down.
game::MoveDirection DirectionOf(char letter) {
    switch (letter) {
        case 'L': case 'l': return game::MoveDirection::Left;
        case 'R': case 'r': return game::MoveDirection::Right;
        case 'U': case 'u': return game::MoveDirection::Up;
        default: return game::MoveDirection::Down;
    }
}

std::string Cell(int row, int col) {
    return "row " + std::to_string(row) + " column " + std::to_string(col);
}

}  // namespace

Board BoardOf(const game::GameManager& gm) {
    Board b{};
    for (size_t r = 0; r < 5; ++r)
        for (size_t c = 0; c < 5; ++c) b[r][c] = gm.AllTiles[r][c] ? gm.AllTiles[r][c]->Number() : 0;
    return b;
}

// One game scene at a time in the process: the game's Instance fields are shared by every engine.
std::mutex& GameInstancesLock() {
    static std::mutex lock;
    return lock;
}

// These members are destroyed before the GameHost base, so ~Verifier calls Stop() while the
// backend, preferences and log given to Start still exist.
struct Verifier::Game : game::GameHost {
    engine::MemoryPreferenceStore prefs;
    engine::Log log;
    engine::HeadlessBackend backend;
    std::string loadError;
};

// A scene that fails to load doesn't throw: the error is kept in loadError, which Ready reports
// and Verify turns into a server_error verdict.
Verifier::Verifier(const std::filesystem::path& assets) : game(std::make_unique<Game>()) {
    std::lock_guard hold(GameInstancesLock());
    game->log.echoToStderr = false;
    game->Start(game->backend, game->prefs, game->log, game::GameConfig(assets));
    // Built once here so that a replay only copies the parsed scene.
    if (!game->engine->LoadSceneNow("MainScene") || !game::GameManager::Instance) {
        game->loadError = "the game scene can't be loaded from " + assets.string();
        for (auto& line : game->log.TakeLines())
            if (line.level == engine::LogLevel::Error) game->loadError += "; " + line.text;
    }
    game->log.TakeLines();
}

Verifier::~Verifier() {
    std::lock_guard hold(GameInstancesLock());
    game->Stop();
}

bool Verifier::Ready(std::string& error) const {
    error = game->loadError;
    return error.empty();
}

Verdict Verifier::Verify(const Replay& replay, std::int64_t purse) {
    std::lock_guard hold(GameInstancesLock());
    Verdict verdict;
    if (!game->loadError.empty()) {
        verdict.reason = "server_error";
        verdict.detail = game->loadError;
        return verdict;
    }
    engine::Engine& e = *game->engine;
    // The game keeps cash as a 32-bit number: a purse of 3,000,000,000 is cut to 2,147,483,647 and
    // a negative one to 0.
    const std::int32_t startPurse = static_cast<std::int32_t>(std::clamp<std::int64_t>(purse, 0, std::numeric_limits<std::int32_t>::max()));
    // Clears what an earlier replay left. The settings go in before the scene loads, so its
    // components can start from them.
    game->prefs.DeleteAll();
    game->prefs.SetInt("DifficultLevel", replay.level);
    game->prefs.SetInt("Cash", startPurse);
    game->prefs.SetInt("HighScore", 0);
    // The game seeds its generator with the game's seed just before the game scene starts: the
    // two first tiles are its first draws.
    e.GetRandom().Seed(replay.seed);
    e.LoadSceneNow("MainScene");
    e.RunFrame();
    game::GameManager* gm = game::GameManager::Instance;
    game::ScoreTracker* scores = game::ScoreTracker::Instance;
    if (!gm || !scores || !game::PurchaseTiles::Instance || !game::ShopManager::Instance) {
        verdict.reason = "server_error";
        verdict.detail = "the game scene lacks its board, score keeper or shop";
        return verdict;
    }

    // Notes why and where the replay stopped. It doesn't stop anything itself: the callers return
    // or break, and verified stays false.
    auto refuse = [&](std::string reason, std::string detail) {
        verdict.reason = std::move(reason);
        verdict.detail = std::move(detail);
        verdict.score = scores->Score();
        verdict.board = BoardOf(*gm);
    };
    // Throws away the log lines and sounds gathered so far, so they don't pile up over a long
    // replay.
    auto drain = [&] {
        game->log.TakeLines();
        e.TakeSoundEvents();
    };

    size_t nextPurchase = 0;
    bool refused = false;
    // Buys as a player would, through the shop's panel, handler and dialog button, then compares
    // the result with the replay. Returns false once refuse has been called.
    auto buy = [&](size_t index) {
        const Purchase& p = replay.purchases[index];
        const std::string what = "purchase " + std::to_string(index) + " (after move " + std::to_string(p.before) + ")";
        if (gm->State != game::GameState::Playing) return refuse("purchase_after_end", what + " comes after the game ended"), false;
        gm->ShowShopCenter();
        if (!gm->ShopCenterPanel || !gm->ShopCenterPanel->ActiveSelf())
            return refuse("shop_closed", what + ": the shop doesn't open on a board without an empty cell"), false;
        game::PurchaseTiles& shop = *game::PurchaseTiles::Instance;
        engine::GameObject* item = shop.Items()[static_cast<size_t>(p.item)];
        if (!item || !item->ActiveInHierarchy())
            return refuse("item_not_sold", what + ": item " + std::to_string(p.item) + " isn't sold on level " + std::to_string(replay.level)), false;
        const Board before = BoardOf(*gm);
        if (before[static_cast<size_t>(p.row)][static_cast<size_t>(p.col)] != 0)
            return refuse("cell_not_empty", what + ": " + Cell(p.row, p.col) + " holds a " +
                                                std::to_string(before[static_cast<size_t>(p.row)][static_cast<size_t>(p.col)])), false;
        (game::ShopManager::Instance->*BuyHandlers[static_cast<size_t>(p.item)])();
        // The buy handler leaves three values here: the second is the price, the third the tile's
        // number.
        if (shop.testIntegerList.size() != 3) return refuse("server_error", what + ": the shop's dialog didn't open"), false;
        const std::int32_t price = shop.testIntegerList[1];
        const std::int32_t number = shop.testIntegerList[2];
        if (scores->GetTotalCash() < price)
            return refuse("not_enough_coins", what + " costs " + std::to_string(price) + " coins; the purse holds " +
                                                  std::to_string(scores->GetTotalCash()) + " verified coins"), false;
        const std::int32_t cashBefore = scores->GetTotalCash();
        shop.CoinsPurchaseButtonClick();
        // The purse paid the price, then gained the coin of the score's change.
        if (scores->GetTotalCash() != cashBefore - price + 1) return refuse("server_error", what + ": the shop took no coins"), false;
        verdict.coinsSpent += price;
        verdict.coinsEarned += 1;
        const Board after = BoardOf(*gm);
        int landedRow = -1, landedCol = -1;
        // The new tile is the one in a cell that was empty and now holds the number bought.
        // Without one, -1 stays and matches no real cell, so the purchase is refused.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                if (before[static_cast<size_t>(r)][static_cast<size_t>(c)] == 0 && after[static_cast<size_t>(r)][static_cast<size_t>(c)] == number)
                    landedRow = r, landedCol = c;
        if (landedRow != p.row || landedCol != p.col)
            return refuse("cell_mismatch", what + ": the rules place the " + std::to_string(number) + " at " + Cell(landedRow, landedCol) +
                                               ", the replay says " + Cell(p.row, p.col)), false;
        return true;
    };

    // Runs once more than there are moves, for purchases made after the last: with 10 moves, one
    // whose before is 10 is bought when m is 10. The purchases must be sorted by before, as
    // nextPurchase only goes forward.
    for (size_t m = 0; m <= replay.moves.size() && !refused; ++m) {
        while (nextPurchase < replay.purchases.size() && replay.purchases[nextPurchase].before == m && !refused) {
            refused = !buy(nextPurchase);
            ++nextPurchase;
        }
        if (refused || m == replay.moves.size()) break;
        const char letter = replay.moves[m];
        const std::string what = "move " + std::to_string(m) + " (" + letter + ")";
        if (gm->State != game::GameState::Playing) {
            refuse("move_after_end", what + " comes after the game ended");
            break;
        }
        const std::int32_t cashBefore = scores->GetTotalCash();
        gm->Move(DirectionOf(letter));
        // A stepped move's single steps, one round a frame as in the game; the frame's drawing,
        // layout and animation change nothing the rules read, so only the routines run.
        engine::RoutineScheduler& routines = e.Routines();
        // At least one frame follows every move, as in the game: it also sweeps the routines
        // that ended.
        int frame = 0;
        // The clock is set by hand, so no real time has to pass. The loop ends once the move is
        // complete, or after 64 rounds, which counts as the server's failure and not the player's.
        do {
            routines.SetClock(routines.Now() + 1.0, routines.Frame() + 1);
            gm->Update();
            routines.ResumeTimed();
        } while (gm->State == game::GameState::WaitingForMoveToEnd && ++frame < MaxFramesPerMove);
        if (gm->State == game::GameState::WaitingForMoveToEnd) {
            refuse("server_error", what + " didn't finish");
            break;
        }
        // Counted before the checks below, so a move refused there is still in the coins and moves
        // of the verdict.
        verdict.coinsEarned += scores->GetTotalCash() - cashBefore;
        ++verdict.movesPlayed;
        // A capital letter records a move that changed the board, a small one a move that didn't:
        // L must move something and l must not.
        const bool recordedChange = letter >= 'A' && letter <= 'Z';
        if (recordedChange && !gm->moveMade) {
            refuse("move_blocked", what + " is recorded as changing the board, but nothing can slide or merge that way");
            break;
        }
        if (!recordedChange && gm->moveMade) {
            refuse("move_not_blocked", what + " is recorded as changing nothing, but the rules move tiles that way");
            break;
        }
        if ((m & 255) == 0) drain();
    }
    drain();
    // The refused flag is set only by purchases; a refused move shows in the reason.
    if (refused || !verdict.reason.empty()) return verdict;

    verdict.score = scores->Score();
    verdict.board = BoardOf(*gm);
    const Board& final = verdict.board;
    // Won means a tile equal to the level on the final board; a larger one doesn't count.
    for (auto& row : final)
        for (int n : row) verdict.won = verdict.won || n == replay.level;
    if (replay.score != verdict.score) {
        refuse("score_mismatch", "the replay reaches a score of " + std::to_string(verdict.score) + ", the game reports " + std::to_string(replay.score));
        return verdict;
    }
    if (final != replay.board) {
        for (size_t r = 0; r < 5; ++r)
            for (size_t c = 0; c < 5; ++c)
                if (final[r][c] != replay.board[r][c]) {
                    refuse("board_mismatch", "the replay ends with " + std::to_string(final[r][c]) + " at " + Cell(static_cast<int>(r), static_cast<int>(c)) +
                                                 ", the game reports " + std::to_string(replay.board[r][c]));
                    return verdict;
                }
    }
    // Reached only when the moves, purchases, score and board all agree, so the reason is still
    // empty.
    verdict.verified = true;
    return verdict;
}

}  // namespace server
