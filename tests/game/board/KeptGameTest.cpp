// The game in progress kept in the store: its text, what writes and drops it, and the menu's
// Continue bringing it back on the shipped scenes. Each StartScene is a new run on the same store.
#include "game/board/KeptGame.h"

#include <atomic>
#include <functional>
#include <thread>

#include "engine/prefs/FilePreferenceStore.h"
#include "engine/ui/Label.h"
#include "game/score/ScoreTracker.h"
#include "tests/game/board/BoardTestSupport.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace gametest {

namespace {

const char* ContinueButton = "Canvas/MenuScreenPanel/StartButtons/ContinueButton";
const char* PlayButton = "Canvas/MenuScreenPanel/StartButtons/PlayButton";

// A 2 and a 4 in the top left corner, a 16 in the bottom right one.
const char* const Board25 = "1200000000000000000000004";
// Version, level, a score of 40 and the board, parted by single spaces. Each board character is
// one cell, row by row, and gives the power of two: '1' is 2, '4' is 16, 'a' is 1024, and '0' is
// an empty cell.
std::string Kept(const std::string& board, const char* level = "2048") {
    return std::string("v1 ") + level + " 40 " + board;
}

class KeptFixture : public BoardFixture {
protected:
    // Replaces the start of the scene in BoardFixture, so a test can fill the store before
    // anything reads it. Until Continue or NewGame has run, gm is null.
    void SetUp() override {}

    // A missing object or label gives a text that names the path, so the comparison fails with a
    // readable message and no null is followed.
    std::string Text(const std::string& path) {
        auto* o = engine->FindPath(path);
        return o && o->GetComponent<engine::Label>() ? o->GetComponent<engine::Label>()->text : "(no label at " + path + ")";
    }

    // A restart into the menu: whether it offers Continue.
    bool MenuOffersContinue() {
        StartScene("MainMenu");
        return engine->FindPath(ContinueButton)->ActiveSelf();
    }
    // The frames let the change of scene happen before the new manager is fetched. The delay isn't
    // touched, so a test that plays on sets it to 0 itself.
    void Continue() {
        Click(ContinueButton);
        Frames(2);
        ASSERT_EQ(engine->ActiveSceneName(), "MainScene");
        gm = game::GameManager::Instance;
        ASSERT_NE(gm, nullptr);
    }
    // The game scene as Play opens it, moves at once.
    void NewGame() {
        // The level comes from the store, so a test sets DifficultLevel before calling this.
        StartScene("MainScene");
        gm = game::GameManager::Instance;
        ASSERT_NE(gm, nullptr);
        gm->delay = 0;
    }
    void MoveLeft() {
        ASSERT_TRUE(Drive("key left")["ok"].get<bool>());
        Frames(2);
    }
};

}  // namespace

TEST(KeptGameText, ReadsWhatItWrites) {
    game::KeptGame kept{4096, 123456, {}};
    kept.numbers[0] = 2;
    kept.numbers[1] = 2048;
    // The largest power of two an int can hold, and so the highest cell the text must carry.
    // Digits end at 9 and letters go on from a = 10, which makes 30 a 'u'.
    kept.numbers[12] = 1 << 30;
    kept.numbers[24] = 1024;
    const std::string text = game::FormatKeptGame(kept);
    EXPECT_EQ(text, "v1 4096 123456 1b0000000000u00000000000a");
    std::string why;
    const auto back = game::ParseKeptGame(text, why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->level, 4096);
    EXPECT_EQ(back->score, 123456);
    EXPECT_EQ(back->numbers, kept.numbers);
    // A number that is no tile (set by hand) is written so that reading it drops the game.
    kept.numbers[3] = 3;
    EXPECT_FALSE(game::ParseKeptGame(game::FormatKeptGame(kept), why));
    EXPECT_NE(why.find("cell 4 of its board, '?', is no tile"), std::string::npos) << why;
}

