/*
 * Registers the shop's two components under their scene names and checks a loaded scene against
 * what the buy dialog relies on. CheckShopScene walks the object trees to collect both components,
 * then passes each item of a shop to CheckItem and looks for the dialog's own parts. Problems are
 * appended to the caller's error list rather than stopping the check, so one pass reports as many
 * as it finds.
 */
#include "game/shop/ShopTypes.h"

#include <functional>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/shop/PurchaseTiles.h"
#include "game/shop/ShopManager.h"

namespace game {

// The name "ShopManager" is also the first half of the call that CheckItem looks for in each
// item's button.
void RegisterShopTypes(engine::TypeRegistry& registry) {
    registry.Register<PurchaseTiles>("PurchaseTiles");
    registry.Register<ShopManager>("ShopManager");
}

namespace {

// A button may have several bindings; one handler binding with exactly this call is enough, and
// bindings of another kind are passed over.
bool CallsHandler(const engine::Button& button, const std::string& call) {
    for (auto& b : button.onClick.bindings)
        if (b.op == engine::Binding::Op::Handler && b.call == call) return true;
    return false;
}

void CheckItem(const engine::GameObject& item, const ShopItemInfo& info, std::vector<engine::LoadError>& errors) {
    auto error = [&](const engine::GameObject& where, const char* field, const std::string& message) {
        errors.push_back({"", where.Path(), field, message});
    };
    // Missing parts come back null and are reported one by one, so a single item can add several
    // errors.
    const ShopItemParts parts = PartsOfShopItem(item);
    if (!parts.cell) error(item, "", "the item's child 0 needs an Image: the tile's colour");
    // Only the price's form is checked, not its amount: "250" passes, "2 50" or "+250" doesn't.
    if (!parts.price)
        error(item, "", "the item's cell (child 0) needs a price group at its child 0 with the price Label at the group's child 1");
    else if (!ParsePlainInteger(parts.price->text))
        error(parts.price->gameObject(), "Label.text",
              "the price '" + parts.price->text + "' of " + info.field + " is not a plain decimal integer");
    // The parse result is an optional, and an empty one differs from every number, so unreadable
    // text and a wrong number both end in this error.
    if (!parts.number) error(item, "", "the item's cell (child 0) needs the tile number Label at its child 1");
    else if (ParsePlainInteger(parts.number->text) != info.number)
        error(parts.number->gameObject(), "Label.text",
              "the number '" + parts.number->text + "' of " + info.field + " is not the " + std::to_string(info.number) +
                  " it sells (a plain decimal integer)");
    // For the handler BuyEasyTile32 the call is "ShopManager.BuyEasyTile32".
    const std::string call = std::string("ShopManager.") + info.handler;
    const auto* button = item.GetComponent<engine::Button>();
    if (!button || !CallsHandler(*button, call)) error(item, "Button.onClick", "the item needs a button that calls " + call);
}

}  // namespace

void CheckShopScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors) {
    std::vector<const engine::GameObject*> shops, managers;
    // A std::function because the lambda calls itself for the children.
    std::function<void(const engine::GameObject&)> visit = [&](const engine::GameObject& o) {
        if (o.GetComponent<PurchaseTiles>()) shops.push_back(&o);
        if (o.GetComponent<ShopManager>()) managers.push_back(&o);
        for (auto& child : o.Children()) visit(*child);
    };
    for (auto& root : roots) visit(*root);
    // A scene with neither component has no shop and passes.
    if (shops.empty() && managers.empty()) return;
    if (shops.size() != 1 || managers.size() != 1)
        errors.push_back({"", "", "PurchaseTiles", "a scene with a shop needs exactly one PurchaseTiles and one ShopManager, found " +
                                                       std::to_string(shops.size()) + " and " + std::to_string(managers.size())});
    // Runs even when the counts are wrong, so each shop found still gets its items checked.
    for (const engine::GameObject* o : shops) {
        const auto& shop = *o->GetComponent<PurchaseTiles>();
        auto missing = [&](const char* field, const std::string& what) {
            errors.push_back({"", o->Path(), std::string("PurchaseTiles.") + field, "names no object: " + what});
        };
        const auto items = shop.Items();
        // Items() and ShopItems share the same index order; reordering one alone would check items
        // against the wrong number and handler.
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i]) CheckItem(*items[i], ShopItems[i], errors);
            else missing(ShopItems[i].field, "the shop needs all twelve items");
        }
        if (!shop.AlertPurchaseTilesPanel) missing("AlertPurchaseTilesPanel", "the buy dialog");
        if (!shop.NumberedCellSample) missing("NumberedCellSample", "the buy dialog's tile picture");
        if (!shop.TileNumberSample) missing("TileNumberSample", "the buy dialog's tile number");
        if (!shop.CoinsTextSample) missing("CoinsTextSample", "the buy dialog's price");
        if (!shop.CashButtonText) missing("CashButtonText", "the shop's coin label");
    }
}

}  // namespace game
