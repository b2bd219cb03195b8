// The tile shop on the shipped game scene: the level's four items, the buy dialog read from an
// item's labels, paying, delivering, refusing, and labels that hold no number.
#include <functional>

#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/board/KeptGame.h"
#include "game/score/ScoreTracker.h"
#include "game/shop/PurchaseTiles.h"
#include "game/shop/ShopManager.h"
#include "tests/game/board/BoardTestSupport.h"

namespace gametest {

namespace {

using game::GameState;
using game::PurchaseTiles;

const std::string Shop = "ShopCenterPanel";
// Ends in a slash so that an item's field name can be appended directly.
const std::string Items = "ShopCenterPanel/Card/Items/";
// The dialog lies inside the shop panel, so closing the shop hides it whatever its own flag says.
// Tests that care about the flag itself ask ActiveSelf, not Shown.
const std::string Dialog = "ShopCenterPanel/AlertPurchaseTilesPanel";
const std::string BuyButton = "ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton";
const std::string DialogClose = "ShopCenterPanel/AlertPurchaseTilesPanel/Card/CloseButton";

// Plays the shop as a player would, with clicks sent through the driver, on a scene started for a
// chosen level and purse. Prices are read from the scene's labels, so the tests don't depend on
// particular prices.
class ShopFixture : public BoardFixture {
protected:
    // The game scene on a level, with a purse.
    void Start(int level, int coins) {
        // A new game each time, not the one an earlier start in the same test kept.
        prefs.DeleteKey(game::KeptGameKey);
        // The level and purse must be in prefs before the scene starts. The stored high score is
        // left as it was, so a test that starts twice carries it over.
        prefs.SetInt("DifficultLevel", level);
        prefs.SetInt("Cash", coins);
        StartScene("MainScene");
        // Each start makes a new manager, so the pointer has to be fetched again.
        gm = game::GameManager::Instance;
        ASSERT_NE(gm, nullptr);
        gm->delay = 0;
        ASSERT_NE(PurchaseTiles::Instance, nullptr);
        engine->TakeSoundEvents();
        log.TakeLines();
    }
    PurchaseTiles& Tiles() { return *PurchaseTiles::Instance; }
    engine::GameObject& Object(const std::string& path) {
        auto* o = engine->FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // True only when the object and all its parents are active.
    bool Shown(const std::string& path) { return Object(path).ActiveInHierarchy(); }
    void Click(const std::string& path) {
        auto answer = Drive("click " + path);
        ASSERT_TRUE(answer["ok"].get<bool>()) << path << ": " << answer.dump();
    }
    engine::Label& PriceLabel(const std::string& item) { return *Object(Items + item + "/Cell/Price/Value").GetComponent<engine::Label>(); }
    int Price(const std::string& item) { return std::stoi(PriceLabel(item).text); }
    void OpenDialog(const std::string& item) {
        Click("Canvas/ButtonRow/ShopButton");
        Click(Items + item);
    }
    int Coins() { return prefs.GetInt("Cash", 0); }
    game::ScoreTracker& Tracker() { return *game::ScoreTracker::Instance; }
};


}  // namespace

TEST_F(ShopFixture, EachLevelShowsItsFourItemsAndEachOpensTheDialogWithItsOwnLabels) {
    // Pairs each goal with its group of four in ShopItems: items 0 to 3 for 1024, 4 to 7 for 2048
    // and 8 to 11 for 4096. The group of item i is i / 4.
    for (const auto& [level, group] : {std::pair{1024, 0}, std::pair{2048, 1}, std::pair{4096, 2}}) {
        SCOPED_TRACE(level);
        Start(level, 0);
        for (int i = 0; i < 12; ++i) {
            const game::ShopItemInfo& item = game::ShopItems[static_cast<size_t>(i)];
            SCOPED_TRACE(item.field);
            // Compares addresses: the list wired in the scene must hold the very objects, in the
            // same order as ShopItems, since the index identifies the item.
            ASSERT_EQ(Tiles().gameObjetcTilesList.at(static_cast<size_t>(i)), &Object(Items + item.field));
            // The shop is still closed here, so only the item's own flag can tell which group was
            // chosen.
            EXPECT_EQ(Object(Items + item.field).ActiveSelf(), i / 4 == group);
            if (i / 4 != group) continue;

            OpenDialog(item.field);
            EXPECT_TRUE(Shown(Dialog));
            // The dialog's selection is the item's index, its price and its tile number, in that
            // order. For TileNormal256 that begins with 6 and ends with 256.
            EXPECT_EQ(Tiles().testIntegerList, (std::vector<std::int32_t>{i, Price(item.field), item.number}));
            const auto parts = game::PartsOfShopItem(Object(Items + item.field));
            EXPECT_EQ(Tiles().NumberedCellSample->color, parts.cell->color);
            EXPECT_EQ(Tiles().TileNumberSample->text, std::to_string(item.number));
            EXPECT_EQ(Tiles().CoinsTextSample->text, std::to_string(Price(item.field)));

            // The dialog's close button goes back to the open shop.
            Click(DialogClose);
            EXPECT_FALSE(Shown(Dialog));
            EXPECT_TRUE(Shown(Shop));
            EXPECT_EQ(gm->State, GameState::Paused);
            // Closes the shop too, so that the next OpenDialog starts from the board again.
            Click("ShopCenterPanel/Card/CloseButton");
        }
    }
}

TEST_F(ShopFixture, AStoredLevelThatIsNoGoalOffersTheNormalItems) {
    Start(777, 0);
    // 777 matches none of the three goals, and group 1, the items 4 to 7, is offered. The list
    // still holds all twelve, as hiding an item doesn't remove it.
    for (size_t i = 0; i < game::ShopItems.size(); ++i)
        EXPECT_EQ(Object(Items + game::ShopItems[i].field).ActiveSelf(), i / 4 == 1) << game::ShopItems[i].field;
    EXPECT_EQ(Tiles().gameObjetcTilesList.size(), 12u);
}

TEST_F(ShopFixture, ExactlyThePriceBuysTheTileAndOneCoinShortChangesNothing) {
    Start(2048, 0);
    const int price = Price("TileNormal256");
    // Changing prefs after the start is enough, because the purse is read from there at the time
    // of paying.
    prefs.SetInt("Cash", price - 1);
    OpenDialog("TileNormal256");
    const Grid before = Get();
    Click(BuyButton);
    EXPECT_EQ(Drive("messages")["messages"], nlohmann::json{"Not enough coins"});
    EXPECT_EQ(Coins(), price - 1);
    EXPECT_EQ(Score(), 0);
    EXPECT_EQ(Get(), before);
    // A refusal leaves the dialog open and the game paused, so the second attempt below needs only
    // another click on the same button.
    EXPECT_TRUE(Shown(Dialog));
    EXPECT_TRUE(Shown(Shop));
    EXPECT_EQ(gm->State, GameState::Paused);

    prefs.SetInt("Cash", price);
    Click(BuyButton);
    EXPECT_EQ(Coins(), 1) << "the price paid, then the coin of the score's change";
    EXPECT_EQ(Score(), 256);
    EXPECT_EQ(Count(Get(), 256), 1);
    EXPECT_FALSE(Shown(Shop));
    // The shop is closed by now, so Shown would be false anyway; the dialog's own flag must be off
    // as well.
    EXPECT_FALSE(Object(Dialog).ActiveSelf());
    EXPECT_EQ(gm->State, GameState::Playing);
    EXPECT_FALSE(gm->isGameOver);
}

// A kill between the payment and the delivery's own save would keep the coins paid for nothing.
TEST_F(ShopFixture, APurchaseIsOneSaveOfThePaymentTheTilesScoreAndItsCoin) {
    std::vector<std::pair<int, int>> saved;  // coins and best score of each save made
    // Buys once through the driver and once by touch, since the two reach the button at different
    // points of the frame loop and both must save just once.
    for (const bool tapped : {false, true}) {
        SCOPED_TRACE(tapped ? "tapped in a frame" : "clicked by the driver between frames");
        Start(2048, 5000);
        const int price = Price("TileNormal256");
        OpenDialog("TileNormal256");
        Frames(1);  // lays the dialog out
        // The hook from the first round is still set while the second round starts, so its entries
        // are dropped before the purchase.
        saved.clear();
        prefs.onSave = [&] { saved.emplace_back(prefs.GetInt("Cash"), prefs.GetInt("HighScore")); };
        if (tapped) {
            // The rectangle is in the canvas's reference units, while touches are in screen
            // pixels; the reference scale converts between them.
            const engine::Vec2 at = engine->WorldRect(Object(BuyButton)).Center() * engine->ReferenceScale();
            engine->QueueTouch({0, engine::TouchPhase::Began, at});
            Frames(1);
            // The finger goes down and up in separate frames, at the same point, which makes it a
            // tap.
            engine->QueueTouch({0, engine::TouchPhase::Ended, at});
            Frames(1);
        } else {
            Click(BuyButton);
        }
        EXPECT_EQ(Count(Get(), 256), 1) << "the tile was bought";
        // Exactly one entry is allowed, holding the final state: payment, coin and score together.
        // At a price of 300, for example, it would be 5000 - 300 + 1 = 4701 coins, with 256 as the
        // best score.
        EXPECT_EQ(saved, (std::vector<std::pair<int, int>>{{5000 - price + 1, 256}}));
    }
}

TEST_F(ShopFixture, ABoughtTileJoinsTheScoreAfterThePurchaseSound) {
    struct Case {
        int best;
        const char* scoreSound;
    };
    // The score goes from 1000 to 1256. Against a record of 5000 that is an ordinary merge;
    // against 1100 it is a new record with its own sound.
    for (const Case c : {Case{5000, "merge"}, Case{1100, "merge_high"}}) {
        SCOPED_TRACE(c.best);
        Start(2048, 100000);
        // Set after the start, yet it counts: the record is compared with the stored value when
        // the score changes.
        prefs.SetInt("HighScore", c.best);
        Tracker().score = 1000;
        OpenDialog("TileNormal256");
        Click(BuyButton);
        EXPECT_EQ(Score(), 1256);
        EXPECT_EQ(SoundsPlayed(), (std::vector<std::string>{"success_purchase", c.scoreSound}));
        EXPECT_EQ(Object("Canvas/TopBar/ScoreBox/Value").GetComponent<engine::Animator>()->CurrentClip(), "Change");
    }
}

TEST_F(ShopFixture, ClosingTheShopClosesTheDialogForGood) {
    Start(2048, 0);
    OpenDialog("TileNormal64");
    Click("ShopCenterPanel/Card/CloseButton");
    EXPECT_FALSE(Shown(Shop));
    // Shown would be false just because the shop is hidden. The flag itself must be off, or the
    // dialog would reappear with the shop, which the reopening below confirms.
    EXPECT_FALSE(Object(Dialog).ActiveSelf());
    EXPECT_EQ(gm->State, GameState::Playing);
    Click("Canvas/ButtonRow/ShopButton");
    EXPECT_TRUE(Shown(Shop));
    EXPECT_FALSE(Shown(Dialog)) << "the shop opens on its items again";
}

TEST_F(ShopFixture, ALabelThatHoldsNoNumberLeavesTheDialogClosedAndNamesTheItem) {
    struct Case {
        const char* label;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Cell/Price/Value", "1 200", "the price '1 200' is not a plain decimal integer"},
        {"Cell/Price/Value", "", "the price '' is not a plain decimal integer"},
        {"Cell/Number", "2⁸", "the tile number '2⁸' is not a plain decimal integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Start(2048, 100000);
        // A good item first: a failed one must not leave the dialog selling it.
        OpenDialog("TileNormal64");
        // Changes the item's label while the dialog already offers another item, so the failed
        // click has an earlier selection to clear.
        Object(Items + "TileNormal256/" + c.label).GetComponent<engine::Label>()->text = c.text;
        Click(Items + "TileNormal256");
        EXPECT_FALSE(Shown(Dialog));
        // An empty list means nothing is selected.
        EXPECT_TRUE(Tiles().testIntegerList.empty());
        EXPECT_TRUE(log.Contains("shop item 6 'ShopCenterPanel/Card/Items/TileNormal256': " + std::string(c.expected)))
            << Errors();
        // The dialog is hidden, so its handler is called directly. With no selection it must
        // neither take coins nor close the shop.
        ASSERT_TRUE(Drive("call PurchaseTiles.CoinsPurchaseButtonClick")["ok"].get<bool>());
        EXPECT_EQ(Coins(), 100000) << "nothing to pay for";
        EXPECT_TRUE(Shown(Shop));
    }
    // The indexes just outside the valid range of 0 to 11. Both are logged and leave the dialog
    // closed.
    for (const char* index : {"12", "-1"}) {
        ASSERT_TRUE(Drive(std::string("call PurchaseTiles.ShowAlertPurchaseTile ") + index)["ok"].get<bool>());
        EXPECT_TRUE(log.Contains("shop item " + std::string(index) + " doesn't exist")) << index;
        EXPECT_FALSE(Shown(Dialog));
    }
}

TEST(ShopRules, APlainIntegerIsDigitsOnlyWithinThirtyTwoBits) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Leading zeros are allowed, so "007" is 7. Signs, spaces, separators and an empty text are
    // refused, as are non-ASCII bytes. 2147483647 is the largest value accepted; one more gives no
    // value instead of wrapping, and so does a number of twenty digits.
    const Case cases[] = {
        {"150", 150},        {"0", 0},          {"007", 7},           {"2147483647", 2147483647},
        {"", std::nullopt},  {"-5", std::nullopt}, {"+5", std::nullopt}, {" 5", std::nullopt},
        {"5 ", std::nullopt}, {"1,200", std::nullopt}, {"1.5", std::nullopt}, {"12a", std::nullopt},
        {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt}, {"\xef\xbc\x91", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(game::ParsePlainInteger(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace gametest
