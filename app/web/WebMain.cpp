// The game in a web page. main() builds the game and runs its first frame; from then on the page
// (web/karvo.js) calls the exported functions below: a frame when something moves or input came,
// the input itself, the canvas's size, the driver's commands, a save when the page is hidden, and
// the game's storage passed on from a tab that closed.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "engine/backends/web/WebBackend.h"
#include "engine/backends/web/WebPreferenceStore.h"
#include "engine/runtime/Engine.h"
#include "engine/core/SafeFile.h"
#include "engine/driver/Driver.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"
#include "game/messages/Toast.h"
#include "game/social/GameServiceIds.h"
#include "game/social/PlatformNotes.h"
#include "platform/Services.h"
#include "platform/portable/BuildAppInfo.h"
#include "platform/portable/LocalCultureClock.h"
#include "platform/portable/FileGameServices.h"
#include "platform/portable/ClipboardSendIntent.h"
#include "platform/portable/BrowserUrlLauncher.h"
#include "platform/portable/MessageToast.h"
#include "platform/network/ScoreServerClient.h"
#include "platform/web/WebFetchTransport.h"
#include "platform/web/WebServices.h"

EM_JS(void, karvo_js_ready, (), { Module.karvo.ready(); });
EM_JS(float, karvo_js_canvas_width, (), { return Module.karvo.size.width; });
EM_JS(float, karvo_js_canvas_height, (), { return Module.karvo.size.height; });
EM_JS(float, karvo_js_pixel_ratio, (), { return Module.karvo.size.ratio; });

namespace {

// Everything the page's calls reach: made once in main and kept for the page's life, since the
// browser calls in after main has returned.
struct WebApp {
    engine::Log log;
    engine::WebPreferenceStore prefs{"karvo2048.prefs", &log};
    engine::WebBackend backend;
    engine::Engine* running = nullptr;
    platform::WebNetworkStatus network;
    platform::MessageToast toast{[this](std::string_view message) {
        if (running) game::Toast::ShowMessage(*running, std::string(message));
    }};
    platform::Note note = [this](std::string_view key, std::string_view detail) {
        if (running) game::ShowPlatformNote(*running, key, detail);
    };
    platform::ClipboardSendIntent sendIntent{[](const std::string& text) { return platform::ShareText(text); }, note};
    platform::BrowserUrlLauncher urlLauncher{build::AppIdentifier, build::StorePageUrl,
                                           platform::OpenAtOnce(platform::OpenInNewTab), note};
    platform::BuildAppInfo appInfo{build::AppIdentifier, build::AppVersion};
    platform::WebCacheFolder cacheFolder;
    platform::WebShareSheet shareSheet;
    platform::FileGameServices gameServices{{"/data", game::GameServiceIds::leaderboard_high_score_leaderboard,
                                             game::GameServiceIds::achievement_high_score_achievement, true, true},
                                               note, &log};
    platform::LocalCultureClock clock;
    platform::Services services{&toast, &network, &sendIntent, &urlLauncher, &appInfo, &cacheFolder, &shareSheet,
                                &gameServices, &clock};
    platform::SystemEntropy entropy;
    // With a score server named by the site: its player, leaderboard and achievement.
    std::shared_ptr<platform::AnswerQueue> answers = std::make_shared<platform::AnswerQueue>();
    std::unique_ptr<platform::WebFetchTransport> scoresHttp;
    std::unique_ptr<platform::ScoreServerClient> scores;
    game::GameHost host;
    // The driver is made by the first command: a player's page never asks for one, and making it
    // would hold up the first frame.
    bool drivable = false;
    std::string answer;
};

WebApp* app = nullptr;

// The desktop's line breaks for the shipped texts; without the file, every text breaks by the
// layout's own rules.
void LoadLineBreaks(const std::string& file) {
    std::string text;
    // Far above the shipped table (a few dozen KiB).
    const engine::ReadResult read = engine::ReadRegularFile(file, size_t{4} << 20, text);
    if (!read.Ok()) {
        app->log.Error(file + " " + read.error + "; lines break by the built-in rules");
        return;
    }
    std::vector<std::string> problems;
    app->backend.SetLineBreaks(engine::PageLineBreaks::Parse(text, problems));
    for (const std::string& problem : problems) app->log.Error(file + ", " + problem + ": that line is left out");
}

}  // namespace