TEST(KeptGameText, TheReplaysHeaderCountsWhatItsChunksHold) {
    game::KeptGame kept{1024, 36, {}};
    kept.numbers[0] = 4;
    kept.numbers[6] = 32;
    kept.replay.emplace();
    // The largest 64-bit unsigned value, to show that the seed survives the trip through decimal
    // text without loss.
    kept.replay->seed = 18446744073709551615ull;
    kept.replay->moves = "LLuRdD";
    kept.replay->purchases = {{0, 1, 4, 4}};
    kept.draws = 41;
    const std::string text = game::FormatKeptGame(kept);
    // After the board come the seed, the draws, the number of moves and the number of purchases.
    // On the board 4 is written as '2' in cell 1, and 32 as '5' in cell 7.
    EXPECT_EQ(text, "v2 1024 36 2000005000000000000000000 18446744073709551615 41 6 1");
    std::string why;
    const auto back = game::ParseKeptGame(text, why);
    ASSERT_TRUE(back && back->replay) << why;
    EXPECT_EQ(back->replay->seed, kept.replay->seed);
    EXPECT_EQ(back->draws, 41u);
    // The text holds just the counts; the moves themselves lie under keys of their own, and
    // ReadKeptGame brings the two together.
    EXPECT_EQ(back->moveCount, 6u);
    EXPECT_EQ(back->purchaseCount, 1u);
}

// The seed in the table is one more than 64 bits can hold. Its 20 digits are cut to 16 in the
// message, while the 11 digits of the score 99999999999 are shown whole.
TEST(KeptGameText, ATextThisVersionCantReadSaysWhy) {
    // On the board, 'v' would be 2 to the power 31, too large for an int, and capitals aren't read
    // as letters of the code. A board of zeros has nothing to move. The one of alternating 1 and 2
    // is full, and since a row has five cells the pattern shifts with every row, so no equal
    // numbers touch.
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "not the version v1"},
        {"v3 2048 40 " + std::string(Board25), "not the version v1 or v2"},
        {"v2 2048 40 " + std::string(Board25), "holds 4 fields, not the 8 of v2"},
        {"v2 2048 40 " + std::string(Board25) + " 18446744073709551616 3 1 0", "its seed '1844674407370955...' is not"},
        {"v2 2048 40 " + std::string(Board25) + " 7 -3 1 0", "draw count '-3' is not"},
        {"v2 2048 40 " + std::string(Board25) + " 7 3 x 0", "move count 'x' is not"},
        {"v2 2048 40 " + std::string(Board25) + " 7 3 50001 0", "50001 moves, more than 50000"},
        {"v2 2048 40 " + std::string(Board25) + " 7 3 2 1001", "1001 purchases, more than 1000"},
        {"garbage", "not the version v1"},
        {Kept("120"), "holds 3 cells, not 25"},
        {Kept("12" + std::string(22, '0') + "v"), "cell 25 of its board, 'v', is no tile"},
        {Kept("-2" + std::string(23, '0')), "cell 1 of its board, '-'"},
        {Kept("B2" + std::string(23, '0')), "cell 1 of its board, 'B'"},
        {Kept(std::string(25, '0')), "no move left"},
        {Kept("1212121212121212121212121"), "no move left"},
        {Kept(Board25, "512"), "level 512 is none of 1024, 2048 and 4096"},
        {"v1 2048 -1 " + std::string(Board25), "score '-1' is not a plain decimal number"},
        {"v1 2048 99999999999 " + std::string(Board25), "score '99999999999' is not"},
        {"v1 2048 40", "holds 3 fields, not the 4 of v1"},
        {"v1 2048 40 " + std::string(Board25) + " 9", "holds 5 fields"},
        {"v1 2048  40 " + std::string(Board25), "holds 5 fields"},
    };
    // Two spaces in a row make an empty field, which is why that text counts five. The reasons are
    // compared as parts of the message, so the wording around them may change.
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(game::ParseKeptGame(c.text, why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << "\n  said: " << why;
    }
}

