#pragma once
// The tile shop's item handlers and its delivery, one per game scene; it publishes itself in
// Instance when created. Each item's button calls its Buy handler, which opens the buy dialog of
// PurchaseTiles for that item; a paid purchase ends in PurchaseTileSuccess.
#include "engine/core/TypeRegistry.h"

namespace game {

class ShopManager : public engine::Component {
public:
    static inline ShopManager* Instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void BuyEasyTile32();
    void BuyEasyTile64();
    void BuyEasyTile128();
    void BuyEasyTile256();
    void BuyNormalTile64();
    void BuyNormalTile128();
    void BuyNormalTile256();
    void BuyNormalTile512();
    void BuyHardTile128();
    void BuyHardTile256();
    void BuyHardTile512();
    void BuyHardTile1024();
    // Closes the shop, places the tile, sounds "success_purchase" and adds the number to the score.
    // Only a paid purchase calls it: it is no handler for scene data, which would hand out tiles.
    void PurchaseTileSuccess(int tileNumber);

    static void Describe(engine::TypeBuilder<ShopManager>& t);

private:
    void Buy(int index);
};

}  // namespace game
