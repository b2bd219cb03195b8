#pragma once
// The board controller of the game scene: the 5x5 board of tiles, its rows and columns, the
// empty cells, the game state input consults, the move rules (at once or stepped over frames)
// and the game screen's flow (end panel, pause, confirmations, shop and inventory panels).
// There is one per game scene; it is built fresh with every load of the scene, and continues the
// game kept in the store when there is one (KeptGame.h) instead of placing two new tiles.
#include <array>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "game/board/EndPanelLayout.h"
#include "game/board/GameState.h"
#include "game/board/KeptGame.h"
#include "game/board/MoveNews.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

namespace game {

class Tile;
class LevelSelector;
using TileLine = std::array<Tile*, 5>;

class GameManager : public engine::Component {
public:
    static inline GameManager* Instance = nullptr;
    GameState State = GameState::Playing;
    float delay = 0;
    bool moveMade = false;
    bool isMoving = false;
    bool isGameOver = false;
    std::array<bool, 5> lineMoveComplete{true, true, true, true, true};
    engine::GameObject* YouWonText = nullptr;
    engine::GameObject* GameOverText = nullptr;
    engine::GameObject* ShopCenterPanel = nullptr;
    engine::GameObject* InventoryPanel = nullptr;
    engine::GameObject* WonCashObj = nullptr;
    engine::Label* GameOverScoreText = nullptr;
    engine::Label* TipText = nullptr;
    engine::Label* LevelStatus = nullptr;
    engine::Label* LevelStatusGameOver = nullptr;
    engine::Label* LevelStatusShop = nullptr;
    engine::Label* GameTitleText = nullptr;
    engine::Label* NewHighScoreText = nullptr;
    engine::Button* ShareHighScoreButton = nullptr;
    int savedHighScore = 0;
    int goalTile = 0;  // the stored level, as of the move being made
    engine::GameObject* GameOverPanel = nullptr;
    engine::GameObject* AlertDialogPanel = nullptr;
    engine::GameObject* AlertRestartGamePanel = nullptr;
    engine::GameObject* Confettis = nullptr;
    std::array<std::array<Tile*, 5>, 5> AllTiles{};
    std::vector<TileLine> columns;
    std::vector<TileLine> rows;
    std::vector<Tile*> EmptyTiles;
    LevelSelector* mLevelSelector = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Move rules.
    void Move(MoveDirection md);
    bool MakeOneMoveDownIndex(const TileLine& LineOfTiles);
    bool MakeOneMoveUpIndex(const TileLine& LineOfTiles);
    void ResetMergedFlags();
    void UpdateEmptyTiles();
    void Generate();
    bool CanMove();
    // A bought tile is placed only between moves of a game in play with an empty cell; the shop
    // asks first and takes the coins only when the answer is yes.
    bool CanPlaceBoughtTile();
    // `item` is the shop's item (0 to 11) the replay records.
    bool GenerateBoughtTile(int tileNumber, int item = -1);
    // Keeps the board, score, level and replay so far in the store (inside the caller's batch of
    // saves), or drops the kept game once this one has ended or is being left; a game that ended
    // goes to the game services as its replay.
    void KeepGame();
    // The game's replay so far (seed, level, moves and purchases), while it is recorded: none for
    // a game an earlier build kept, or one past the replay's bounds.
    const std::optional<replay::Replay>& Recording() const { return recording; }
    // The replay with the score and board as they are now.
    std::optional<replay::Replay> ReplayNow() const;
    // A board changed by other means than the rules (a test aid) can't be played again.
    void ForgetReplay(const char* why);

    // Screen flow.
    void YouWon();
    void GameOver();
    void PauseGame();
    void ResumeGame();
    void NewGameButtonHandler();
    void GoToMainMenu();
    void ShowShopCenter();
    void HideShopCenter();
    void ShowInventory();
    void HideInventory();
    void ShowAlertRestartGame();
    void HideAlertRestartGame();
    void ShowAlertGoToMainMenu();
    void HideAlertGoToMainMenu();

    static void Describe(engine::TypeBuilder<GameManager>& t);

private:
    engine::Routine MoveStepped(MoveDirection md, bool counts);
    engine::Routine MoveOneLineDownIndexStepped(TileLine line, int index);
    engine::Routine MoveOneLineUpIndexStepped(TileLine line, int index);
    // One line a step at a time, toward index 0 or toward index 4.
    engine::Routine MoveOneLineStepped(TileLine line, int index, bool towardZero);
    // One single step on a line; `step` is +1 scanning from index 0, -1 from index 4.
    bool MakeOneMove(const TileLine& line, int first, int step);
    // A whole line at once, as the immediate move makes it: true when it changed.
    bool ResolveLine(const TileLine& line, bool towardZero);
    // What a merge into `a` does besides the numbers: its flag, animations, score and the win.
    void Merged(Tile& a, int value);
    void FillDifficultyLabels();
    void AfterMove();
    void EndMove(MoveDirection md, bool counts);
    void StartRecording();
    void SubmitReplay();
    void ContinueKeptGame(const KeptGame& kept);
    void LeaveGame(const char* scene);
    void SetOpen(engine::GameObject* panel, bool open);

    bool moveRunning = false;  // a stepped move is under way
    bool paused = false;       // a panel is open over the board
    bool ended = false;        // the game was won or lost: nothing resumes it
    bool wonReported = false;  // the win went to the game services
    bool leaving = false;      // a new game or the menu was confirmed: nothing is kept any more
    std::optional<KeptGame> kept;  // the game this scene continues, read when it was created
    std::optional<replay::Replay> recording;
    KeptChunks keptChunks;  // what the store's replay chunks hold
    bool submitted = false;
    EndPanelLayout endPanel;
    // What the move under way did, announced at its end.
    MoveNews news;
    void AnnounceMove();
    void LayOutEndPanel();
};

}  // namespace game