TEST_F(KeptFixture, TheMenuContinuesTheBoardAndScoreOfTheLastMoveAsTheyWere) {
    prefs.SetInt("DifficultLevel", 2048);
    EXPECT_FALSE(MenuOffersContinue()) << "nothing kept yet";
    NewGame();
    // The move merges 2 + 2 into 4 and 8 + 8 into 16, which scores 20. Three tiles remain and one
    // new tile joins them, so 21 cells are empty, the number looked for after Continue.
    Set({{{2, 2, 0, 0, 0}, {0, 0, 0, 0, 0}, {8, 0, 8, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 4}}});
    MoveLeft();
    const Grid board = Get();
    const int score = Score();
    ASSERT_EQ(score, 20);
    // Taken after the move, so that the checks below show whether restoring the score pays coins
    // or raises the best score a second time.
    const int coins = prefs.GetInt("Cash", 0);
    const int best = prefs.GetInt("HighScore", 0);

    ASSERT_TRUE(MenuOffersContinue());
    const auto rect = Drive(std::string("rect ") + ContinueButton);
    const auto play = Drive(std::string("rect ") + PlayButton);
    ASSERT_TRUE(rect["ok"].get<bool>());
    // In these rects y grows downwards: the lower edge of Continue must not pass the upper edge of
    // Play.
    EXPECT_LE(rect["y"].get<double>() + rect["h"].get<double>(), play["y"].get<double>()) << "Continue sits above Play";
    // Drops the sounds made so far, so that the list checked below begins with Continue.
    engine->TakeSoundEvents();
    Continue();
    EXPECT_EQ(Get(), board) << "no new tile at the start";
    const auto state = Drive("state");
    EXPECT_EQ(state["state"], "Playing");
    EXPECT_EQ(state["score"], score);
    EXPECT_EQ(state["coins"], coins) << "the restored score earns no coin";
    EXPECT_EQ(state["emptyTiles"], 21);
    EXPECT_EQ(Text("Canvas/TopBar/ScoreBox/Value"), "20");
    EXPECT_EQ(prefs.GetInt("HighScore", 0), best);
    EXPECT_EQ(gm->savedHighScore, best);
    EXPECT_EQ(SoundsPlayed(), std::vector<std::string>{"theme"}) << "the game's music and no merge sound";

    // It plays on from there, and the next move is kept in turn.
    gm->delay = 0;
    // After a move to the left the tiles stand in the first column, so a move to the right is
    // certain to change the board.
    ASSERT_TRUE(Drive("key right")["ok"].get<bool>());
    Frames(2);
    EXPECT_NE(Get(), board);
    std::string why;
    const auto kept = game::ParseKeptGame(prefs.GetString(game::KeptGameKey), why);
    ASSERT_TRUE(kept) << why;
    // The kept numbers are one flat list, row by row: index 7 is row 1, column 2.
    for (size_t i = 0; i < 25; ++i) EXPECT_EQ(kept->numbers[i], Get()[i / 5][i % 5]) << i;
}

TEST_F(KeptFixture, ContinueTakesTheKeptLevelAndTheMenuShowsItAfterwards) {
    prefs.SetInt("DifficultLevel", 1024);
    // The kept level differs from the one in the store on purpose. Continue must write 4096 over
    // 1024, or the title, the shop and the menu would belong to another level than the board.
    prefs.SetString(game::KeptGameKey, Kept(Board25, "4096"));
    ASSERT_TRUE(MenuOffersContinue());
    Continue();
    EXPECT_EQ(prefs.GetInt("DifficultLevel", 0), 4096);
    EXPECT_EQ(Text("Canvas/Title"), "4096");
    EXPECT_TRUE(engine->FindPath("ShopCenterPanel/Card/Items/TileHard1024")->ActiveSelf());
    EXPECT_FALSE(engine->FindPath("ShopCenterPanel/Card/Items/TileEasy32")->ActiveSelf());
    StartScene("MainMenu");
    EXPECT_EQ(Text("Canvas/LevelSelector/LevelText"), "Hard");
}

