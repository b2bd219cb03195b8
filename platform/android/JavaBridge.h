#pragma once
// The game's way into Java on Android: our helper class "com.karvo.game2048.KarvoBridge", whose
// few static methods take plain arguments, looked up once. Every call runs in a local frame of its
// own (JavaCall), so no local reference outlives it, and a Java exception is cleared and logged
// ("android: NAME failed: ...") before anything else touches JNI; none reaches the game.
//
// Answers that Android gives later (sign-in, reports, the share sheet's outcome) arrive on
// Android's threads through the helper's native methods. They are queued here and handed to
// their callbacks by RunPending, which the app calls on the game's thread once per frame: each
// callback runs there exactly once. The bridge is made on a thread Java started (SDL's main
// thread on a phone, the test host's thread here), so FindClass sees the app's classes. Another
// native thread that calls it is attached to Java and detached again when it ends.
#include <jni.h>

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "platform/AnswerQueue.h"
#include "platform/GameServices.h"
#include "platform/ShareSheet.h"

namespace platform {

enum class JavaMethod {
    ShowToast,
    SendText,
    OpenUrl,
    NetworkReachability,
    CacheFolder,
    FilesFolder,
    PackageName,
    VersionName,
    LocaleTag,
    ShareFile,
    GamesInitialize,
    GamesActivate,
    GamesSignIn,
    GamesIsSignedIn,
    GamesSubmitScore,
    GamesReportProgress,
    GamesShowLeaderboards,
    GamesShowAchievements,
    Count
};

// A static method of the helper the bridge looks up, by its Java name and JNI signature.
struct JavaMethodInfo {
    JavaMethod method;
    const char* name;
    const char* signature;
};
// The helper's native methods, which the bridge registers.
struct JavaNativeInfo {
    const char* name;
    const char* signature;
};
// In JavaMethod's order.
std::span<const JavaMethodInfo> JavaHelperMethods();
std::span<const JavaNativeInfo> JavaHelperNatives();

// The activity of now as a new local reference, or null when there is none (not yet made,
// being replaced). Called inside a JavaCall's frame.
using CurrentActivity = std::function<jobject(JNIEnv* env)>;

class JavaBridge {
public:
    static constexpr const char* HelperClass = "com/karvo/game2048/KarvoBridge";

    JavaBridge(JavaVM* vm, CurrentActivity activity, engine::Log* log);
    ~JavaBridge();
    JavaBridge(const JavaBridge&) = delete;
    JavaBridge& operator=(const JavaBridge&) = delete;

    // Whether the helper class and all its methods were found; if not, every service answers as
    // though Android had nothing to offer.
    bool Ready() const { return helper != nullptr; }

    // Game's thread: a callback kept until its answer comes; the number goes to Java with the call.
    std::int64_t ExpectAnswer(ServiceAnswer answer);
    std::int64_t ExpectShare(ShareReport report);
    // Game's thread: the answer of a request whose Java call failed, delivered with the others.
    void Answer(std::int64_t request, bool ok);
    void ShareResult(std::int64_t request, ShareResult result, std::string app);
    // Game's thread, once per frame: runs the callbacks whose answers have come.
    // How many callbacks ran.
    size_t RunPending();
    // Called on Android's thread whenever an answer is queued, so a game loop waiting for input
    // wakes to deliver it. Set once, before the first request.
    void SetWake(std::function<void()> wake) { pending.SetWake(std::move(wake)); }
    // How many callbacks still wait for their answer.
    size_t Waiting() const { return answers.size() + shares.size(); }

    // What Java passes back to find this bridge.
    jlong Handle() const { return reinterpret_cast<jlong>(this); }

private:
    friend class JavaCall;
    friend struct BridgeNatives;
    JNIEnv* Env();
    // Clears a pending exception and logs it; true when there was none.
    bool Check(JNIEnv* env, std::string_view what);
    void Post(std::function<void()> task);  // any thread
    void DeliverAnswer(std::int64_t request, bool ok);
    void DeliverShare(std::int64_t request, platform::ShareResult result, const std::string& app);

    JavaVM* vm;
    CurrentActivity currentActivity;
    engine::Log* log;
    jclass helper = nullptr;  // a global reference
    jmethodID methods[static_cast<int>(JavaMethod::Count)] = {};

    std::map<std::int64_t, ServiceAnswer> answers;
    std::map<std::int64_t, ShareReport> shares;
    AnswerQueue pending;
};

// One call of a helper method: the calling thread's JNIEnv, a local frame popped at the end
// (with every reference made in it), the helper class, the method and the current activity.
// False when any is missing, with the reason logged once per call.
class JavaCall {
public:
    JavaCall(JavaBridge& bridge, JavaMethod method, bool needsActivity = true);
    ~JavaCall();
    JavaCall(const JavaCall&) = delete;
    JavaCall& operator=(const JavaCall&) = delete;
    explicit operator bool() const { return ready; }

    JNIEnv* env = nullptr;
    jclass helper = nullptr;
    jmethodID method = nullptr;
    jobject activity = nullptr;

    // A Java string of the text, local to this call; null after a failure (logged).
    jstring String(std::string_view utf8);
    std::string Text(jstring text);
    // After the Java call: true when it threw (cleared and logged).
    bool Threw();

private:
    JavaBridge& bridge;
    const char* name;
    bool framed = false;
    bool ready = false;
};

}  // namespace platform
