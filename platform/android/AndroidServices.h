#pragma once
// The platform's services on Android, each a thin call of the Java helper through the bridge
// (JavaBridge). Calls come from the game's thread and never wait for Android's user interface:
// the toast is posted to the activity's user-interface thread, the share sheet and the game
// services answer later through the bridge's RunPending. Without an activity, or when Java
// throws, a service answers as "not there": nothing shown, false, no network, not signed in.
#include <jni.h>

#include <string>

#include "platform/Services.h"
#include "platform/android/JavaBridge.h"

namespace platform {

class AndroidToast final : public SystemToast {
public:
    explicit AndroidToast(JavaBridge& bridge) : bridge(bridge) {}
    void Show(std::string_view message) override;

private:
    JavaBridge& bridge;
};

class AndroidSendIntent final : public SendIntent {
public:
    explicit AndroidSendIntent(JavaBridge& bridge) : bridge(bridge) {}
    bool Send(std::string_view subject, std::string_view text, std::string_view mimeType) override;

private:
    JavaBridge& bridge;
};

// The store link of this app ("market://details?id=" and its identifier) falls back to the
// store's web page when no store app takes it; other http and https addresses open as they are;
// anything else is refused, so no text can start an arbitrary component.
class AndroidUrlLauncher final : public UrlLauncher {
public:
    AndroidUrlLauncher(JavaBridge& bridge, const std::string& packageIdentifier, std::string storeWebPage);
    bool OpenURL(std::string_view url) override;

private:
    JavaBridge& bridge;
    std::string storeLink;
    std::string storeWebPage;
};

class AndroidNetworkStatus final : public NetworkStatus {
public:
    explicit AndroidNetworkStatus(JavaBridge& bridge) : bridge(bridge) {}
    Reachability InternetReachability() const override;

private:
    JavaBridge& bridge;
};

class AndroidCacheFolder final : public CacheFolder {
public:
    explicit AndroidCacheFolder(JavaBridge& bridge) : bridge(bridge) {}
    std::filesystem::path Path(std::string& error) override;

private:
    JavaBridge& bridge;
};

// The installed package's identifier and version name, asked once; the build's own values when
// Android can't tell.
class AndroidAppInfo final : public AppInfo {
public:
    AndroidAppInfo(JavaBridge& bridge, std::string buildIdentifier, std::string buildVersion);
    std::string PackageIdentifier() const override;
    std::string VersionText() const override;

private:
    void Ask() const;
    JavaBridge& bridge;
    mutable bool asked = false;
    mutable std::string identifier;
    mutable std::string version;
};

// The system's share sheet with the file offered through the app's file provider (the file must
// be in the cache folder). The report is Shared with the picked app's package, or NotShared when
// the sheet closed without a pick or couldn't open.
class AndroidShareSheet final : public ShareSheet {
public:
    explicit AndroidShareSheet(JavaBridge& bridge) : bridge(bridge) {}
    void ShareFile(const std::filesystem::path& file, std::string_view subject, std::string_view text,
                   ShareReport report) override;

private:
    JavaBridge& bridge;
};

// The helper's game-services client: the services library's when the build has it, otherwise
// one that answers every request as "not signed in".
class AndroidGameServices final : public GameServices {
public:
    explicit AndroidGameServices(JavaBridge& bridge) : bridge(bridge) {}
    void Initialize(const GameServicesConfig& config) override;
    void Activate() override;
    void Authenticate(ServiceAnswer answer) override;
    bool IsAuthenticated() const override;
    void ReportScore(std::int64_t score, std::string_view leaderboardId, ServiceAnswer answer) override;
    void ReportProgress(std::string_view achievementId, double percent, ServiceAnswer answer) override;
    void ShowLeaderboardUI() override;
    void ShowAchievementsUI() override;

private:
    void Show(JavaMethod screen);
    JavaBridge& bridge;
};

// Every service over one bridge, and the struct the game reaches them by (the clock stays the
// caller's: Android's culture comes from the desktop code's reading of the locale).
struct AndroidPlatform {
    AndroidPlatform(JavaVM* vm, CurrentActivity activity, engine::Log* log, const std::string& buildIdentifier,
                    const std::string& buildVersion, const std::string& storeWebPage);
    AndroidPlatform(const AndroidPlatform&) = delete;
    AndroidPlatform& operator=(const AndroidPlatform&) = delete;

    JavaBridge bridge;
    AndroidToast toast{bridge};
    AndroidNetworkStatus network{bridge};
    AndroidSendIntent sendIntent{bridge};
    AndroidAppInfo appInfo;
    AndroidUrlLauncher urlLauncher;
    AndroidCacheFolder cacheFolder{bridge};
    AndroidShareSheet shareSheet{bridge};
    AndroidGameServices gameServices{bridge};
    Services services{&toast, &network, &sendIntent, &urlLauncher, &appInfo, &cacheFolder, &shareSheet, &gameServices};
};

// The app's private data folder (the preference store's home, the unpacked assets), or empty.
std::filesystem::path AndroidFilesFolder(JavaBridge& bridge);
// The user's language and region as a BCP 47 tag ("pt-BR"), or empty.
std::string AndroidLocaleTag(JavaBridge& bridge);

}  // namespace platform