extern "C" {

// Runs one frame; 1 while anything moves or is due, the frame's end changed the picture (a scene
// loaded, a routine at the end of the frame) or it left texts drawn scaled to paint again, so the page asks
// for another.
EMSCRIPTEN_KEEPALIVE int karvo_frame() {
    if (!app) return 0;
    app->running->RunFrame();
    return app->running->Busy() || app->running->NeedsFrame() || app->backend.PaintsAgain() ? 1 : 0;
}

// phase: 0 began, 1 moved, 3 ended, 4 cancelled; CSS pixels from the canvas's top left.
EMSCRIPTEN_KEEPALIVE void karvo_touch(int phase, float x, float y, int finger) {
    if (app && phase >= 0 && phase <= 4) app->backend.QueueTouch(static_cast<engine::TouchPhase>(phase), x, y, finger);
}

// The engine's key numbers (engine::Key).
EMSCRIPTEN_KEEPALIVE void karvo_key(int key) {
    if (app && key >= 0 && key <= static_cast<int>(engine::Key::BackTab)) app->backend.QueueKey(static_cast<engine::Key>(key));
}

EMSCRIPTEN_KEEPALIVE void karvo_resize(float width, float height, float ratio) {
    if (app) app->backend.Resize(width, height, ratio);
}

// The canvas lost its pixels (its context was restored): they are painted again at once.
EMSCRIPTEN_KEEPALIVE void karvo_repaint() {
    if (app) app->backend.Repaint();
}

EMSCRIPTEN_KEEPALIVE void karvo_suspend() {
    if (app) app->backend.Suspend();
}

// The tab that held the game's storage went away and this one holds it now.
EMSCRIPTEN_KEEPALIVE void karvo_storage_taken() {
    if (app) app->prefs.TakeOver();
}

// A screen reader pressed the page's element for a node of the accessibility tree, or moved its
// focus there.
EMSCRIPTEN_KEEPALIVE int karvo_access_activate(const char* id) {
    return app && app->running && id && app->running->ActivateAccessible(id) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int karvo_access_focus(const char* id) {
    return app && app->running && id && app->running->FocusAccessible(id) ? 1 : 0;
}

// One driver command, answered with the same line of JSON as --drive gives. The frames it runs
// take a fixed step, as a driven desktop run does, so a script runs the same everywhere.
EMSCRIPTEN_KEEPALIVE const char* karvo_drive(const char* line) {
    if (!app || !app->drivable) return R"({"ok":false,"error":"the game has not started"})";
    engine::Driver& driver = app->host.MakeDriver();
    app->backend.SetFixedStep(1.0 / 60.0);
    app->answer = driver.Execute(line ? line : "").ToLine();
    app->backend.SetFixedStep(0);
    return app->answer.c_str();
}

}

int main() {
    app = new WebApp;
    app->log.echoInfo = false;
    engine::EngineConfig config = game::GameConfig(KARVO_PAGE_ASSETS_DIR);
    config.seed = app->entropy.NewSeed();
    app->services.entropy = &app->entropy;
    if (const std::string address = platform::SiteScoresUrl(); !address.empty()) {
        std::string why;
        if (const auto url = platform::ParseScoresUrl(address, why)) {
            app->scoresHttp = std::make_unique<platform::WebFetchTransport>(*url, app->answers);
            app->scores = std::make_unique<platform::ScoreServerClient>(platform::ScoreServerConfig{*url}, app->prefs, *app->scoresHttp,
                                                                         &app->network, &app->log);
            app->services.gameServices = app->scores.get();
        } else {
            app->log.Error("the site's score server address (meta karvo-scores-url) '" + address + "' is refused: " + why);
        }
    }
    // The first frame runs in here, at the canvas's real size.
    app->backend.Resize(karvo_js_canvas_width(), karvo_js_canvas_height(), karvo_js_pixel_ratio());
    app->backend.SetSuspendHandler([] { app->prefs.Save(); });
    LoadLineBreaks(std::string(KARVO_PAGE_ASSETS_DIR) + "/line-breaks.txt");
    app->running = &app->host.Start(app->backend, app->prefs, app->log, config, false);
    platform::Attach(*app->running, app->services);
    app->running->SetFrameStartHook([] {
        app->answers->RunPending();
        if (app->scores) app->scores->Poll();
    });
    if (app->scores) app->scores->Start();
    if (!app->running->LoadSceneNow(config.buildList.front())) {
        emscripten_log(EM_LOG_ERROR, "karvo2048: the first scene could not be loaded");
        // A page without its first scene answers no driver command.
        return 1;
    }
    app->drivable = true;
    app->running->RunFrame();
    karvo_js_ready();
    return 0;
}
