/*
 * Runs one game on the five by five board, from scene start to end panel. Awake restores or seeds
 * the game, Start builds the lines of tiles, and Move then resolves a direction either at once or
 * in timed steps. Both ways meet in EndMove, which records the move, places a new tile, looks for
 * the end and stores the game. The seeded generator and the recording must stay in step, because a
 * continued game and its replay are rebuilt from the seed, the draws and the moves. State,
 * isGameOver, ended and paused together decide whether play may go on.
 */
#include "game/board/GameManager.h"

#include "BuildSettings.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/board/Tile.h"
#include "game/menu/LevelSelector.h"
#include "game/messages/Toast.h"
#include "game/score/ScoreTextAnimation.h"
#include "game/score/ScoreTracker.h"
#include "game/shop/PurchaseTiles.h"
#include "game/social/PlayServices.h"
#include "game/sound/AudioManager.h"
#include "game/text/GameMultiLang.h"
#include "platform/Services.h"

namespace game {

// The strings are the names under which scene data sets these fields and calls these handlers, so
// a changed string must be changed in the scenes too.
void GameManager::Describe(engine::TypeBuilder<GameManager>& t) {
    t.Field("delay", &GameManager::delay)
        .Field("YouWonText", &GameManager::YouWonText)
        .Field("GameOverText", &GameManager::GameOverText)
        .Field("ShopCenterPanel", &GameManager::ShopCenterPanel)
        .Field("InventoryPanel", &GameManager::InventoryPanel)
        .Field("WonCashObj", &GameManager::WonCashObj)
        .Field("GameOverScoreText", &GameManager::GameOverScoreText)
        .Field("TipText", &GameManager::TipText)
        .Field("LevelStatus", &GameManager::LevelStatus)
        .Field("LevelStatusGameOver", &GameManager::LevelStatusGameOver)
        .Field("LevelStatusShop", &GameManager::LevelStatusShop)
        .Field("GameTitleText", &GameManager::GameTitleText)
        .Field("NewHighScoreText", &GameManager::NewHighScoreText)
        .Field("ShareHighScoreButton", &GameManager::ShareHighScoreButton)
        .Field("GameOverPanel", &GameManager::GameOverPanel)
        .Field("AlertDialogPanel", &GameManager::AlertDialogPanel)
        .Field("AlertRestartGamePanel", &GameManager::AlertRestartGamePanel)
        .Field("Confettis", &GameManager::Confettis)
        .Handler("PauseGame", &GameManager::PauseGame)
        .Handler("ResumeGame", &GameManager::ResumeGame)
        .Handler("NewGameButtonHandler", &GameManager::NewGameButtonHandler)
        .Handler("GoToMainMenu", &GameManager::GoToMainMenu)
        .Handler("ShowShopCenter", &GameManager::ShowShopCenter)
        .Handler("HideShopCenter", &GameManager::HideShopCenter)
        .Handler("ShowInventory", &GameManager::ShowInventory)
        .Handler("HideInventory", &GameManager::HideInventory)
        .Handler("ShowAlertRestartGame", &GameManager::ShowAlertRestartGame)
        .Handler("HideAlertRestartGame", &GameManager::HideAlertRestartGame)
        .Handler("ShowAlertGoToMainMenu", &GameManager::ShowAlertGoToMainMenu)
        .Handler("HideAlertGoToMainMenu", &GameManager::HideAlertGoToMainMenu);
}

// ---- scene set-up ----

void GameManager::Awake() {
    moveRunning = paused = ended = wonReported = leaving = submitted = false;
    lineMoveComplete = {true, true, true, true, true};
    AllTiles = {};
    columns.clear();
    rows.clear();
    EmptyTiles.clear();
    Instance = this;
    // Before any Start: the tiles' small numbers, the shop's items and the labels all read the
    // stored level, and a continued game plays at its own.
    kept = ReadKeptGame(engine());
    keptChunks = kept && kept->replay ? KeptChunks{kept->moveCount, kept->purchaseCount} : KeptChunks{};
    if (kept && engine().Prefs().GetInt("DifficultLevel", 0) != kept->level)
        engine().Prefs().SetInt("DifficultLevel", kept->level);
    StartRecording();
}

void GameManager::StartRecording() {
    // Before Start places the first two tiles: they are the seed's first draws, as the score
    // server's replay makes them.
    engine::Random& random = engine().GetRandom();
    if (kept && kept->replay) {
        random.Seed(kept->replay->seed);
        // Skipping the draws already made puts the generator where the kept game left it, so the
        // next tiles are those the uninterrupted game would have got.
        random.Skip(kept->draws);
        recording = kept->replay;
        recording->version = build::AppVersion;
        return;
    }
    // A generator seeded just now and not drawn from (--seed, the driver's seed) gives this game
    // its seed; otherwise the platform's entropy does, or, in a run without one, the generator.
    std::uint64_t seed = random.LastSeed();
    if (random.Draws() > 0) {
        platform::Services* services = platform::ServicesOf(engine());
        seed = services && services->entropy ? services->entropy->NewSeed() : random.Next();
    }
    random.Seed(seed);
    // From here an empty recording means that this game has no replay; every later use tests for
    // that.
    recording.reset();
    // A game an earlier build kept has no replay to continue: it is played on, never submitted.
    if (kept) return;
    recording.emplace();
    recording->version = build::AppVersion;
    recording->seed = seed;
    recording->level = StoredLevel(engine());
}

void GameManager::Start() {
    engine().SetScreenNeverSleeps(true);
    savedHighScore = engine().Prefs().GetInt("HighScore", 0);
    // Tiles enter EmptyTiles in the order they are found. Generate picks by index in that list, so
    // the order decides which cell a draw stands for.
    for (Tile* tile : engine().FindObjectsOfType<Tile>()) {
        tile->Number(0);
        // Scene data is validated to hold each cell once; a bad file must still not write out of bounds.
        if (tile->indRow < 0 || tile->indRow > 4 || tile->indCol < 0 || tile->indCol > 4) {
            engine().GetLog().Error("tile '" + tile->gameObject().Path() + "' lies outside the board");
            continue;
        }
        AllTiles[static_cast<size_t>(tile->indRow)][static_cast<size_t>(tile->indCol)] = tile;
        EmptyTiles.push_back(tile);
    }
    // Rows and columns hold pointers to the same tiles, so a change made through one shows in the
    // other. Columns run from top to bottom, which makes Up the direction toward index 0, as Left
    // is for rows.
    for (size_t c = 0; c < 5; ++c)
        columns.push_back({AllTiles[0][c], AllTiles[1][c], AllTiles[2][c], AllTiles[3][c], AllTiles[4][c]});
    for (size_t r = 0; r < 5; ++r) rows.push_back(AllTiles[r]);
    State = GameState::Playing;
    mLevelSelector = LevelSelector::Instance;
    // The card is measured here, before an end panel has been laid out, so that Apply starts from
    // the scene's own places.
    if (WonCashObj) endPanel.Capture(WonCashObj->Parent());
    FillDifficultyLabels();
    // A continued game gets no new tiles: its first two are already on the board, and more draws
    // would put the generator out of step.
    if (kept) {
        ContinueKeptGame(*kept);
    } else {
        Generate();
        Generate();
    }
}

void GameManager::ContinueKeptGame(const KeptGame& game) {
    // Index i counts cells row by row, as KeepGame wrote them: 13 is row 2, column 3.
    for (size_t i = 0; i < game.numbers.size(); ++i)
        if (Tile* tile = AllTiles[i / 5][i % 5]) tile->Number(game.numbers[i]);
    UpdateEmptyTiles();
    if (ScoreTracker::Instance) ScoreTracker::Instance->ShowKeptScore(game.score);
    engine().GetLog().Info("the kept game continues at score " + std::to_string(game.score));
}

void GameManager::Update() {
    // Follows State once a frame, so it lags a stepped move's start. Slides made before it turns
    // true play the swipe sound and later ones don't; a move resolved at once never sets that
    // state.
    isMoving = State == GameState::WaitingForMoveToEnd;
}

void GameManager::OnDestroy() {
    engine().Prefs().Save();
    State = GameState::Playing;
    isGameOver = false;
    // Cleared only if it still points here, so a manager that has already taken its place keeps
    // it.
    if (Instance == this) Instance = nullptr;
}

void GameManager::FillDifficultyLabels() {
    if (!mLevelSelector) return;
    const int level = StoredLevel(engine());
    const char* tipKey;
    const char* levelKey;
    int goal;
    // The stored level is itself the number of the tile to reach, which is why it can be compared
    // with the selector's values and shown as the goal.
    if (level == mLevelSelector->Easy()) {
        tipKey = "TIP_1024", levelKey = "LEVEL_EASY", goal = mLevelSelector->Easy();
    } else if (level == mLevelSelector->Normal()) {
        tipKey = "TIP_2048", levelKey = "LEVEL_NORMAL", goal = mLevelSelector->Normal();
    } else if (level == mLevelSelector->Hard()) {
        tipKey = "TIP_4096", levelKey = "LEVEL_HARD", goal = mLevelSelector->Hard();
    } else {
        // An unknown level leaves the labels with the scene's own texts.
        return;
    }
    if (TipText) TipText->text = GameMultiLang::GetTraduction(tipKey);
    if (LevelStatus) {
        LevelStatus->text = GameMultiLang::GetTraduction("LEVEL_TITLE") + ": <b>" + GameMultiLang::GetTraduction(levelKey) + "</b>";
        if (LevelStatusShop) LevelStatusShop->text = LevelStatus->text;
        if (LevelStatusGameOver) LevelStatusGameOver->text = LevelStatus->text;
    }
    if (GameTitleText) GameTitleText->text = std::to_string(goal);
}

// ---- move rules ----

void GameManager::Move(MoveDirection md) {
    // A second stepped move over a running one would end both at the first one's end.
    if (moveRunning) return;
    // Only a move on a board in play is the replay's (the score server refuses any other).
    const bool counts = State == GameState::Playing;
    engine().GetLog().Info(Name(md), " move.");
    moveMade = false;
    news = MoveNews{};
    news.direction = md;
    // Read once a move: every merge compares against it.
    goalTile = StoredLevel(engine());
    // Without this, tiles merged in the last move would refuse to merge in this one.
    ResetMergedFlags();
    if (delay > 0) {
        StartCoroutine(MoveStepped(md, counts));
        return;
    }
    // Every merge saves the score and coins; the move writes them once.
    engine::SaveBatch oneWrite(engine().Prefs());
    // Left and Right work on rows, Up and Down on columns. Left and Up pack toward index 0, Right
    // and Down toward index 4, so one line routine serves all four directions.
    const bool alongRows = md == MoveDirection::Left || md == MoveDirection::Right;
    const bool towardZero = md == MoveDirection::Left || md == MoveDirection::Up;
    // Each line is resolved even after another has moved; a single changed line makes the whole
    // move count. Before Start there are no lines, and nothing moves.
    for (size_t i = 0; i < rows.size(); ++i) {
        const TileLine& line = alongRows ? rows[i] : columns[i];
        if (ResolveLine(line, towardZero)) moveMade = true;
    }
    EndMove(md, counts);
}

// Finishes a move of either kind. The letter is recorded before AfterMove, because AfterMove
// stores or submits the recording and must find this move in it.
void GameManager::EndMove(MoveDirection md, bool counts) {
    if (counts && recording) {
        if (recording->moves.size() >= replay::MaxMoves) {
            ForgetReplay("the game passed the replay's bound of moves");
        } else {
            static constexpr char Letters[] = {'L', 'R', 'U', 'D'};
            // The letters must stand in the order of MoveDirection's values. Capitals mark moves
            // that changed the board and small letters blocked ones: a Right that shifts nothing
            // is kept as 'r'.
            const char letter = Letters[static_cast<int>(md) % 4];
            // A blocked move is kept with the next move that changes the board: alone it would
            // change nothing a resumed game needs.
            recording->moves.push_back(moveMade ? letter : static_cast<char>(letter - 'A' + 'a'));
        }
    }
    // A blocked move brings no new tile and uses no random draw, but is still announced.
    if (moveMade) AfterMove();
    AnnounceMove();
}

void GameManager::AnnounceMove() {
    const int score = ScoreTracker::Instance ? ScoreTracker::Instance->Score() : 0;
    // Worded only when read: the next move starts its news afresh.
    engine().Announce([news = std::move(news), moved = moveMade, score] { return DescribeMove(news, moved, score); });
}

// The order matters: Generate picks from the refreshed list, CanMove must see the new tile because
// it may fill the last gap, and KeepGame stores the board and draw count with that tile included.
void GameManager::AfterMove() {
    UpdateEmptyTiles();
    Generate();
    if (!CanMove()) GameOver();
    KeepGame();
}

// Stores a game still in play, or drops the stored one once the game has ended or is being left.
// An ended game also hands in its replay here.
void GameManager::KeepGame() {
    if (ended || leaving) {
        DropKeptGame(engine());
        // Called once the move or purchase that ended the game is complete: its board is final.
        if (ended) SubmitReplay();
        return;
    }
    KeptGame game;
    game.level = StoredLevel(engine());
    game.score = ScoreTracker::Instance ? ScoreTracker::Instance->Score() : 0;
    for (size_t i = 0; i < game.numbers.size(); ++i)
        if (Tile* tile = AllTiles[i / 5][i % 5]) game.numbers[i] = tile->Number();
    // Saved after the new tile's draws, so that StartRecording can skip exactly this many when the
    // game is continued.
    game.draws = engine().GetRandom().Draws();
    // Lent for the write, not copied: the replay grows by a letter a move and holds thousands.
    game.replay = std::move(recording);
    StoreKeptGame(engine(), game, keptChunks);
    // Must be taken back, or the next move would be recorded into an emptied replay.
    recording = std::move(game.replay);
}

// The recording itself holds only seed, level, moves and purchases as the game goes on. Score and
// board are filled into a copy at the moment of asking, with 0 for a cell without a tile.
std::optional<replay::Replay> GameManager::ReplayNow() const {
    if (!recording) return std::nullopt;
    replay::Replay now = *recording;
    now.score = ScoreTracker::Instance ? ScoreTracker::Instance->Score() : 0;
    for (size_t r = 0; r < 5; ++r)
        for (size_t c = 0; c < 5; ++c) now.board[r][c] = AllTiles[r][c] ? AllTiles[r][c]->Number() : 0;
    return now;
}

void GameManager::ForgetReplay(const char* why) {
    // Later calls find no recording and do nothing, so the reason is logged once.
    if (!recording) return;
    recording.reset();
    engine().GetLog().Info(std::string("this game's replay is no longer kept or sent: ") + why);
}

void GameManager::SubmitReplay() {
    if (submitted || !recording) return;
    // Set before the service is looked up: a game gets one attempt, even if no service takes it.
    submitted = true;
    platform::Services* services = platform::ServicesOf(engine());
    platform::GameServices* service = services ? services->gameServices : nullptr;
    if (service && service->TakesReplays()) service->SubmitReplay(replay::ReplayToJson(*ReplayNow()).dump());
}

bool GameManager::MakeOneMoveDownIndex(const TileLine& LineOfTiles) {
    return MakeOneMove(LineOfTiles, 0, +1);
}

bool GameManager::MakeOneMoveUpIndex(const TileLine& LineOfTiles) {
    return MakeOneMove(LineOfTiles, 4, -1);
}

// Makes at most one slide or merge and reports whether it did; callers repeat it until it returns
// false. The scan looks at four neighbouring pairs beginning at the wall the tiles move to: (0,1)
// to (3,4) with step +1, (4,3) to (1,0) with step -1.
bool GameManager::MakeOneMove(const TileLine& line, int first, int step) {
    for (int k = 0, i = first; k < 4; ++k, i += step) {
        if (isGameOver) continue;
        Tile* a = line[static_cast<size_t>(i)];
        Tile* b = line[static_cast<size_t>(i + step)];
        if (!a || !b) continue;
        if (a->Number() == 0 && b->Number() != 0) {
            if (!isMoving && AudioManager::Instance) AudioManager::Instance->PlaySound("swipe");
            a->Number(b->Number());
            b->Number(0);
            return true;
        }
        if (a->Number() == 0) continue;
        // The flags limit a tile to one merge a move, so a line of 2 2 4 gives 4 4 and not 8.
        if (a->Number() == b->Number() && !a->mergedThisTurn && !b->mergedThisTurn) {
            // Saturating, as coins are: a 2^30 merge must not wrap to a negative tile or score.
            a->Number(SaturatingAdd(a->Number(), a->Number()));
            b->Number(0);
            Merged(*a, a->Number());
            return true;
        }
    }
    return false;
}

// Shared by both ways of resolving a line. The value is passed in because ResolveLine calls this
// before the tile itself has its new number.
void GameManager::Merged(Tile& a, int value) {
    a.mergedThisTurn = true;
    // Merges beyond the array's size still score; they are only left out of the announcement.
    if (news.mergeCount < static_cast<int>(news.merged.size())) news.merged[static_cast<size_t>(news.mergeCount++)] = value;
    a.PlayMergeAnimation();
    if (auto* animation = engine().FindObjectOfType<ScoreTextAnimation>()) animation->animate();
    if (ScoreTracker::Instance) ScoreTracker::Instance->Score(SaturatingAdd(ScoreTracker::Instance->Score(), value));
    // Comes after the score is added, since YouWon reads the score for the panel, the coins and
    // the report.
    if (value == goalTile) YouWon();
}

// Resolves a whole line at once and tells whether anything changed. Toward zero, 2 2 4 0 0 first
// merges to 4 0 4 0 0, then slides to 4 4 0 0 0; there it stops, because the first 4 was merged
// this turn.
bool GameManager::ResolveLine(const TileLine& line, bool towardZero) {
    std::array<int, 5> numbers{};
    for (size_t k = 0; k < 5; ++k) {
        if (!line[k]) continue;
        numbers[k] = line[k]->Number();
        // A number without style logs at every restyle: such a line goes step by step.
        if (numbers[k] != 0 && StyleIndex(numbers[k]) < 0) {
            bool moved = false;
            while (MakeOneMove(line, towardZero ? 0 : 4, towardZero ? +1 : -1)) moved = true;
            return moved;
        }
    }
    // The same single steps as MakeOneMove, on the numbers alone, each sounding and scoring as it
    // happens; the tiles are restyled once, at the line's end.
    const int first = towardZero ? 0 : 4;
    const int step = towardZero ? +1 : -1;
    bool moved = false;
    // After each action the scan starts again at the wall. With all five tiles present, a merge is
    // reached only when the cells nearer the wall are filled, so a merged tile never slides on and
    // its flag stays with the right cell.
    for (bool acted = true; acted;) {
        acted = false;
        // A merge that wins sets isGameOver, which ends the scan here. The numbers reached so far
        // are still written to the tiles below.
        for (int k = 0, i = first; k < 4 && !isGameOver; ++k, i += step) {
            Tile* a = line[static_cast<size_t>(i)];
            Tile* b = line[static_cast<size_t>(i + step)];
            if (!a || !b) continue;
            int& na = numbers[static_cast<size_t>(i)];
            int& nb = numbers[static_cast<size_t>(i + step)];
            if (na == 0 && nb != 0) {
                if (!isMoving && AudioManager::Instance) AudioManager::Instance->PlaySound("swipe");
                na = nb;
                nb = 0;
                acted = true;
                break;
            }
            if (na != 0 && na == nb && !a->mergedThisTurn && !b->mergedThisTurn) {
                na = SaturatingAdd(na, na);
                nb = 0;
                Merged(*a, na);
                acted = true;
                break;
            }
        }
        moved |= acted;
    }
    for (size_t k = 0; k < 5; ++k)
        if (line[k] && line[k]->Number() != numbers[k]) line[k]->Number(numbers[k]);
    return moved;
}

void GameManager::ResetMergedFlags() {
    for (auto& row : AllTiles)
        for (Tile* tile : row)
            if (tile) tile->mergedThisTurn = false;
}

// Rebuilds the list row by row. Whatever changes tile numbers must call this before Generate or
// CanMove relies on the list.
void GameManager::UpdateEmptyTiles() {
    EmptyTiles.clear();
    for (auto& row : AllTiles)
        for (Tile* tile : row)
            if (tile && tile->Number() == 0) EmptyTiles.push_back(tile);
}

void GameManager::Generate() {
    if (EmptyTiles.empty()) return;
    auto& random = engine().GetRandom();
    // Two draws for each new tile, the cell first and then its value. Changing their number or
    // order would give continued games and replays other tiles.
    const int k = random.Range(0, static_cast<int>(EmptyTiles.size()));
    const int v = random.Range(0, 10);
    Tile* tile = EmptyTiles[static_cast<size_t>(k)];
    // One of the ten values, 0, gives a 4; the other nine give a 2.
    tile->Number(v == 0 ? 4 : 2);
    tile->PlayAppearAnimation();
    news.newTile = tile->Number();
    news.newRow = tile->indRow;
    news.newColumn = tile->indCol;
    // Keeps the list true without a rebuild, which Start relies on when it calls Generate twice in
    // a row.
    EmptyTiles.erase(EmptyTiles.begin() + k);
}

// Relies on an up-to-date EmptyTiles. On a full board a move exists only if two neighbours are
// equal, so each pair is compared once, first down the columns and then along the rows.
bool GameManager::CanMove() {
    if (!EmptyTiles.empty()) return true;
    auto number = [&](size_t r, size_t c) { return AllTiles[r][c] ? AllTiles[r][c]->Number() : -1; };
    for (size_t c = 0; c < 5; ++c)
        for (size_t r = 0; r < 4; ++r)
            if (number(r, c) == number(r + 1, c)) return true;
    for (size_t r = 0; r < 5; ++r)
        for (size_t c = 0; c < 4; ++c)
            if (number(r, c) == number(r, c + 1)) return true;
    return false;
}

bool GameManager::CanPlaceBoughtTile() {
    // A pause is no obstacle, because the shop pauses the game while it is open. A stepped move
    // still running is one, since it is changing the same tiles.
    if (moveRunning || ended) return false;
    UpdateEmptyTiles();
    return !EmptyTiles.empty();
}

// Trades the first small tile, searched row by row, for the bought one. Returns false with the
// board untouched if there is no room.
bool GameManager::GenerateBoughtTile(int tileNumber, int item) {
    if (!CanPlaceBoughtTile()) return false;
    const std::vector<int> smallNumbers = Tile::Instance ? Tile::Instance->tileNumbers : std::vector<int>{};
    bool cleared = false;
    for (auto& row : AllTiles) {
        for (Tile* tile : row) {
            if (!tile) continue;
            if (std::find(smallNumbers.begin(), smallNumbers.end(), tile->Number()) != smallNumbers.end()) {
                tile->Number(0);
                cleared = true;
                break;
            }
        }
        if (cleared) break;
    }
    // The list was made before the small tile was cleared, so the bought tile goes to a cell that
    // was already empty and not to the one just freed. It is not empty here, as CanPlaceBoughtTile
    // has just checked.
    const int k = engine().GetRandom().Range(0, static_cast<int>(EmptyTiles.size()));
    Tile* tile = EmptyTiles[static_cast<size_t>(k)];
    tile->Number(tileNumber);
    tile->PlayAppearAnimation();
    EmptyTiles.erase(EmptyTiles.begin() + k);
    // Brings the freed cell into the list.
    UpdateEmptyTiles();
    if (recording) {
        if (item < 0 || item > 11 || recording->purchases.size() >= replay::MaxPurchases) {
            ForgetReplay(item < 0 || item > 11 ? "a tile was placed by no shop item" : "the game passed the replay's bound of purchases");
        } else {
            // The count of moves so far places the purchase in the replay: with 12 recorded moves,
            // blocked ones included, it belongs after the twelfth.
            recording->purchases.push_back({static_cast<std::uint32_t>(recording->moves.size()), item, tile->indRow, tile->indCol});
        }
    }
    return true;
}

// Plays a move over several frames: one coroutine for each line, while this one waits until all
// five report completion.
engine::Routine GameManager::MoveStepped(MoveDirection md, bool counts) {
    engine().GetLog().Info(std::string("GameState:") + Name(State));
    if (isGameOver) {
        State = GameState::GameOver;
        co_return;
    }
    State = GameState::WaitingForMoveToEnd;
    moveRunning = true;
    // No batch across the steps: each frame's merges are written once, before that frame shows them.
    const bool alongRows = md == MoveDirection::Left || md == MoveDirection::Right;
    const bool towardZero = md == MoveDirection::Left || md == MoveDirection::Up;
    for (int i = 0; i < 5; ++i) {
        const TileLine& line = alongRows ? rows[static_cast<size_t>(i)] : columns[static_cast<size_t>(i)];
        // The completion flags are true between moves, so the loop below needs each line to have
        // cleared its own before the first test.
        StartCoroutine(towardZero ? MoveOneLineDownIndexStepped(line, i) : MoveOneLineUpIndexStepped(line, i));
    }
    for (;;) {
        if (std::all_of(lineMoveComplete.begin(), lineMoveComplete.end(), [](bool done) { return done; })) {
            moveRunning = false;
            // Runs before State is set, because the new tile may end the game; the state is then
            // chosen from ended and paused.
            EndMove(md, counts);
            State = ended ? GameState::GameOver : paused ? GameState::Paused : GameState::Playing;
            isGameOver = ended || paused;
            StopAllCoroutines();
            co_return;
        }
        co_await engine::WaitForNextFrame{};
    }
}

engine::Routine GameManager::MoveOneLineDownIndexStepped(TileLine line, int index) {
    return MoveOneLineStepped(line, index, true);
}

engine::Routine GameManager::MoveOneLineUpIndexStepped(TileLine line, int index) {
    return MoveOneLineStepped(line, index, false);
}

// The line is taken by value, so the coroutine keeps its own copy across the waits.
engine::Routine GameManager::MoveOneLineStepped(TileLine line, int index, bool towardZero) {
    lineMoveComplete[static_cast<size_t>(index)] = false;
    while (towardZero ? MakeOneMoveDownIndex(line) : MakeOneMoveUpIndex(line)) {
        moveMade = true;
        co_await engine::WaitForSeconds{delay};
    }
    lineMoveComplete[static_cast<size_t>(index)] = true;
}

// ---- screen flow ----

void GameManager::YouWon() {
    // Runs in the middle of a move, from a merge. Tiles may not show their final numbers yet, so
    // the replay is not sent here but from KeepGame, after the move is complete.
    wonReported = true;
    news.won = true;
    State = GameState::GameOver;
    isGameOver = true;
    ended = true;
    DropKeptGame(engine());
    if (GameOverText) GameOverText->SetActive(false);
    if (Confettis) Confettis->SetActive(true);
    if (YouWonText) YouWonText->SetActive(true);
    const int score = ScoreTracker::Instance ? ScoreTracker::Instance->Score() : 0;
    if (GameOverScoreText) GameOverScoreText->text = std::to_string(score);
    // savedHighScore was read in Start, so the score is compared with the best as it stood when
    // the scene started.
    if (score > savedHighScore && NewHighScoreText) NewHighScoreText->gameObject().SetActive(true);
    if (score > 2048) {
        // Three percent, rounded down: a score of 3000 pays 90 coins. The product is formed in
        // long long because a high score times three can exceed an int.
        const int coins = static_cast<int>(static_cast<long long>(score) * 3 / 100);
        if (WonCashObj) {
            WonCashObj->SetActive(true);
            if (auto* first = WonCashObj->Child(0))
                if (auto* label = first->GetComponent<engine::Label>()) label->text = "+" + std::to_string(coins);
        }
        if (ScoreTracker::Instance) ScoreTracker::Instance->AddCash(coins);
    }
    if (GameOverPanel) GameOverPanel->SetActive(true);
    // Must follow the calls that show the high score notice and the coin badge, since the layout
    // closes up whichever rows are inactive at that moment.
    LayOutEndPanel();
    if (AudioManager::Instance) {
        AudioManager::Instance->StopSound("theme");
        AudioManager::Instance->PlaySound("you_won");
    }
    PlayServices::ReportGameEnd(score, true);
}

// Reached from AfterMove when no move is left, which can also happen in the very move that won.
void GameManager::GameOver() {
    news.lost = true;
    State = GameState::GameOver;
    isGameOver = true;
    ended = true;
    DropKeptGame(engine());
    const int score = ScoreTracker::Instance ? ScoreTracker::Instance->Score() : 0;
    if (GameOverScoreText) GameOverScoreText->text = std::to_string(score);
    if (score > savedHighScore && NewHighScoreText) NewHighScoreText->gameObject().SetActive(true);
    if (GameOverPanel) GameOverPanel->SetActive(true);
    LayOutEndPanel();
    if (Confettis) Confettis->SetActive(false);
    if (AudioManager::Instance) {
        AudioManager::Instance->StopSound("theme");
        AudioManager::Instance->PlaySound("game_over");
    }
    // A win that leaves no move was reported as the win.
    if (!wonReported) PlayServices::ReportGameEnd(score, false);
}

void GameManager::LayOutEndPanel() {
    // A null entry matches no captured row and is passed over by Apply.
    endPanel.Apply({NewHighScoreText ? &NewHighScoreText->gameObject() : nullptr, WonCashObj});
}

// Opens or closes a panel and sets the pause with it. Callers that show their panel themselves, or
// have none, pass null and get only the change of state.
void GameManager::SetOpen(engine::GameObject* panel, bool open) {
    if (panel) panel->SetActive(open);
    paused = open;
    // Closing a panel never resumes a game that has ended, nor starts input over a running move.
    if (ended) State = GameState::GameOver;
    else if (open) State = GameState::Paused;
    else State = moveRunning ? GameState::WaitingForMoveToEnd : GameState::Playing;
    // True during a pause as well as after the end, so it means that play is stopped; only ended
    // tells that the game is over.
    isGameOver = open || ended;
}

void GameManager::PauseGame() {
    SetOpen(nullptr, true);
}

void GameManager::ResumeGame() {
    SetOpen(nullptr, false);
}

void GameManager::NewGameButtonHandler() {
    // In play this opens the alert, which pauses the game, so the same handler called from there
    // goes on to leave. GoToMainMenu works alike.
    if (State == GameState::Paused || State == GameState::GameOver) LeaveGame("MainScene");
    else ShowAlertRestartGame();
}

void GameManager::GoToMainMenu() {
    if (State == GameState::Paused || State == GameState::GameOver) LeaveGame("MainMenu");
    else ShowAlertGoToMainMenu();
}

void GameManager::LeaveGame(const char* scene) {
    // A stepped move still running ends before the load: it must not keep the game again.
    leaving = true;
    DropKeptGame(engine());
    engine().LoadScene(scene);
}

void GameManager::ShowShopCenter() {
    if (State != GameState::Playing) return;
    // A bought tile needs an empty cell, so a full board gets a message instead of the shop, even
    // if a merge is still possible.
    if (CanMove() && !EmptyTiles.empty()) {
        if (ShopCenterPanel) ShopCenterPanel->SetActive(true);
        if (PurchaseTiles::Instance && PurchaseTiles::Instance->CashButtonText) {
            // Refreshed at each opening, as coins may have changed since the last one.
            const int coins = ScoreTracker::Instance ? ScoreTracker::Instance->GetTotalCash() : engine().Prefs().GetInt("Cash", 0);
            PurchaseTiles::Instance->CashButtonText->SetText(std::to_string(coins));
        }
        SetOpen(nullptr, true);
    } else {
        Toast::ShowMessage(engine(), GameMultiLang::GetTraduction("NO_SPACE"));
    }
}

void GameManager::HideShopCenter() {
    if (ShopCenterPanel) ShopCenterPanel->SetActive(false);
    // Asked of the dialog itself: inside the shop's panel it would otherwise open again with it.
    if (PurchaseTiles::Instance && PurchaseTiles::Instance->AlertPurchaseTilesPanel &&
        PurchaseTiles::Instance->AlertPurchaseTilesPanel->ActiveSelf())
        PurchaseTiles::Instance->AlertPurchaseTilesPanel->SetActive(false);
    SetOpen(nullptr, false);
}

void GameManager::ShowInventory() {
    // The same conditions as for the shop, but a refusal here shows no message.
    if (State == GameState::Playing && CanMove() && !EmptyTiles.empty()) SetOpen(InventoryPanel, true);
}

void GameManager::HideInventory() {
    SetOpen(InventoryPanel, false);
}

void GameManager::ShowAlertRestartGame() {
    SetOpen(AlertRestartGamePanel, true);
}

void GameManager::HideAlertRestartGame() {
    SetOpen(AlertRestartGamePanel, false);
}

void GameManager::ShowAlertGoToMainMenu() {
    // Opening pauses through SetOpen, which is what lets GoToMainMenu leave at its next call;
    // hiding the alert takes the pause back.
    SetOpen(AlertDialogPanel, true);
}

void GameManager::HideAlertGoToMainMenu() {
    SetOpen(AlertDialogPanel, false);
}

}  // namespace game
