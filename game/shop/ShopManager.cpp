/*
 * Routes the twelve shop buttons to the buy dialog and, once a purchase is paid, puts the tile on
 * the board. Each button handler passes its fixed item index to Buy, which opens the dialog
 * through PurchaseTiles::Instance. Delivery comes back through PurchaseTileSuccess, which drives
 * the board, the sound, the score and the spoken news in that order. The only state kept here is
 * Instance; board, score and sound are reached through their own instances.
 */
#include "game/shop/ShopManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/runtime/Engine.h"
#include "game/board/GameManager.h"
#include "game/score/ScoreTextAnimation.h"
#include "game/score/ScoreTracker.h"
#include "game/shop/PurchaseTiles.h"
#include "game/sound/AudioManager.h"
#include "game/text/GameMultiLang.h"

namespace game {

// Scene data binds buttons by these strings, and the scene check compares them with the handler
// names in ShopItems, so a rename has to be made in all three places.
void ShopManager::Describe(engine::TypeBuilder<ShopManager>& t) {
    t.Handler("BuyEasyTile32", &ShopManager::BuyEasyTile32)
        .Handler("BuyEasyTile64", &ShopManager::BuyEasyTile64)
        .Handler("BuyEasyTile128", &ShopManager::BuyEasyTile128)
        .Handler("BuyEasyTile256", &ShopManager::BuyEasyTile256)
        .Handler("BuyNormalTile64", &ShopManager::BuyNormalTile64)
        .Handler("BuyNormalTile128", &ShopManager::BuyNormalTile128)
        .Handler("BuyNormalTile256", &ShopManager::BuyNormalTile256)
        .Handler("BuyNormalTile512", &ShopManager::BuyNormalTile512)
        .Handler("BuyHardTile128", &ShopManager::BuyHardTile128)
        .Handler("BuyHardTile256", &ShopManager::BuyHardTile256)
        .Handler("BuyHardTile512", &ShopManager::BuyHardTile512)
        .Handler("BuyHardTile1024", &ShopManager::BuyHardTile1024);
}

void ShopManager::Awake() {
    Instance = this;
}

// The test keeps a manager that goes late from clearing an Instance another one has already taken.
void ShopManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

// The index is a position in ShopItems: 0 to 3 easy, 4 to 7 normal, 8 to 11 hard. Nothing is paid
// here.
void ShopManager::Buy(int index) {
    if (PurchaseTiles::Instance) PurchaseTiles::Instance->ShowAlertPurchaseTile(index);
    else engine().GetLog().Error("no PurchaseTiles in the scene: shop item " + std::to_string(index) + " can't be shown");
}

void ShopManager::BuyEasyTile32() {
    Buy(0);
}

void ShopManager::BuyEasyTile64() {
    Buy(1);
}

void ShopManager::BuyEasyTile128() {
    Buy(2);
}

void ShopManager::BuyEasyTile256() {
    Buy(3);
}

void ShopManager::BuyNormalTile64() {
    Buy(4);
}

void ShopManager::BuyNormalTile128() {
    Buy(5);
}

void ShopManager::BuyNormalTile256() {
    Buy(6);
}

void ShopManager::BuyNormalTile512() {
    Buy(7);
}

void ShopManager::BuyHardTile128() {
    Buy(8);
}

void ShopManager::BuyHardTile256() {
    Buy(9);
}

void ShopManager::BuyHardTile512() {
    Buy(10);
}

void ShopManager::BuyHardTile1024() {
    Buy(11);
}

void ShopManager::PurchaseTileSuccess(int tileNumber) {
    GameManager* board = GameManager::Instance;
    if (!board) {
        engine().GetLog().Error("no GameManager in the scene: the bought " + std::to_string(tileNumber) + " can't be placed");
        return;
    }
    board->HideShopCenter();
    // The dialog's item, for the replay.
    const PurchaseTiles* shop = PurchaseTiles::Instance;
    // The list holds index, price and number once an item is chosen; with any other size the item
    // is passed on as -1.
    const int item = shop && shop->testIntegerList.size() == 3 ? shop->testIntegerList[0] : -1;
    if (!board->GenerateBoughtTile(tileNumber, item)) {
        engine().GetLog().Error("the bought " + std::to_string(tileNumber) + " found no cell");
        return;
    }
    if (AudioManager::Instance) AudioManager::Instance->PlaySound("success_purchase");
    if (ScoreTracker* score = ScoreTracker::Instance) {
        // Added in 64 bits and capped, so 2147483640 + 32 stays at 2147483647 instead of
        // overflowing.
        const std::int64_t sum = static_cast<std::int64_t>(score->Score()) + tileNumber;
        score->Score(static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max())));
    }
    if (auto* animation = engine().FindObjectOfType<ScoreTextAnimation>()) animation->animate();
    // The last empty cell filled with nothing left to merge ends the game, as a move would.
    if (!board->CanMove()) board->GameOver();
    // Runs after the tile, the score and the game-over check, so it sees the outcome of all three.
    board->KeepGame();
    std::string news = DescribePurchase(tileNumber, ScoreTracker::Instance ? ScoreTracker::Instance->Score() : 0);
    if (board->State == GameState::GameOver) news += " " + GameMultiLang::GetTraduction("GAME_OVER");
    engine().Announce(std::move(news));
}

}  // namespace game
