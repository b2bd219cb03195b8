#include "game/social/SocialShare.h"

#include "BuildSettings.h"
#include "engine/runtime/Engine.h"
#include "game/messages/SSTools.h"
#include "game/messages/Toast.h"
#include "game/social/RateClock.h"
#include "game/text/GameMultiLang.h"
#include "platform/Services.h"

namespace game {

namespace {

platform::Services* ServicesOfInstance() {
    return SocialShare::Instance ? platform::ServicesOf(SocialShare::Instance->engine()) : nullptr;
}

platform::CultureClock* Clock() {
    platform::Services* services = ServicesOfInstance();
    return services ? services->clock : nullptr;
}

}  // namespace

SocialShare::SocialShare() : shareExtraText(std::string("Download Karvo 2048 on Play Store at: ") + build::StorePageUrl) {}

void SocialShare::Awake() {
    Instance = this;
}

void SocialShare::Start() {
    shareExtraSubject = GameMultiLang::GetTraduction("SHARE_EXTRA_SUBJECT");
    shareExtraText = GameMultiLang::GetTraduction("SHARE_EXTRA_TEXT");
    if (engine().ActiveSceneIndex() != 0) return;
    engine::PreferenceStore& prefs = engine().Prefs();
    if (!prefs.HasKey("CanShowRateBox")) prefs.SetInt("CanShowRateBox", 1);
    if (!SetStartDate()) return;
    const std::int32_t days = GetDaysPassed();
    if (days >= daysToShowRateBox) ShowRateUsDialog();
}

void SocialShare::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void SocialShare::shareApp() {
    if (isProcessingShare) return;
    StartCoroutine(ShareAppRoutine());
}

engine::Routine SocialShare::ShareAppRoutine() {
    isProcessingShare = true;
    co_await engine::WaitForEndOfFrame{};
    platform::Services* services = platform::ServicesOf(engine());
    const bool handedOver =
        services && services->sendIntent && services->sendIntent->Send(shareExtraSubject, shareExtraText, "text/plain");
    if (!handedOver) engine().GetLog().Info("share: no app took the recommendation");
    // Cleared whether or not an app took it: a refused share must not block every later one.
    isProcessingShare = false;
}

void SocialShare::rateApp() {
    if (Instance && Instance->RateUsDialogPanel && Instance->RateUsDialogPanel->ActiveInHierarchy())
        Instance->RateUsDialogPanel->SetActive(false);
    engine().Prefs().SetInt("CanShowRateBox", 0);
    if (isProcessingRate) return;
    StartCoroutine(RateApp());
}

engine::Routine SocialShare::RateApp() {
    isProcessingRate = true;
    co_await engine::WaitForEndOfFrame{};
    platform::Services* services = platform::ServicesOf(engine());
    if (services && services->urlLauncher) {
        const std::string identifier = services->appInfo ? services->appInfo->PackageIdentifier() : build::AppIdentifier;
        // The page didn't open (the platform said why in a note), at once or when the opener
        // answered later: the prompt stays for another day. The store outlives the engine, whose
        // frames deliver the answer.
        engine::PreferenceStore& prefs = engine().Prefs();
        services->urlLauncher->OpenURLWithOutcome("market://details?id=" + identifier, [&prefs](bool opened) {
            if (!opened) prefs.SetInt("CanShowRateBox", 1);
        });
    }
    isProcessingRate = false;
}

void SocialShare::ShowRateUsDialog() {
    if (CanShowRateBox() && RateUsDialogPanel) RateUsDialogPanel->SetActive(true);
}

void SocialShare::HideRateUsDialog() {
    if (RateUsDialogPanel) RateUsDialogPanel->SetActive(false);
    SaveTheStartDate();
}

void SocialShare::OnCheckBoxClicked(bool b) {
    engine().Prefs().SetInt("CanShowRateBox", b ? 0 : 1);
}

bool SocialShare::CanShowRateBox() {
    return Instance && Instance->engine().Prefs().GetInt("CanShowRateBox", 0) != 0;
}

bool SocialShare::SetStartDate() {
    engine::PreferenceStore& prefs = engine().Prefs();
    if (!prefs.HasKey("DateInitialized")) {
        SaveTheStartDate();
        return true;
    }
    platform::CultureClock* clock = Clock();
    if (!clock) {
        engine().GetLog().Error("the rate prompt's clock is not there; no check this time");
        return false;
    }
    const std::string stored = prefs.GetString("DateInitialized");
    // Written in ISO 8601 now; a clock stored before that is in the culture's own words.
    if (auto parsed = ParseIso8601(stored)) {
        startDate = *parsed;
        return true;
    }
    if (auto parsed = clock->ParseGeneral(stored)) {
        startDate = *parsed;
        return true;
    }
    // Nothing is written: the text may parse again once the culture is back.
    engine().GetLog().Error("DateInitialized: \"" + stored +
                            "\" is not a date and time as the current culture writes them; no rate prompt this time");
    return false;
}

void SocialShare::SaveTheStartDate() {
    platform::CultureClock* clock = Clock();
    if (!clock) return;
    startDate = clock->Now();
    Instance->engine().Prefs().SetString("DateInitialized", FormatIso8601(startDate));
}

std::int32_t SocialShare::GetDaysPassed() {
    platform::CultureClock* clock = Clock();
    if (!clock) return 0;
    today = clock->Now();
    return RoundDays(DaysBetween(startDate, today));
}

void SocialShare::TakeScreenShotAndShare() {
    if (isProcessingShareHighScore) return;
    try {
        StartCoroutine(ScreenShotRoutine());
    } catch (...) {
        // A share that can't start is dropped without a word; the player may simply try again.
        isProcessingShareHighScore = false;
        ShowOverlays(false);
    }
}

void SocialShare::ShowOverlays(bool show) {
    if (KarvoScreenShotPanel) KarvoScreenShotPanel->SetActive(show);
    if (GetItOnPlayStore) GetItOnPlayStore->SetActive(show);
}

engine::Routine SocialShare::ScreenShotRoutine() {
    const std::string subject = GameMultiLang::GetTraduction("SUBJECT_SHARE_IMAGE");
    const std::string body = GameMultiLang::GetTraduction("EXTRATEXT_SHARE_IMAGE");
    isProcessingShareHighScore = true;
    ShowOverlays(true);
    // Notes on screen (an earlier share's among them) are the player's, not the picture's.
    const std::vector<engine::GameObject*> notes = SSTools::HideMessages(engine());
    co_await engine::WaitForEndOfFrame{};

    engine::Log& log = engine().GetLog();
    platform::Services* services = platform::ServicesOf(engine());
    std::string error;
    std::filesystem::path folder;
    if (!services || !services->cacheFolder) error = "there is no cache folder";
    else folder = services->cacheFolder->Path(error);
    std::filesystem::path path;
    if (!folder.empty()) {
        path = folder / ScreenshotFileName;
        // The backend writes the frame just drawn, overlays included, at the screen's pixel size.
        if (!engine().CaptureScreen(path, error)) path.clear();
    }
    if (path.empty()) {
        log.Error("the screenshot could not be saved: " + error);
        Toast::ShowMessage(engine(), GameMultiLang::GetTraduction("SHARE_IMAGE_FAILED"));
    } else if (services->shareSheet) {
        // The report may come after this scene is gone: it only needs the log, which outlives it.
        services->shareSheet->ShareFile(path, subject, body,
                                        [&log](platform::ShareResult result, const std::string& selectedApp) {
                                            log.Info(std::string("Share result: ") + platform::ShareResultName(result) +
                                                     ", selected app: " + selectedApp);
                                        });
    } else {
        log.Error("the screenshot is saved as " + path.string() + ", but there is no share sheet to hand it to");
    }
    // Done whether or not the picture could be made: a failed capture must not leave the overlays
    // on screen or turn every later request away.
    isProcessingShareHighScore = false;
    ShowOverlays(false);
    SSTools::ShowAgain(engine(), notes);
}

}  // namespace game
