/*
 * Runs the tile shop's items and its buy dialog. Start shows the four items that belong to the
 * stored level and fills the list that item numbers index. ShowAlertPurchaseTile reads price and
 * tile number from the labels of the chosen item, copies its look into the dialog and keeps the
 * offer in testIntegerList. CoinsPurchaseButtonClick then works from that list alone: it checks
 * that the tile can be placed, takes the coins and hands the number to ShopManager. An offer that
 * can't be read empties the list, so nothing can be paid for.
 */
#include "game/shop/PurchaseTiles.h"

#include <limits>
#include <string>

#include "engine/runtime/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/board/GameManager.h"
#include "game/menu/LevelSelector.h"
#include "game/score/ScoreTracker.h"
#include "game/shop/ShopManager.h"

namespace game {

// Takes digits and nothing else: "64" gives 64 and "007" gives 7, while an empty text, "-5", "+5",
// " 64" and "1,000" give no value.
std::optional<std::int32_t> ParsePlainInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
        // Tested after each digit, so the value stays below 2^31 before the next multiplication
        // and 64 bits can't overflow however long the text is. 2147483647 passes, 2147483648
        // doesn't.
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// In the same order as Items(), four entries to a level group, so an index means the same tile in
// both: 5 is TileNormal128, in group 5 / 4 = 1.
const std::array<ShopItemInfo, 12> ShopItems{{
    {"TileEasy32", "BuyEasyTile32", 32},
    {"TileEasy64", "BuyEasyTile64", 64},
    {"TileEasy128", "BuyEasyTile128", 128},
    {"TileEasy256", "BuyEasyTile256", 256},
    {"TileNormal64", "BuyNormalTile64", 64},
    {"TileNormal128", "BuyNormalTile128", 128},
    {"TileNormal256", "BuyNormalTile256", 256},
    {"TileNormal512", "BuyNormalTile512", 512},
    {"TileHard128", "BuyHardTile128", 128},
    {"TileHard256", "BuyHardTile256", 256},
    {"TileHard512", "BuyHardTile512", 512},
    {"TileHard1024", "BuyHardTile1024", 1024},
}};

// Gives the level's position among the three, the first one if a level is listed twice, or -1 if
// it isn't there.
int ShopItemGroup(std::int32_t level, const std::array<std::int32_t, 3>& levels) {
    for (int group = 0; group < 3; ++group)
        if (level == levels[static_cast<size_t>(group)]) return group;
    return -1;
}

// Finds the parts by position, not by name: the item's first child is the cell, the price label is
// on the second child of the cell's first child, and the number label is on the cell's second
// child. Reordering these children in the scene breaks the lookup. A missing step leaves its part
// unset, which ShowAlertPurchaseTile turns into a refusal.
ShopItemParts PartsOfShopItem(const engine::GameObject& item) {
    ShopItemParts parts;
    const engine::GameObject* cell = item.Child(0);
    if (!cell) return parts;
    parts.cell = cell->GetComponent<engine::Image>();
    if (const engine::GameObject* group = cell->Child(0))
        if (const engine::GameObject* price = group->Child(1)) parts.price = price->GetComponent<engine::Label>();
    if (const engine::GameObject* number = cell->Child(1)) parts.number = number->GetComponent<engine::Label>();
    return parts;
}

// The names are plain strings, so renaming a member in C++ doesn't change the name it is bound by.
void PurchaseTiles::Describe(engine::TypeBuilder<PurchaseTiles>& t) {
    t.Field("TileEasy32", &PurchaseTiles::TileEasy32)
        .Field("TileEasy64", &PurchaseTiles::TileEasy64)
        .Field("TileEasy128", &PurchaseTiles::TileEasy128)
        .Field("TileEasy256", &PurchaseTiles::TileEasy256)
        .Field("TileNormal64", &PurchaseTiles::TileNormal64)
        .Field("TileNormal128", &PurchaseTiles::TileNormal128)
        .Field("TileNormal256", &PurchaseTiles::TileNormal256)
        .Field("TileNormal512", &PurchaseTiles::TileNormal512)
        .Field("TileHard128", &PurchaseTiles::TileHard128)
        .Field("TileHard256", &PurchaseTiles::TileHard256)
        .Field("TileHard512", &PurchaseTiles::TileHard512)
        .Field("TileHard1024", &PurchaseTiles::TileHard1024)
        .Field("AlertPurchaseTilesPanel", &PurchaseTiles::AlertPurchaseTilesPanel)
        .Field("NumberedCellSample", &PurchaseTiles::NumberedCellSample)
        .Field("TileNumberSample", &PurchaseTiles::TileNumberSample)
        .Field("CoinsTextSample", &PurchaseTiles::CoinsTextSample)
        .Field("CoinsPurchaseButton", &PurchaseTiles::CoinsPurchaseButton)
        .Field("CashButtonText", &PurchaseTiles::CashButtonText)
        .Handler("ShowAlertPurchaseTile", &PurchaseTiles::ShowAlertPurchaseTile)
        .Handler("CoinsPurchaseButtonClick", &PurchaseTiles::CoinsPurchaseButtonClick)
        .Handler("HideAlertPurchaseTile", &PurchaseTiles::HideAlertPurchaseTile);
}

void PurchaseTiles::Awake() {
    Instance = this;
}

void PurchaseTiles::Start() {
    mLevelSelector = LevelSelector::Instance;
    const auto items = Items();
    if (mLevelSelector) {
        const int group = ShopItemGroup(StoredLevel(engine()), mLevelSelector->Levels);
        // A level outside the selector's three leaves the items as the scene set them. Otherwise i
        // / 4 is an item's group: for group 1, items 4 to 7 are switched on and the others off.
        if (group >= 0)
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i]) items[i]->SetActive(static_cast<int>(i / 4) == group);
    }
    // Empty slots are kept, so a position in the list stays the shop's item number. Until this has
    // run, ShowAlertPurchaseTile refuses every index.
    gameObjetcTilesList.assign(items.begin(), items.end());
}