TEST_F(KeptFixture, AnEndedOrLeftGameIsNotOfferedAgain) {
    using Action = std::function<void()>;
    // Returns an action to be run later, so the two pointers are captured by value; they point to
    // string literals, which last as long as the program.
    const auto confirm = [this](const char* button, const char* panel) {
        return [=, this] {
            Click(button);
            Click(std::string(panel) + "/Card/ConfirmButton");
            Frames(2);
        };
    };
    // The won board makes 1024 + 1024 = 2048. On the lost board 64 + 64 becomes 128 and frees the
    // top left cell. The new 2 or 4 fills it, and then no two equal numbers touch. The other cases
    // first make a plain merge, so that a game is kept before the player leaves it.
    const struct {
        const char* name;
        Grid board;
        const char* key;
        Action then;
    } cases[] = {
        {"won", {{{1024, 1024, 0, 0, 0}}}, "left", nullptr},
        {"lost",
         {{{64, 64, 16, 8, 16}, {32, 512, 32, 512, 32}, {512, 32, 512, 32, 512}, {32, 512, 32, 512, 32}, {512, 32, 512, 32, 512}}},
         "right",
         nullptr},
        {"new game", {{{2, 2, 0, 0, 0}}}, "left", confirm("Canvas/ButtonRow/NewGameButton", "AlertRestartGamePanel")},
        {"main menu", {{{2, 2, 0, 0, 0}}}, "left", confirm("Canvas/ButtonRow/MenuButton", "AlertDialogPanel")},
        {"Play in the menu", {{{2, 2, 0, 0, 0}}}, "left", [this] {
             // Makes sure there was a game to continue, so that it is Play that drops it.
             ASSERT_TRUE(MenuOffersContinue());
             Click(PlayButton);
             Frames(2);
             EXPECT_EQ(Drive("state")["emptyTiles"], 23) << "a new game";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each begins with an emptied store and nothing is left
        // over from the case before.
        prefs.DeleteAll();
        prefs.SetInt("DifficultLevel", 2048);
        NewGame();
        Set(c.board);
        ASSERT_TRUE(Drive(std::string("key ") + c.key)["ok"].get<bool>());
        Frames(2);
        // Without an action, the end of the game itself has to drop the kept game.
        if (c.then) c.then();
        // Where a new game is already on screen, it has made no move yet, and so nothing is kept
        // for it either.
        EXPECT_FALSE(prefs.HasKey(game::KeptGameKey));
        EXPECT_FALSE(MenuOffersContinue());
    }
}

TEST_F(KeptFixture, AKeptGameThatCantBeReadIsDroppedWithALogLineAndTheGameStartsAsNew) {
    // Each text breaks another rule: too few cells, an unknown version, a character that is no
    // tile, a level that doesn't exist, and bytes that aren't text.
    const std::string damaged[] = {
        Kept("120"), "v9 2048 40 " + std::string(Board25), Kept("12" + std::string(21, '0') + "?0"), Kept(Board25, "300"),
        std::string("\xff\xfe binary"),
    };
    std::string why;
    game::ParseKeptGame("\xff\xfe binary", why);
    EXPECT_EQ(why, "it begins '?" "?', not the version v1 or v2") << "the log shows no raw bytes";
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        // The menu and the game scene are each started directly on the damaged text, so both have
        // to cope with it without the other having run first.
        for (const char* scene : {"MainMenu", "MainScene"}) {
            prefs.DeleteAll();
            prefs.SetString(game::KeptGameKey, text);
            // Clears the log, so that the message found below comes from this start.
            log.TakeLines();
            StartScene(scene);
            EXPECT_NE(Errors().find("the kept game in GameInProgress can't be read ("), std::string::npos) << Errors();
            EXPECT_FALSE(prefs.HasKey(game::KeptGameKey));
            if (std::string(scene) == "MainMenu") {
                EXPECT_FALSE(engine->FindPath(ContinueButton)->ActiveSelf());
                EXPECT_TRUE(engine->FindPath(PlayButton)->ActiveSelf());
            } else {
                EXPECT_EQ(Drive("state")["emptyTiles"], 23) << "two new tiles, as a new game";
                EXPECT_EQ(Score(), 0);
            }
        }
    }
    // A number stored under the key is no kept game either.
    prefs.DeleteAll();
    // Here the value has the wrong type and there is no text to parse, so the message gives a
    // reason of its own.
    prefs.SetInt(game::KeptGameKey, 7);
    EXPECT_FALSE(MenuOffersContinue());
    EXPECT_NE(Errors().find("(it is not a text)"), std::string::npos) << Errors();
}

TEST_F(KeptFixture, TheReplaySoFarComesBackAcrossItsChunksAndADamagedChunkCostsOnlyTheReplay) {
    StartScene("MainMenu");
    game::KeptGame kept{2048, 40, {}};
    // Sets the first two cells; the remaining 23 become 0.
    kept.numbers = {2, 4};
    kept.replay.emplace();
    kept.replay->seed = 99;
    // The same object goes through all 600 calls, as the chunks grow with the game.
    game::KeptChunks stored;
    // Kept move by move, as the game keeps it, well past a chunk of each.
    for (int m = 0; m < 600; ++m) {
        kept.replay->moves.push_back("LrUd"[m % 4]);
        // A purchase at every eighth move, from 0 to 592, makes 75. The remainders keep the item
        // below 12 and the row and column below 5.
        if (m % 8 == 0) kept.replay->purchases.push_back({static_cast<std::uint32_t>(m), m % 12, m % 5, (m / 5) % 5});
        kept.draws = static_cast<std::uint64_t>(2 * m + 4);
        game::StoreKeptGame(*engine, kept, stored);
    }
    ASSERT_EQ(kept.replay->purchases.size(), 75u);
    // Chunks are numbered from 0 and hold 256 moves, so the third one takes the last 88 and there
    // is no fourth.
    EXPECT_EQ(prefs.GetString(std::string(game::KeptGameKey) + ".moves.2").size(), 88u) << "600 = 256 + 256 + 88";
    EXPECT_FALSE(prefs.HasKey(std::string(game::KeptGameKey) + ".moves.3"));
    auto back = game::ReadKeptGame(*engine);
    ASSERT_TRUE(back && back->replay) << Errors();
    EXPECT_EQ(back->replay->moves, kept.replay->moves);
    ASSERT_EQ(back->replay->purchases.size(), kept.replay->purchases.size());
    for (size_t i = 0; i < kept.replay->purchases.size(); ++i) {
        EXPECT_EQ(back->replay->purchases[i].before, kept.replay->purchases[i].before) << i;
        EXPECT_EQ(back->replay->purchases[i].item, kept.replay->purchases[i].item) << i;
        EXPECT_EQ(back->replay->purchases[i].row, kept.replay->purchases[i].row) << i;
        EXPECT_EQ(back->replay->purchases[i].col, kept.replay->purchases[i].col) << i;
    }
    // The draws of the last round, where m is 599: 2 * 599 + 4.
    EXPECT_EQ(back->draws, 1202u);

    // A chunk cut short: the board and score go on, the replay doesn't, and its chunks go.
    prefs.SetString(std::string(game::KeptGameKey) + ".moves.1", "LR");
    log.TakeLines();
    back = game::ReadKeptGame(*engine);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->replay);
    EXPECT_EQ(back->numbers, kept.numbers);
    EXPECT_NE(Errors().find("GameInProgress.moves.1 holds 2 moves, not 256"), std::string::npos) << Errors();
    // Both kinds of chunk go, though just one was damaged; a list of purchases means nothing
    // without its moves.
    EXPECT_FALSE(prefs.HasKey(std::string(game::KeptGameKey) + ".moves.0"));
    EXPECT_FALSE(prefs.HasKey(std::string(game::KeptGameKey) + ".bought.0"));

    // Dropping the kept game takes its chunks with it.
    game::KeptChunks fresh;
    // The earlier chunks are gone from the store, so the game is stored with a fresh KeptChunks
    // and not with the one that saw them written.
    game::StoreKeptGame(*engine, kept, fresh);
    game::DropKeptGame(*engine);
    EXPECT_FALSE(prefs.HasKey(game::KeptGameKey));
    EXPECT_FALSE(prefs.HasKey(std::string(game::KeptGameKey) + ".moves.0"));
    EXPECT_FALSE(prefs.HasKey(std::string(game::KeptGameKey) + ".bought.1"));
}

