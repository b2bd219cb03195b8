/*
 * Connects scene buttons and game ends to the platform's game services. Awake decides which copy
 * owns Instance, and Start makes that one persistent and sets the service up. The public calls ask
 * the service for the sign-in state first, then either open the service's own screens or fill the
 * scene's panel from a fetched page. Answers arrive through callbacks that hold a weak copy of the
 * alive token, which tells them whether the component still exists.
 */
#include "game/social/PlayServices.h"

#include "engine/runtime/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/menu/LevelSelector.h"
#include "game/messages/SSTools.h"
#include "game/social/GameServiceIds.h"
#include "game/text/GameMultiLang.h"
#include "platform/Services.h"

namespace game {

namespace {
// Null when the engine has no platform services or they include no game service; callers test for
// it directly or through SignedIn.
platform::GameServices* ServiceOf(const engine::Engine& e) {
    platform::Services* services = platform::ServicesOf(e);
    return services ? services->gameServices : nullptr;
}
}  // namespace

void PlayServices::Awake() {
    // Made before the duplicate test, because a duplicate serves its scene's controls too and its
    // callbacks need a live token.
    alive = std::make_shared<char>();
    // The one that lives on outlives its scene's panel: the panel is found again by its path in
    // whichever scene is loaded when it is needed.
    panelPath = LeaderboardPanel ? LeaderboardPanel->Path() : "";
    // Only the path is kept: the pointer would dangle once the panel's scene is unloaded.
    LeaderboardPanel = nullptr;
    // Each load of the first scene brings a copy. The one from the first load stays the service's
    // and lives on; a later copy stays in its scene only so that the scene's controls bound to it
    // keep working, and sets nothing up again.
    if (Instance && Instance != this && engine().IsPersistent(Instance->gameObject())) {
        // Start reads this flag; without it the copy would become persistent and set the service
        // up a second time.
        duplicate = true;
        return;
    }
    Instance = this;
}

void PlayServices::Start() {
    if (duplicate) return;
    // Awake of later copies tests for this persistence, so it is what makes them duplicates.
    engine().DontDestroyOnLoad(gameObject());
    SetPlayGames();
}

void PlayServices::OnDestroy() {
    // Drops the only strong reference, so every callback still pending finds its token expired and
    // leaves this object alone. A duplicate going with its scene doesn't touch the Instance of the
    // lasting one.
    alive.reset();
    if (Instance == this) Instance = nullptr;
}

void PlayServices::Show(const std::string& message) {
    SSTools::ShowMessage(engine(), message, SSTools::Position::bottom, SSTools::Time::threeSecond);
}

// A true result also means the service exists, which is why callers use ServiceOf right after it
// without a null test.
bool PlayServices::SignedIn() const {
    platform::GameServices* service = ServiceOf(engine());
    return service && service->IsAuthenticated();
}

void PlayServices::SetPlayGames() {
    platform::GameServices* service = ServiceOf(engine());
    if (!service) return;
    service->Initialize(platform::GameServicesConfig{});
    service->Activate();
}

void PlayServices::InicializePlayGames() {
    platform::GameServices* service = ServiceOf(engine());
    if (!service) {
        Show("Logged in FAILED");
        return;
    }
    // The callback captures this as a plain pointer, so the token has to be tested before any
    // member is used.
    std::weak_ptr<char> token = alive;
    service->Authenticate([this, token](bool success) {
        if (token.expired()) return;
        if (success) {
            Show("Logged in successful");
        } else {
            Show("Logged in FAILED");
            // A failed sign-in initializes and activates the service again, leaving it set up for
            // another try.
            SetPlayGames();
        }
    });
}

// Tells the player when signed out, unlike ReportGameEnd and UnlockAchievement, which then do
// nothing.
void PlayServices::AddHighScoreToLeaderboard(int highsScore) {
    if (!SignedIn()) {
        Show("Not authenticated");
        return;
    }
    ServiceOf(engine())->ReportScore(static_cast<std::int64_t>(highsScore),
                                     GameServiceIds::leaderboard_high_score_leaderboard, [](bool) {});
}

void PlayServices::ShowLeaderboard() {
    // Three outcomes: signed out gives a message, a service that takes replays gets the scene's
    // panel, and any other opens its own screen.
    if (!SignedIn()) Show(GameMultiLang::GetTraduction("SIGN_IN_FIRST"));
    else if (ServiceOf(engine())->TakesReplays()) ShowPanel();
    else ServiceOf(engine())->ShowLeaderboardUI();
}

void PlayServices::ShowAchievements() {
    // The score server's achievement goes with the player's own line, under the leaderboard.
    if (!SignedIn()) Show(GameMultiLang::GetTraduction("SIGN_IN_FIRST"));
    else if (ServiceOf(engine())->TakesReplays()) ShowPanel();
    else ServiceOf(engine())->ShowAchievementsUI();
}

// Looked up anew at each call, so the result belongs to the scene loaded now; null if no path was
// stored or nothing is found there.
engine::GameObject* PlayServices::Panel() {
    return panelPath.empty() ? nullptr : engine().FindPath(panelPath);
}

void PlayServices::HideLeaderboard() {
    if (engine::GameObject* panel = Panel()) panel->SetActive(false);
}

// A missing panel, child or label is skipped silently, so a scene may leave out single parts of
// the card.
void PlayServices::PanelText(const std::string& path, const std::string& text) {
    engine::GameObject* panel = Panel();
    engine::GameObject* o = panel ? panel->FindPath(path) : nullptr;
    if (auto* label = o ? o->GetComponent<engine::Label>() : nullptr) label->text = text;
}

void PlayServices::ShowPanel() {
    engine::GameObject* panel = Panel();
    if (!panel) {
        engine().GetLog().Error("the scene has no leaderboard panel: the score server's leaderboard can't be shown");
        return;
    }
    panel->SetActive(true);
    // Rows and texts of an earlier showing are cleared before the request, so old scores don't
    // stand beside the loading text.
    for (int i = 0; i < 10; ++i)
        if (engine::GameObject* row = panel->FindPath("Card/Rows/Row" + std::to_string(i))) row->SetActive(false);
    PanelText("Card/Status", GameMultiLang::GetTraduction("LEADERBOARD_LOADING"));
    PanelText("Card/Player", "");
    PanelText("Card/Achievement", "");
    std::weak_ptr<char> token = alive;
    // The panel is found again when the answer comes instead of being captured, since its scene
    // may have been unloaded by then.
    ServiceOf(engine())->FetchLeaderboard(StoredLevel(engine()), [this, token](bool success, const platform::LeaderboardPage& page) {
        // Closed meanwhile, or another scene: nothing to fill.
        engine::GameObject* open = token.expired() ? nullptr : Panel();
        if (!open || !open->ActiveSelf()) return;
        if (success) FillPanel(page);
        else PanelText("Card/Status", GameMultiLang::GetTraduction("LEADERBOARD_UNREACHABLE"));
    });
}

void PlayServices::FillPanel(const platform::LeaderboardPage& page) {
    engine::GameObject* panel = Panel();
    if (!panel) return;
    for (size_t i = 0; i < 10; ++i) {
        engine::GameObject* row = panel->FindPath("Card/Rows/Row" + std::to_string(i));
        if (!row) continue;
        // With three entries rows 0 to 2 are shown and 3 to 9 hidden; entries past the tenth are
        // not shown.
        row->SetActive(i < page.entries.size());
        if (i >= page.entries.size()) continue;
        const platform::LeaderboardEntry& entry = page.entries[i];
        const std::string at = "Card/Rows/Row" + std::to_string(i) + "/";
        PanelText(at + "Rank", std::to_string(entry.rank));
        PanelText(at + "Name", entry.mine ? entry.name + " (" + GameMultiLang::GetTraduction("LEADERBOARD_YOU") + ")" : entry.name);
        PanelText(at + "Score", std::to_string(entry.score));
        // The player's own row in the colour of a tile, as the game marks what is the player's.
        if (auto* image = row->GetComponent<engine::Image>()) image->color = engine::Color::FromHex(entry.mine ? "#f2b179" : "#ede0d4").value_or(image->color);
    }
    // An empty text here also removes the loading message that ShowPanel set.
    PanelText("Card/Status", page.entries.empty() ? GameMultiLang::GetTraduction("LEADERBOARD_EMPTY") : "");
    std::string mine = page.playerName;
    // Rank and best are added only when both are present, as in "Player: #7 · ... 2048" with the
    // translated word for best in the gap; otherwise the name stands alone.
    if (page.playerRank && page.playerBest)
        mine += ": #" + std::to_string(*page.playerRank) + " \u00b7 " + GameMultiLang::GetTraduction("BEST") + " " + std::to_string(*page.playerBest);
    PanelText("Card/Player", mine);
    PanelText("Card/Achievement", GameMultiLang::GetTraduction(page.achievement ? "NOTE_ACHIEVEMENT_UNLOCKED" : "NOTE_ACHIEVEMENT_LOCKED"));
}

// Static, so the board can report without holding a component; it works through the Instance that
// lives on.
void PlayServices::ReportGameEnd(int finalScore, bool won) {
    // Signed out, a game's end says nothing: the player didn't ask for the service.
    if (!Instance || !Instance->SignedIn()) return;
    platform::GameServices* service = ServiceOf(Instance->engine());
    service->ReportScore(finalScore, GameServiceIds::leaderboard_high_score_leaderboard, [](bool) {});
    if (won) service->ReportProgress(GameServiceIds::achievement_high_score_achievement, 100.0, [](bool) {});
}

void PlayServices::UnlockAchievement() {
    if (SignedIn()) ServiceOf(engine())->ReportProgress(GameServiceIds::achievement_high_score_achievement, 100.0, [](bool) {});
}

}  // namespace game
