#pragma once
// The tile shop's controller, one per game scene; it publishes itself in Instance when created.
// It holds the twelve items (four per difficulty), shows the level's four before the first frame
// and runs the buy dialog: an item fills the dialog with its colour, number and price, read from
// the item's own labels, and the dialog's coin button pays and hands the tile to ShopManager.
//
// An item's children: child 0 is the coloured cell (an image); the cell's child 0 is the price
// group, whose child 1 holds the price label; the cell's child 1 holds the number label. Both
// labels hold plain decimal integers (the asset check rejects anything else).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace engine {
class Button;
class Image;
class Label;
}  // namespace engine

namespace game {

class LevelSelector;

// Digits only (no sign, blank or separator), within a 32-bit signed integer.
std::optional<std::int32_t> ParsePlainInteger(std::string_view text);

struct ShopItemInfo {
    const char* field;    // the PurchaseTiles field, which is also the item's object name
    const char* handler;  // the ShopManager handler its button calls
    std::int32_t number;  // the tile it sells
};
// The twelve items in index order: easy 0 to 3, normal 4 to 7, hard 8 to 11.
extern const std::array<ShopItemInfo, 12> ShopItems;
// Which four items a stored level offers: 0 (easy), 1 (normal), 2 (hard), or -1 for a value that
// is no goal.
int ShopItemGroup(std::int32_t level, const std::array<std::int32_t, 3>& levels);

// An item's cell image and its two labels, or null where the item lacks that part.
struct ShopItemParts {
    engine::Image* cell = nullptr;
    engine::Label* price = nullptr;
    engine::Label* number = nullptr;
};
ShopItemParts PartsOfShopItem(const engine::GameObject& item);

class PurchaseTiles : public engine::Component {
public:
    static inline PurchaseTiles* Instance = nullptr;
    engine::GameObject* TileEasy32 = nullptr;
    engine::GameObject* TileEasy64 = nullptr;
    engine::GameObject* TileEasy128 = nullptr;
    engine::GameObject* TileEasy256 = nullptr;
    engine::GameObject* TileNormal64 = nullptr;
    engine::GameObject* TileNormal128 = nullptr;
    engine::GameObject* TileNormal256 = nullptr;
    engine::GameObject* TileNormal512 = nullptr;
    engine::GameObject* TileHard128 = nullptr;
    engine::GameObject* TileHard256 = nullptr;
    engine::GameObject* TileHard512 = nullptr;
    engine::GameObject* TileHard1024 = nullptr;
    engine::GameObject* AlertPurchaseTilesPanel = nullptr;
    engine::Image* NumberedCellSample = nullptr;
    engine::Label* TileNumberSample = nullptr;
    engine::Label* CoinsTextSample = nullptr;
    engine::Button* CoinsPurchaseButton = nullptr;
    engine::Label* CashButtonText = nullptr;
    LevelSelector* mLevelSelector = nullptr;
    std::vector<engine::GameObject*> gameObjetcTilesList;
    // The dialog's item: index, price, number.
    std::vector<std::int32_t> testIntegerList;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ShowAlertPurchaseTile(int index);
    void CoinsPurchaseButtonClick();
    void HideAlertPurchaseTile();

    // The twelve item fields in index order.
    std::array<engine::GameObject*, 12> Items() const;

    static void Describe(engine::TypeBuilder<PurchaseTiles>& t);
};

}  // namespace game
