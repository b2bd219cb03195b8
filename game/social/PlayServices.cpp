#include "game/social/PlayServices.h"

#include "engine/runtime/Engine.h"
#include "game/messages/SSTools.h"
#include "game/social/GameServiceIds.h"
#include "game/text/GameMultiLang.h"
#include "platform/Services.h"

namespace game {

namespace {
platform::GameServices* ServiceOf(const engine::Engine& e) {
    platform::Services* services = platform::ServicesOf(e);
    return services ? services->gameServices : nullptr;
}
}  // namespace

void PlayServices::Awake() {
    alive = std::make_shared<char>();
    // Each load of the first scene brings a copy. The one from the first load stays the service's
    // and lives on; a later copy stays in its scene only so that the scene's controls bound to it
    // keep working, and sets nothing up again.
    if (Instance && Instance != this && engine().IsPersistent(Instance->gameObject())) {
        duplicate = true;
        return;
    }
    Instance = this;
}

void PlayServices::Start() {
    if (duplicate) return;
    engine().DontDestroyOnLoad(gameObject());
    SetPlayGames();
}

void PlayServices::OnDestroy() {
    alive.reset();
    if (Instance == this) Instance = nullptr;
}

void PlayServices::Show(const std::string& message) {
    SSTools::ShowMessage(engine(), message, SSTools::Position::bottom, SSTools::Time::threeSecond);
}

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
    std::weak_ptr<char> token = alive;
    service->Authenticate([this, token](bool success) {
        if (token.expired()) return;
        if (success) {
            Show("Logged in successful");
        } else {
            Show("Logged in FAILED");
            SetPlayGames();
        }
    });
}

void PlayServices::AddHighScoreToLeaderboard(int highsScore) {
    if (!SignedIn()) {
        Show("Not authenticated");
        return;
    }
    ServiceOf(engine())->ReportScore(static_cast<std::int64_t>(highsScore),
                                     GameServiceIds::leaderboard_high_score_leaderboard, [](bool) {});
}

void PlayServices::ShowLeaderboard() {
    if (SignedIn()) ServiceOf(engine())->ShowLeaderboardUI();
    else Show(GameMultiLang::GetTraduction("SIGN_IN_FIRST"));
}

void PlayServices::ShowAchievements() {
    if (SignedIn()) ServiceOf(engine())->ShowAchievementsUI();
    else Show(GameMultiLang::GetTraduction("SIGN_IN_FIRST"));
}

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
