#pragma once
// The platform's services as the game sees them: one small struct of interface pointers.
//
// The app owns the implementations and the struct, and hands the struct to the engine before the
// first scene loads (Attach); a component reaches it with platform::ServicesOf(engine()). There is
// no global: tests attach their doubles (platform/testing) to their own engine, and a run that
// attaches nothing sees null, which every caller treats as "the service isn't there" (no toast
// shown, no network). Any pointer may be null. Everything outlives the engine.
//
// Each service is one interface and one field here; desktop/, android/ (over JNI) and web/ hold each
// platform's implementations.
#include "engine/runtime/Engine.h"
#include "platform/AppInfo.h"
#include "platform/CacheFolder.h"
#include "platform/CultureClock.h"
#include "platform/Entropy.h"
#include "platform/GameServices.h"
#include "platform/NetworkStatus.h"
#include "platform/SendIntent.h"
#include "platform/ShareSheet.h"
#include "platform/SystemToast.h"
#include "platform/UrlLauncher.h"

namespace platform {

struct Services {
    SystemToast* toast = nullptr;
    NetworkStatus* network = nullptr;
    SendIntent* sendIntent = nullptr;
    UrlLauncher* urlLauncher = nullptr;
    AppInfo* appInfo = nullptr;
    CacheFolder* cacheFolder = nullptr;
    ShareSheet* shareSheet = nullptr;
    GameServices* gameServices = nullptr;
    CultureClock* clock = nullptr;
    Entropy* entropy = nullptr;
};

inline void Attach(engine::Engine& engine, Services& services) {
    engine.SetExtension(&services);
}

inline Services* ServicesOf(const engine::Engine& engine) {
    return engine.Extension<Services>();
}

}  // namespace platform
