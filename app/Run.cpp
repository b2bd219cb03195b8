#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

#include "BuildSettings.h"
#include "app/AppOptions.h"
#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/core/CachePath.h"
#include "engine/runtime/Engine.h"
#include "engine/core/FrameStats.h"
#include "engine/core/SafeFile.h"
#include "engine/driver/Driver.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "engine/prefs/PrefsPath.h"
#include "engine/resources/AssetCheck.h"
#include "engine/resources/AssetsFolder.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"
#include "game/messages/Toast.h"
#include "game/social/GameServiceIds.h"
#include "game/social/PlatformNotes.h"
#include "platform/Services.h"
#include "platform/portable/BuildAppInfo.h"
#include "platform/desktop/DesktopCacheFolder.h"
#include "platform/portable/LocalCultureClock.h"
#include "platform/desktop/DesktopMotion.h"
#include "platform/portable/FileGameServices.h"
#include "platform/desktop/DesktopNetworkStatus.h"
#include "platform/portable/ClipboardSendIntent.h"
#include "platform/desktop/DesktopShareSheet.h"
#include "platform/AnswerQueue.h"
#include "platform/portable/BrowserUrlLauncher.h"
#include "platform/portable/MessageToast.h"
#include "platform/network/ScoreServerClient.h"
#include "app/Clipboard.h"
#include "app/NetModule.h"
#include "app/WindowBackend.h"

