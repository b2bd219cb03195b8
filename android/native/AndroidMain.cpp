// The game on a phone: SDL's activity (KarvoActivity) loads libmain.so and runs this on SDL's own
// thread, which is the game's thread. The activity has unpacked the assets into the app's data
// folder before this starts.
#include <SDL.h>
#include <jni.h>

#include <filesystem>

#include "BuildSettings.h"
#include "android/native/BackKey.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"
#include "platform/Services.h"
#include "platform/android/AndroidServices.h"
#include "platform/portable/LocalCultureClock.h"

int main(int, char*[]) {
    // Without this, SDL's activity finishes itself on the back key.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    SDL_SetEventFilter(BackKeyAsEscape, nullptr);

    JavaVM* vm = nullptr;
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    if (!env || env->GetJavaVM(&vm) != JNI_OK) return 1;

    engine::Log log;
    platform::AndroidPlatform android(
        vm, [](JNIEnv*) { return static_cast<jobject>(SDL_AndroidGetActivity()); }, &log, build::AppIdentifier,
        build::AppVersion, build::StorePageUrl);
    // An answer from Android wakes a game loop that idles waiting for input.
    android.bridge.SetWake([] {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
    });
    const std::filesystem::path data = platform::AndroidFilesFolder(android.bridge);
    if (data.empty()) {
        log.Error("android: the app has no data folder");
        return 1;
    }
    platform::LocalCultureClock clock(platform::CultureByName(platform::AndroidLocaleTag(android.bridge)));
    android.services.clock = &clock;
    // Each game's seed comes from the system, the first one's too.
    platform::SystemEntropy entropy;
    android.services.entropy = &entropy;

    engine::TypeRegistry registry;
    game::RegisterAllTypes(registry);
    engine::EngineConfig config = game::GameConfig(data / "assets");
    config.seed = entropy.NewSeed();

    engine::FilePreferenceStore prefs(data / "prefs", &log);
    engine::SdlBackendConfig window;
    window.assetsDir = config.assetsDir;
    window.title = "Karvo 2048";
    std::string error;
    auto backend = engine::SdlBackend::Create(window, log, error);
    if (!backend) {
        log.Error("android: no window: " + error);
        return 1;
    }
    // Android stops a paused app without warning: the store is written whenever it goes away.
    backend->SetSuspendHandler([&prefs] { prefs.Save(); });

    engine::Engine engine(*backend, prefs, registry, config, log);
    platform::Attach(engine, android.services);
    if (!engine.LoadSceneNow(config.buildList.front())) return 1;
    while (!engine.QuitRequested()) {
        // What an answer changed is drawn now, not at the next input.
        if (android.bridge.RunPending() > 0) engine.RequestFrame();
        engine.RunFrame();
    }
    prefs.Save();
    return 0;
}