TEST_F(KeptFixture, AChangeOfLanguageOnTheGameScreenContinuesTheBoard) {
    prefs.SetInt("DifficultLevel", 2048);
    NewGame();
    Set({{{2, 2, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 8}}});
    MoveLeft();
    const Grid board = Get();
    const int score = Score();
    // The language is changed as a player would do it, through the settings panel. The scene
    // starts again with it, so gm is fetched anew before the board is read.
    Click("Canvas/ButtonRow/SettingsButton");
    ASSERT_TRUE(Drive("select SettingsPanel/Card/Rows/LanguageRow/Dropdown 2")["ok"].get<bool>());
    Frames(2);
    ASSERT_EQ(engine->ActiveSceneName(), "MainScene");
    gm = game::GameManager::Instance;
    // Shows that the choice took effect; without this the board would also be equal if nothing had
    // happened.
    EXPECT_NE(prefs.GetInt("_language_index", 0), 0);
    EXPECT_EQ(Get(), board);
    EXPECT_EQ(Score(), score);
    EXPECT_EQ(Drive("state")["state"], "Playing");
}

// A store over the real file system that counts the journal's writes on the game's thread.
class CountingFileSystem final : public engine::ForwardingFileSystem {
public:
    // Stands between the store and a real file: Append is counted and passed on, Truncate and Sync
    // are just passed on.
    struct File final : engine::WritableFile {
        File(CountingFileSystem& owner, std::unique_ptr<engine::WritableFile> f) : fs(owner), inner(std::move(f)) {}
        engine::IoResult Append(std::string_view data) override {
            // Appends made on other threads are left out, so work in the background can't change
            // the count.
            if (std::this_thread::get_id() == fs.mainThread) ++fs.appends;
            return inner->Append(data);
        }
        engine::IoResult Truncate(std::uint64_t size) override { return inner->Truncate(size); }
        engine::IoResult Sync() override { return inner->Sync(); }
        // A reference, so the file system must outlive the files it hands out.
        CountingFileSystem& fs;
        std::unique_ptr<engine::WritableFile> inner;
    };
    // The qualified call reaches the base class and not this override. It has filled f by the time
    // Wrap runs, and Wrap takes f by reference and so sees the opened file.
    engine::IoResult OpenAppend(const std::filesystem::path& p, std::unique_ptr<engine::WritableFile>& f) override {
        return Wrap(ForwardingFileSystem::OpenAppend(p, f), f);
    }
    engine::IoResult CreateTruncated(const std::filesystem::path& p, std::unique_ptr<engine::WritableFile>& f) override {
        return Wrap(ForwardingFileSystem::CreateTruncated(p, f), f);
    }