namespace app {

namespace {
// Beside the executable of a build folder, never installed: the path of the source tree's assets.
constexpr const char* SourceAssetsFile = "karvo2048.assets";

int CheckAssetsCommand(const std::filesystem::path& assets, const engine::TypeRegistry& registry,
                       const engine::EngineConfig& config) {
    auto errors = engine::CheckAssets(assets, registry, config.buildList, game::GameSceneChecks());
    for (auto& e : errors) std::cerr << e.ToString() << '\n';
    if (!errors.empty()) {
        std::cerr << "karvo2048: " << errors.size() << " problem(s) in the assets at " << assets.string() << '\n';
        return 1;
    }
    std::cout << "assets ok: " << assets.string() << '\n';
    return 0;
}

void PrintStats(const engine::Backend& backend, std::ostream& out) {
    if (const engine::FrameStats* stats = backend.Stats()) out << stats->ToJson() << std::endl;
    else out << R"({"firstFrameSeconds":null,"framesPresented":null,"note":"the headless backend keeps no frame figures"})" << std::endl;
}
}  // namespace

int Run(const AppOptions& options) {
    engine::TypeRegistry registry;
    game::RegisterAllTypes(registry);

    engine::EngineConfig config = game::GameConfig({});
    if (std::string error; !engine::FindAssetsFolder(options.assetsDir, SourceAssetsFile, build::InstalledAssetsDir, config.assetsDir, error)) {
        std::cerr << "karvo2048: " << error << '\n';
        return 2;
    }
    // Each game seeds the generator afresh from the system; --seed makes the whole run repeat.
    platform::SystemEntropy entropy;
    config.seed = options.seed ? *options.seed : entropy.NewSeed();
    if (options.checkAssets) return CheckAssetsCommand(config.assetsDir, registry, config);

    // Every flag is checked before the player's data is opened: a refused run leaves it untouched.
    std::string scene = options.scene;
    long long index = 0;
    if (engine::Driver::ParseInt(scene, 0, 1000, index)) {
        if (index >= static_cast<long long>(config.buildList.size())) {
            std::cerr << "karvo2048: --scene " << scene << ": the build list has " << config.buildList.size() << " scenes\n";
            return 2;
        }
        scene = config.buildList[static_cast<size_t>(index)];
    } else if (!scene.ends_with(".json") &&
               std::find(config.buildList.begin(), config.buildList.end(), scene) == config.buildList.end()) {
        std::cerr << "karvo2048: --scene " << scene << ": no such scene in the build list\n";
        return 2;
    } else if (std::error_code ec; scene.ends_with(".json") && !std::filesystem::is_regular_file(scene, ec)) {
        std::cerr << "karvo2048: --scene " << scene << ": there is no regular file of that name\n";
        return 2;
    }
    // A scene file from outside the build list meets the same checks as the shipped ones.
    if (scene.ends_with(".json"))
        if (auto errors = engine::CheckSceneFile(scene, registry, game::GameSceneChecks()); !errors.empty()) {
            for (auto& e : errors) std::cerr << e.ToString() << '\n';
            std::cerr << "karvo2048: the scene file '" << scene << "' is refused: " << errors.size() << " problem(s)\n";
            return 1;
        }
    if (std::error_code ec; !std::filesystem::is_directory(config.assetsDir / "scenes", ec)) {
        std::cerr << "karvo2048: --assets " << config.assetsDir.string() << ": there is no scenes folder there\n";
        return 2;
    }

    engine::Log log;
    // The driver's standard output carries answers only; the log goes to stderr and to `log`.
    std::filesystem::path prefsFolder = options.prefsDir.empty() ? engine::DefaultPrefsFolder("karvo2048")
                                                                 : std::filesystem::path(options.prefsDir);
    engine::FilePreferenceStore prefs(prefsFolder, &log);

    std::unique_ptr<engine::Backend> backend;
    if (options.drive && !options.window) {
        backend = std::make_unique<engine::HeadlessBackend>();
    } else {
        std::string error;
        backend = CreateWindowBackend(options.mute, log, config.assetsDir, error);
        if (!backend) {
            std::cerr << "karvo2048: " << error << '\n';
            return 1;
        }
    }

    // The desktop's stand-ins for the phone's services, made first so that they outlive the engine;
    // the game reaches them through it.
    engine::Engine* running = nullptr;
    platform::DesktopNetworkStatus network;
    platform::MessageToast toast([&running](std::string_view message) {
        if (running) game::Toast::ShowMessage(*running, std::string(message));
    });
    // A driven run is a script's: it shows notes in place of starting the browser or the picture
    // viewer and leaves the player's clipboard alone.
    auto note = [&running](std::string_view key, std::string_view detail) {
        if (running) game::ShowPlatformNote(*running, key, detail);
    };
    const platform::Launcher launch = options.drive ? platform::Launcher{} : platform::Launcher(platform::OpenWithSystemHandler);
    platform::ClipboardSendIntent sendIntent(options.drive ? platform::Clipboard{} : platform::Clipboard(CopyToClipboard), note);
    // A web page must be seen to open: a failure keeps the rate prompt, so xdg-open's answer counts.
    // It is awaited on a thread of its own and handed to the game's thread between frames.
    engine::Backend* window = backend.get();
    const auto answers = std::make_shared<platform::AnswerQueue>([window] { window->Wake(); });
    const platform::PageOpener openPage =
        options.drive ? platform::PageOpener{} : [answers](const std::string& target, platform::Opened done) {
            platform::OpenWithSystemHandlerLater(target, [answers, done](bool opened, const std::string& error) {
                answers->Post([done, opened, error] { done(opened, error); });
            });
        };
    platform::BrowserUrlLauncher urlLauncher(build::AppIdentifier, build::StorePageUrl, openPage, note);
    platform::BuildAppInfo appInfo(build::AppIdentifier, build::AppVersion);
    // With a data folder of its own, a run keeps its cache beside it rather than in the user's.
    platform::DesktopCacheFolder cacheFolder(options.prefsDir.empty() ? engine::DefaultCacheFolder("karvo2048")
                                                                      : prefsFolder / "cache");
    platform::DesktopShareSheet shareSheet(launch, note);
    platform::FileGameServices gameServices({prefsFolder, game::GameServiceIds::leaderboard_high_score_leaderboard,
                                                game::GameServiceIds::achievement_high_score_achievement, true},
                                               note, &log);
    // With a score server, its player, leaderboard and achievement stand in for the local ones.
    std::unique_ptr<platform::HttpTransport> scoresHttp;
    std::unique_ptr<platform::ScoreServerClient> scores;
    if (std::string why; !options.scoresUrl.empty()) {
        const auto url = platform::ParseScoresUrl(options.scoresUrl, why);
        scoresHttp = CreateScoresTransport(*url, answers, why);
        if (!scoresHttp) {
            std::cerr << "karvo2048: --scores-url " << options.scoresUrl << ": " << why << '\n';
            return 1;
        }
        scores = std::make_unique<platform::ScoreServerClient>(platform::ScoreServerConfig{*url}, prefs, *scoresHttp, &network, &log);
    }
    platform::LocalCultureClock clock;
    platform::Services services{&toast,        &network,   &sendIntent,
                                &urlLauncher,  &appInfo,   &cacheFolder,
                                &shareSheet,   scores ? static_cast<platform::GameServices*>(scores.get()) : &gameServices,
                                &clock,        options.seed ? nullptr : &entropy};

    // The store is written whenever the app may be stopped without warning, not only at the end.
    backend->SetSuspendHandler([&prefs] { prefs.Save(); });
    // A driven window runs the same script as headless: one fixed step per frame, no waiting.
    if (options.drive) backend->SetFixedStep(1.0 / 60.0);
    // A driven run doesn't depend on the desktop's settings: the same script, the same frames.
    config.reduceMotion = options.reduceMotion || (!options.drive && platform::DesktopAsksReducedMotion());

    engine::Engine engine(*backend, prefs, registry, config, log);
    running = &engine;
    platform::Attach(engine, services);
    // Answers of the services reach the game at the start of a frame, in a driven run too.
    engine.SetFrameStartHook([&answers, &scores] {
        answers->RunPending();
        if (scores) scores->Poll();
    });
    if (scores) scores->Start();
    if (!engine.LoadSceneNow(scene)) {
        std::cerr << "karvo2048: the scene '" << scene << "' could not be loaded (see the log above)\n";
        return 1;
    }

    int status = 0;
    if (options.drive) {
        engine::Driver driver(engine);
        game::AddGameDriverCommands(driver);
        // Commands meet a started scene, as a player's first touch would.
        engine.RunFrame();
        status = driver.Run(std::cin, std::cout);
    } else {
        while (!engine.QuitRequested()) {
            // What an answer changed is drawn now, not at the next input.
            if (answers->RunPending() > 0) engine.RequestFrame();
            engine.RunFrame();
        }
    }
    // An opener still waiting finds the queue closed: it wakes no window that is gone.
    answers->Close();
    prefs.Save();
    if (options.stats) PrintStats(*backend, options.drive ? std::cerr : std::cout);
    return status;
}

}  // namespace app
