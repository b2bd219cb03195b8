/*
 * Turns the game's service requests into static calls on one Java helper class. A method opens a
 * JavaCall for its JavaMethod, gives its "not there" answer if that call isn't ready, converts its
 * texts to Java strings, and checks Threw() along with a returned value. Requests answered later
 * first register their callback with the bridge and get a number, which goes to Java together with
 * the bridge's handle. If such a request can't be started, the negative answer is posted from
 * here, so the callback still runs from the bridge's queue.
 */
#include "platform/android/AndroidServices.h"

namespace platform {

// Nothing is returned, so Threw() isn't asked: an exception from Java is logged and cleared when
// `call` is destroyed.
void AndroidToast::Show(std::string_view message) {
    JavaCall call(bridge, JavaMethod::ShowToast);
    if (!call) return;
    jstring text = call.String(message);
    if (!text) return;
    call.env->CallStaticVoidMethod(call.helper, call.method, call.activity, text);
}

bool AndroidSendIntent::Send(std::string_view subject, std::string_view text, std::string_view mimeType) {
    JavaCall call(bridge, JavaMethod::SendText);
    if (!call) return false;
    // A failed conversion gives null and skips the ones after it, so testing `m` alone covers all
    // three strings.
    jstring s = call.String(subject), t = s ? call.String(text) : nullptr, m = t ? call.String(mimeType) : nullptr;
    if (!m) return false;
    const jboolean sent = call.env->CallStaticBooleanMethod(call.helper, call.method, call.activity, s, t, m);
    // After an exception the returned value means nothing, so Threw() is asked before `sent` is
    // looked at.
    return !call.Threw() && sent == JNI_TRUE;
}

// The link is built once, so OpenURL can recognise it by plain comparison.
AndroidUrlLauncher::AndroidUrlLauncher(JavaBridge& b, const std::string& packageIdentifier, std::string webPage)
    : bridge(b), storeLink("market://details?id=" + packageIdentifier), storeWebPage(std::move(webPage)) {}

bool AndroidUrlLauncher::OpenURL(std::string_view url) {
    std::string_view fallback;
    if (url == storeLink) fallback = storeWebPage;
    else if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
    JavaCall call(bridge, JavaMethod::OpenUrl);
    if (!call) return false;
    // The helper's method takes two strings whatever the address; for a web address the second is
    // made from the empty fallback.
    jstring u = call.String(url), f = u ? call.String(fallback) : nullptr;
    if (!f) return false;
    const jboolean opened = call.env->CallStaticBooleanMethod(call.helper, call.method, call.activity, u, f);
    return !call.Threw() && opened == JNI_TRUE;
}

Reachability AndroidNetworkStatus::InternetReachability() const {
    JavaCall call(bridge, JavaMethod::NetworkReachability);
    if (!call) return Reachability::NotReachable;
    const jint kind = call.env->CallStaticIntMethod(call.helper, call.method, call.activity);
    if (call.Threw()) return Reachability::NotReachable;
    // The helper's codes: 1 is carrier data, 2 a local network, and 0 or an unexpected number
    // counts as no network.
    return kind == 1 ? Reachability::ViaCarrierData : kind == 2 ? Reachability::ViaLocalAreaNetwork
                                                                : Reachability::NotReachable;
}

namespace {
// A folder the helper names through a method taking the activity, or empty.
std::filesystem::path AskFolder(JavaBridge& bridge, JavaMethod method) {
    JavaCall call(bridge, method);
    if (!call) return {};
    // The returned string is a local reference in the call's frame, so its text must be copied out
    // before `call` goes out of scope.
    auto path = static_cast<jstring>(call.env->CallStaticObjectMethod(call.helper, call.method, call.activity));
    if (call.Threw()) return {};
    return call.Text(path);
}

// The same exchange as AskFolder, for plain text; empty stands for no activity or an exception.
std::string AskText(JavaBridge& bridge, JavaMethod method) {
    JavaCall call(bridge, method);
    if (!call) return {};
    auto text = static_cast<jstring>(call.env->CallStaticObjectMethod(call.helper, call.method, call.activity));
    if (call.Threw()) return {};
    return call.Text(text);
}
}  // namespace

std::filesystem::path AndroidCacheFolder::Path(std::string& error) {
    const std::filesystem::path folder = AskFolder(bridge, JavaMethod::CacheFolder);
    // An empty path covers each way AskFolder can fail, and must stop here so that no folder is
    // made from it.
    if (folder.empty()) {
        error = "Android gives no cache folder";
        return {};
    }
    return MadeFolder(folder, error);
}

std::filesystem::path AndroidFilesFolder(JavaBridge& bridge) {
    return AskFolder(bridge, JavaMethod::FilesFolder);
}

std::string AndroidLocaleTag(JavaBridge& bridge) {
    // The helper's method takes no activity, so the tag can be read before one exists.
    JavaCall call(bridge, JavaMethod::LocaleTag, false);
    if (!call) return {};
    auto tag = static_cast<jstring>(call.env->CallStaticObjectMethod(call.helper, call.method));
    if (call.Threw()) return {};
    return call.Text(tag);
}

AndroidAppInfo::AndroidAppInfo(JavaBridge& b, std::string buildIdentifier, std::string buildVersion)
    : bridge(b), identifier(std::move(buildIdentifier)), version(std::move(buildVersion)) {}

// Fills the two texts at the first question. `identifier` and `version` start as the build's
// values, and each is replaced separately, only by a name that isn't empty.
void AndroidAppInfo::Ask() const {
    if (asked) return;
    // Set before Java is asked, so a failed attempt isn't repeated: the build's values then stay
    // for this object's life.
    asked = true;
    if (std::string name = AskText(bridge, JavaMethod::PackageName); !name.empty()) identifier = std::move(name);
    if (std::string name = AskText(bridge, JavaMethod::VersionName); !name.empty()) version = std::move(name);
}

std::string AndroidAppInfo::PackageIdentifier() const {
    Ask();
    return identifier;
}

std::string AndroidAppInfo::VersionText() const {
    Ask();
    return version;
}

void AndroidShareSheet::ShareFile(const std::filesystem::path& file, std::string_view subject, std::string_view text,
                                  ShareReport report) {
    // Registered before the call, because Java needs the number and may answer from another thread
    // before the call returns.
    const std::int64_t request = bridge.ExpectShare(std::move(report));
    bool started = false;
    {
        // The inner block ends the call, with its frame and any exception still waiting, before
        // the report is posted below.
        JavaCall call(bridge, JavaMethod::ShareFile);
        // Each string is made only if the step before it worked, so a non-null `t` means the call
        // is ready and all three exist.
        jstring p = call ? call.String(file.string()) : nullptr;
        jstring s = p ? call.String(subject) : nullptr;
        jstring t = s ? call.String(text) : nullptr;
        if (t)
            started = call.env->CallStaticBooleanMethod(call.helper, call.method, call.activity, bridge.Handle(),
                                                        static_cast<jlong>(request), p, s, t) == JNI_TRUE &&
                      !call.Threw();
    }
    // The sheet never opened: no answer will come from Java, so the report is ours to give.
    if (!started) bridge.ShareResult(request, ShareResult::NotShared, "");
}

void AndroidGameServices::Initialize(const GameServicesConfig& config) {
    JavaCall call(bridge, JavaMethod::GamesInitialize);
    if (!call) return;
    // The arguments pass through C varargs, so they must match the "ZZ" of the table's signature
    // by type and order.
    call.env->CallStaticVoidMethod(call.helper, call.method, call.activity, config.requestEmail ? JNI_TRUE : JNI_FALSE,
                                   config.requestServerAuthCode ? JNI_TRUE : JNI_FALSE);
}

void AndroidGameServices::Activate() {
    JavaCall call(bridge, JavaMethod::GamesActivate);
    if (!call) return;
    call.env->CallStaticVoidMethod(call.helper, call.method, call.activity);
}

// The answer comes through the bridge's queue in either case, never from inside this method, so a
// caller needn't expect its callback to run before this returns.
void AndroidGameServices::Authenticate(ServiceAnswer answer) {
    const std::int64_t request = bridge.ExpectAnswer(std::move(answer));
    JavaCall call(bridge, JavaMethod::GamesSignIn);
    bool asked = false;
    if (call) {
        call.env->CallStaticVoidMethod(call.helper, call.method, call.activity, bridge.Handle(), static_cast<jlong>(request));
        // Only says that Java took the request; whether the player is signed in comes later with
        // the answer.
        asked = !call.Threw();
    }
    // If Java had already answered before throwing, this second answer finds its number gone and
    // does nothing.
    if (!asked) bridge.Answer(request, false);
}

// Asks Java anew at each call and keeps no copy; the helper's method needs no activity.
bool AndroidGameServices::IsAuthenticated() const {
    JavaCall call(bridge, JavaMethod::GamesIsSignedIn, false);
    if (!call) return false;
    const jboolean in = call.env->CallStaticBooleanMethod(call.helper, call.method);
    return !call.Threw() && in == JNI_TRUE;
}

void AndroidGameServices::ReportScore(std::int64_t score, std::string_view leaderboardId, ServiceAnswer answer) {
    const std::int64_t request = bridge.ExpectAnswer(std::move(answer));
    JavaCall call(bridge, JavaMethod::GamesSubmitScore);
    bool asked = false;
    if (jstring id = call ? call.String(leaderboardId) : nullptr) {
        // The signature's "JJJ" is the score, the bridge's handle and the request, in that order.
        // The casts matter: varargs convert nothing to the type Java expects.
        call.env->CallStaticVoidMethod(call.helper, call.method, call.activity, id, static_cast<jlong>(score),
                                       bridge.Handle(), static_cast<jlong>(request));
        asked = !call.Threw();
    }
    if (!asked) bridge.Answer(request, false);
}

void AndroidGameServices::ReportProgress(std::string_view achievementId, double percent, ServiceAnswer answer) {
    const std::int64_t request = bridge.ExpectAnswer(std::move(answer));
    JavaCall call(bridge, JavaMethod::GamesReportProgress);
    bool asked = false;
    // A null `id` stands for both a call that isn't ready and a failed conversion; either way the
    // answer is false.
    if (jstring id = call ? call.String(achievementId) : nullptr) {
        call.env->CallStaticVoidMethod(call.helper, call.method, call.activity, id, static_cast<jdouble>(percent),
                                       bridge.Handle(), static_cast<jlong>(request));
        asked = !call.Threw();
    }
    if (!asked) bridge.Answer(request, false);
}

// `screen` must name a helper method that takes just the activity and returns nothing, since that
// is how it is called.
void AndroidGameServices::Show(JavaMethod screen) {
    JavaCall call(bridge, screen);
    if (!call) return;
    call.env->CallStaticVoidMethod(call.helper, call.method, call.activity);
}

void AndroidGameServices::ShowLeaderboardUI() {
    Show(JavaMethod::GamesShowLeaderboards);
}

void AndroidGameServices::ShowAchievementsUI() {
    Show(JavaMethod::GamesShowAchievements);
}

// Members are built in the order the struct declares them: the bridge first, as the services refer
// to it, and appInfo before urlLauncher, which needs the identifier. That question already reaches
// Java here, so the activity must be available by now for the installed package's own names to be
// used.
AndroidPlatform::AndroidPlatform(JavaVM* vm, CurrentActivity activity, engine::Log* log,
                                 const std::string& buildIdentifier, const std::string& buildVersion,
                                 const std::string& storeWebPage)
    : bridge(vm, std::move(activity), log),
      appInfo(bridge, buildIdentifier, buildVersion),
      urlLauncher(bridge, appInfo.PackageIdentifier(), storeWebPage) {}

}  // namespace platform