void PurchaseTiles::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void PurchaseTiles::ShowAlertPurchaseTile(int index) {
    engine::Log& log = engine().GetLog();
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= gameObjetcTilesList.size() || !gameObjetcTilesList[static_cast<size_t>(index)]) {
        log.Error("shop item " + std::to_string(index) + " doesn't exist (the shop has items 0 to 11)");
        return;
    }
    const engine::GameObject& item = *gameObjetcTilesList[static_cast<size_t>(index)];
    const std::string what = "shop item " + std::to_string(index) + " '" + item.Path() + "'";
    // A dialog that shows one item while the list holds another would sell the wrong tile:
    // whatever goes wrong below closes it.
    auto refuse = [&](const std::string& why) {
        log.Error(what + ": " + why + "; the buy dialog stays closed");
        // An empty list is what makes CoinsPurchaseButtonClick refuse, so an offer kept from an
        // earlier item can't be bought after a failure.
        testIntegerList.clear();
        HideAlertPurchaseTile();
    };
    const ShopItemParts parts = PartsOfShopItem(item);
    if (!parts.cell || !parts.price || !parts.number) {
        refuse("it lacks its cell image, price label or number label");
        return;
    }
    // The samples are filled before price and number are known to be valid; if either fails,
    // refuse closes the panel, so a half-checked offer isn't left showing.
    if (NumberedCellSample) NumberedCellSample->color = parts.cell->color;
    if (TileNumberSample) {
        TileNumberSample->SetText(parts.number->text);
        // The item's ink was chosen for its tile's colour; the sample wears the same colour.
        TileNumberSample->color = parts.number->color;
    }
    if (CoinsTextSample) CoinsTextSample->SetText(parts.price->text);
    // The label's text is the price charged, so it must hold digits alone, with no separator or
    // currency sign.
    const auto price = ParsePlainInteger(parts.price->text);
    if (!price) {
        refuse("the price '" + parts.price->text + "' is not a plain decimal integer");
        return;
    }
    const auto number = ParsePlainInteger(parts.number->text);
    if (!number) {
        refuse("the tile number '" + parts.number->text + "' is not a plain decimal integer");
        return;
    }
    // Stored as item, price, tile number, the order the payment relies on: item 1 at a price of
    // 300 with number 64 gives {1, 300, 64}. The panel opens just after this.
    testIntegerList = {index, *price, *number};
    if (AlertPurchaseTilesPanel) AlertPurchaseTilesPanel->SetActive(true);
}

void PurchaseTiles::CoinsPurchaseButtonClick() {
    engine::Log& log = engine().GetLog();
    // Three entries mean a complete offer; the list is empty before the first valid choice and
    // after a refused one.
    if (testIntegerList.size() != 3) {
        log.Error("the buy dialog holds no tile: nothing to pay for");
        return;
    }
    // Checked before paying: coins taken for a tile that can't be delivered would be lost.
    if (!ScoreTracker::Instance || !ShopManager::Instance || !GameManager::Instance) {
        log.Error("a purchase needs the scene's ScoreTracker, ShopManager and GameManager; nothing was paid");
        return;
    }
    // A move under way or an ended game has no cell to sell: the dialog closes unpaid.
    if (!GameManager::Instance->CanPlaceBoughtTile()) {
        log.Info("no cell for the bought tile: nothing was paid");
        HideAlertPurchaseTile();
        GameManager::Instance->HideShopCenter();
        return;
    }
    // The payment, the tile, its score and coin and the kept game are one write: a kill between two
    // would keep the payment without what it bought.
    engine::SaveBatch oneWrite(engine().Prefs());
    // Too few coins end it here with the dialog still open; SubtractCash has already told the
    // player.
    if (!ScoreTracker::Instance->SubtractCash(testIntegerList[1])) return;
    // Takes the tile's number, not the item's index.
    ShopManager::Instance->PurchaseTileSuccess(testIntegerList[2]);
}

void PurchaseTiles::HideAlertPurchaseTile() {
    if (AlertPurchaseTilesPanel) AlertPurchaseTilesPanel->SetActive(false);
}

// The order is a rule, not a convenience: Start derives each item's level group from its position,
// and callers of ShowAlertPurchaseTile choose items by it.
std::array<engine::GameObject*, 12> PurchaseTiles::Items() const {
    return {TileEasy32,   TileEasy64,    TileEasy128,   TileEasy256,
            TileNormal64, TileNormal128, TileNormal256, TileNormal512,
            TileHard128,  TileHard256,   TileHard512,   TileHard1024};
}

}  // namespace game
