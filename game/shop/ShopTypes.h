#pragma once
// The tile shop's components as scene data names them, and the rules its scene data follows.
#include "engine/core/TypeRegistry.h"
#include "engine/resources/SceneBuilder.h"

namespace game {

void RegisterShopTypes(engine::TypeRegistry& registry);
// A scene with a shop holds one PurchaseTiles and one ShopManager. Each of the twelve items is
// there, is built as the dialog reads it (cell image, price label, number label), its price is a
// plain decimal integer, its number label shows the tile it sells and its button calls its own
// Buy handler; the buy dialog's picture, labels and the shop's coin label are there.
void CheckShopScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors);

}  // namespace game