    std::atomic<int> appends{0};
    // Taken when the object is made, so it has to be created on the thread that runs the game.
    std::thread::id mainThread = std::this_thread::get_id();

private:
    // On success the opened file moves into a counting File that takes its place in f; on failure
    // f stays as the base call left it.
    engine::IoResult Wrap(engine::IoResult result, std::unique_ptr<engine::WritableFile>& f) {
        if (result.Ok()) f = std::make_unique<File>(*this, std::move(f));
        return result;
    }
};

TEST(KeptGameWrites, AMoveAndAPurchaseEachWriteOnceWithTheKeptGame) {
    reliability::ScratchFolder folder("karvo-kept");
    CountingFileSystem disk;
    engine::Log storeLog;
    storeLog.echoToStderr = false;
    // The store gets pointers to the log and the file system. Both are declared before it and are
    // therefore destroyed after it.
    engine::FilePreferenceStore store(folder.path, &storeLog, &disk);
    store.SetInt("DifficultLevel", 2048);
    // Coins for the purchase case, in the store before the game starts.
    store.SetInt("Cash", 5000);
    reliability::HeadlessGame game(store, 3);
    ASSERT_TRUE(game.Start("MainScene"));
    auto* gm = game::GameManager::Instance;
    gm->delay = 0;
    // The first move merges and so changes the score too, the second just slides a 2 along the top
    // row, and the third case changes the board without a move. In all three one append must do.
    const struct {
        const char* name;
        std::vector<const char*> commands;
    } cases[] = {
        {"a move with merges", {"setboard 2 2 4 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "key left", "frames 1"}},
        {"a move that only slides", {"setboard 0 0 0 0 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "key left", "frames 1"}},
        {"a purchase",
         {"click Canvas/ButtonRow/ShopButton", "click ShopCenterPanel/Card/Items/TileNormal64",
          "click ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = store.GetString(game::KeptGameKey);
        // Run before the count is taken, so that a write still due from the start or the case
        // before isn't charged to this one.
        game.engine->RunFrame();
        const int writes = disk.appends;
        for (const char* command : c.commands) {
            const std::string answer = game.driver->Execute(command).ToLine();
            ASSERT_NE(answer.find("\"ok\":true"), std::string::npos) << command << ": " << answer;
        }
        // Coins, score and board must go out in a single append. With separate ones, a stop
        // between them could leave the kept board and the coins out of step.
        EXPECT_EQ(disk.appends - writes, 1);
        // The count alone would also be met by a write that held just the coins, so the kept text
        // must have changed as well.
        EXPECT_NE(store.GetString(game::KeptGameKey), before) << "the kept game came with the write";
    }
    EXPECT_EQ(reliability::ErrorLines(storeLog), "");
}

}  // namespace gametest
