/*
 * Connects the game's thread with the static methods of one Java helper class, in both directions.
 * The constructor looks up the class and its methods and registers two native functions; a
 * JavaCall then guards one call to Java with a local frame, an activity and exception checks.
 * Answers from Java come in on whatever thread Java uses, find their bridge by its handle and are
 * queued. RunPending runs that queue, and there the stored callback is taken out by its request
 * number and called. The callback maps have no lock, so requests and RunPending belong on the same
 * thread.
 */
#include "platform/android/JavaBridge.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/android/JavaStrings.h"

namespace platform {

namespace {

// Name and JNI signature of each helper method. The signatures must agree with the Java class and
// with the arguments the services pass: "(Landroid/app/Activity;Ljava/lang/String;DJJ)V" is
// activity, text, double, then handle and request as longs. A mismatch with Java shows up as a
// failed lookup in the constructor, but one with the passed arguments isn't noticed by the
// compiler.
constexpr JavaMethodInfo Methods[] = {
    {JavaMethod::ShowToast, "showToast", "(Landroid/app/Activity;Ljava/lang/String;)V"},
    {JavaMethod::SendText, "sendText", "(Landroid/app/Activity;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z"},
    {JavaMethod::OpenUrl, "openUrl", "(Landroid/app/Activity;Ljava/lang/String;Ljava/lang/String;)Z"},
    {JavaMethod::NetworkReachability, "networkReachability", "(Landroid/content/Context;)I"},
    {JavaMethod::CacheFolder, "cacheFolder", "(Landroid/content/Context;)Ljava/lang/String;"},
    {JavaMethod::FilesFolder, "filesFolder", "(Landroid/content/Context;)Ljava/lang/String;"},
    {JavaMethod::PackageName, "packageName", "(Landroid/content/Context;)Ljava/lang/String;"},
    {JavaMethod::VersionName, "versionName", "(Landroid/content/Context;)Ljava/lang/String;"},
    {JavaMethod::LocaleTag, "localeTag", "()Ljava/lang/String;"},
    {JavaMethod::ShareFile, "shareFile", "(Landroid/app/Activity;JJLjava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z"},
    {JavaMethod::GamesInitialize, "gamesInitialize", "(Landroid/app/Activity;ZZ)V"},
    {JavaMethod::GamesActivate, "gamesActivate", "(Landroid/app/Activity;)V"},
    {JavaMethod::GamesSignIn, "gamesSignIn", "(Landroid/app/Activity;JJ)V"},
    {JavaMethod::GamesIsSignedIn, "gamesIsSignedIn", "()Z"},
    {JavaMethod::GamesSubmitScore, "gamesSubmitScore", "(Landroid/app/Activity;Ljava/lang/String;JJJ)V"},
    {JavaMethod::GamesReportProgress, "gamesReportProgress", "(Landroid/app/Activity;Ljava/lang/String;DJJ)V"},
    {JavaMethod::GamesShowLeaderboards, "gamesShowLeaderboards", "(Landroid/app/Activity;)V"},
    {JavaMethod::GamesShowAchievements, "gamesShowAchievements", "(Landroid/app/Activity;)V"},
};
// A method added to the enum without a row here stops the build.
static_assert(std::size(Methods) == static_cast<size_t>(JavaMethod::Count));
// methods[] is indexed by JavaMethod: each row must sit at its own method's place.
static_assert([] {
    for (size_t i = 0; i < std::size(Methods); ++i)
        if (static_cast<size_t>(Methods[i].method) != i) return false;
    return true;
}());

// Both start with the bridge's handle and the request number. The order of rows matters: the
// constructor binds row 0 to Answer and row 1 to Share.
constexpr JavaNativeInfo Natives[] = {
    {"nativeAnswer", "(JJZ)V"},
    {"nativeShareResult", "(JJILjava/lang/String;)V"},
};

// Request numbers are unique in the process, so an answer meant for a bridge that is gone can't
// be taken for another's.
std::atomic<std::int64_t> nextRequest{1};

// The live bridges, so an answer arriving after its bridge was destroyed is dropped rather than
// delivered to freed memory. Java holds nothing but the handle.
std::mutex liveMutex;
// Made at first use, so it doesn't depend on the order in which globals are initialised. Hold
// liveMutex for as long as the list or a bridge found in it is used.
std::vector<JavaBridge*>& LiveBridges() {
    static std::vector<JavaBridge*> live;
    return live;
}

}  // namespace

// The span views a table of static storage, so it stays valid for the whole run.
std::span<const JavaMethodInfo> JavaHelperMethods() {
    return Methods;
}

std::span<const JavaNativeInfo> JavaHelperNatives() {
    return Natives;
}

struct BridgeNatives {
    // Needs liveMutex held. The handle is only compared with those of live bridges, so an outdated
    // one gives null.
    static JavaBridge* Find(jlong handle) {
        for (JavaBridge* b : LiveBridges())
            if (b->Handle() == handle) return b;
        return nullptr;
    }

    static void JNICALL Answer(JNIEnv*, jclass, jlong handle, jlong request, jboolean ok) {
        // Held until the task is posted: the destructor takes the same lock to leave the list, so
        // a bridge found here can't go away in between.
        std::lock_guard lock(liveMutex);
        if (JavaBridge* b = Find(handle)) b->Post([b, request, ok] { b->DeliverAnswer(request, ok == JNI_TRUE); });
    }

    static void JNICALL Share(JNIEnv* env, jclass, jlong handle, jlong request, jint result, jstring app) {
        // Read before locking, so the lock isn't held during the calls into Java; the text must be
        // copied now, as `app` is valid only during this native call.
        std::string picked = JavaStringText(env, app);
        // The Java side's codes: 1 is a pick, 2 a sheet closed without one, and another number
        // gives Unknown.
        const ShareResult outcome = result == 1 ? ShareResult::Shared : result == 2 ? ShareResult::NotShared
                                                                                      : ShareResult::Unknown;
        std::lock_guard lock(liveMutex);
        if (JavaBridge* b = Find(handle))
            b->Post([b, request, outcome, picked = std::move(picked)] { b->DeliverShare(request, outcome, picked); });
    }
};

// On a failure the bridge still exists but `helper` stays null, the failure is logged, and the
// services give their "not there" answers.
JavaBridge::JavaBridge(JavaVM* javaVm, CurrentActivity activity, engine::Log* l)
    : vm(javaVm), currentActivity(std::move(activity)), log(l) {
    {
        std::lock_guard lock(liveMutex);
        LiveBridges().push_back(this);
    }
    JNIEnv* env = Env();
    if (!env) return;
    jclass found = env->FindClass(HelperClass);
    if (!Check(env, "finding the Java helper")) return;
    bool all = true;
    // Stops at the first method that isn't found.
    for (size_t i = 0; i < std::size(Methods) && all; ++i) {
        methods[i] = env->GetStaticMethodID(found, Methods[i].name, Methods[i].signature);
        all = Check(env, std::string("finding the Java helper's ") + Methods[i].name);
    }
    static_assert(std::size(Natives) == 2);
    // JNI's struct has non-const char pointers, hence the casts; the functions' types must match
    // the signatures in Natives, because the cast to void* hides them from the compiler.
    const JNINativeMethod natives[] = {
        {const_cast<char*>(Natives[0].name), const_cast<char*>(Natives[0].signature),
         reinterpret_cast<void*>(&BridgeNatives::Answer)},
        {const_cast<char*>(Natives[1].name), const_cast<char*>(Natives[1].signature),
         reinterpret_cast<void*>(&BridgeNatives::Share)},
    };
    if (all) {
        env->RegisterNatives(found, natives, std::size(natives));
        all = Check(env, "registering the Java helper's answers");
    }
    // Set last, once all methods are found and the natives registered. FindClass gives a local
    // reference, which doesn't outlast its frame or thread, so a global one is kept for later
    // calls.
    if (all) helper = static_cast<jclass>(env->NewGlobalRef(found));
    env->DeleteLocalRef(found);
}

// Leaves the list first, while the members are still whole, so that no answer from Java can be
// posted to a bridge being taken apart.
JavaBridge::~JavaBridge() {
    {
        std::lock_guard lock(liveMutex);
        auto& live = LiveBridges();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    if (helper)
        if (JNIEnv* env = Env()) env->DeleteGlobalRef(helper);
}

namespace {
// A thread the bridge attached to Java is detached when it ends: Android aborts the process when
// an attached native thread exits.
struct ThreadAttachment {
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        // `vm` is set only on threads that Env() attached, so a thread Java started is never
        // detached here.
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment attachment;
}  // namespace

// A JNIEnv belongs to one thread, so it is asked for anew rather than kept. Null means there is no
// VM or the thread couldn't be attached.
JNIEnv* JavaBridge::Env() {
    if (!vm) return nullptr;
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK) return static_cast<JNIEnv*>(env);
    // A thread Java didn't start: attached for the rest of its life, and detached at its end.
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("karvo-game"), nullptr};
#if defined(__ANDROID__)
    JNIEnv* attached = nullptr;
    const bool ok = vm->AttachCurrentThread(&attached, &args) == JNI_OK;
    env = attached;
#else
    const bool ok = vm->AttachCurrentThread(&env, &args) == JNI_OK;
#endif
    if (ok) {
        // Touching the thread-local object also arranges for its destructor to run when this
        // thread ends.
        attachment.vm = vm;
        return static_cast<JNIEnv*>(env);
    }
    if (log) log->Error("android: this thread can't reach Java");
    return nullptr;
}

// True when no exception is waiting. Otherwise it is cleared, logged with its toString() text, and
// false is returned; asking again then gives true, so one exception is logged once.
bool JavaBridge::Check(JNIEnv* env, std::string_view what) {
    if (!env->ExceptionCheck()) return true;
    jthrowable thrown = env->ExceptionOccurred();
    // Must come before the calls below: JNI allows only a few functions while an exception is
    // waiting.
    env->ExceptionClear();
    std::string description = "an exception that can't be described";
    jclass type = env->GetObjectClass(thrown);
    jmethodID toString = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
    if (toString) {
        auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        // toString() may itself throw; that second exception is dropped and the default
        // description stays.
        if (env->ExceptionCheck()) env->ExceptionClear();
        else if (text) description = JavaStringText(env, text);
        if (text) env->DeleteLocalRef(text);
    } else {
        env->ExceptionClear();
    }
    env->DeleteLocalRef(type);
    env->DeleteLocalRef(thrown);
    if (log) log->Error("android: " + std::string(what) + " failed: " + description);
    return false;
}

// Keeps the callback until its answer is delivered. The number comes from a counter shared by all
// bridges and both kinds of request.
std::int64_t JavaBridge::ExpectAnswer(ServiceAnswer answer) {
    const std::int64_t request = nextRequest++;
    answers.emplace(request, std::move(answer));
    return request;
}

std::int64_t JavaBridge::ExpectShare(ShareReport report) {
    const std::int64_t request = nextRequest++;
    shares.emplace(request, std::move(report));
    return request;
}

// Lets the game's side answer for Java. The task is only queued, so the callback runs in
// RunPending, as it does for Java's own answers.
void JavaBridge::Answer(std::int64_t request, bool ok) {
    Post([this, request, ok] { DeliverAnswer(request, ok); });
}

void JavaBridge::ShareResult(std::int64_t request, platform::ShareResult result, std::string app) {
    Post([this, request, result, app = std::move(app)] { DeliverShare(request, result, app); });
}

void JavaBridge::Post(std::function<void()> task) {
    pending.Post(std::move(task));
}

size_t JavaBridge::RunPending() {
    return pending.RunPending();
}

void JavaBridge::DeliverAnswer(std::int64_t request, bool ok) {
    auto it = answers.find(request);
    if (it == answers.end()) return;  // answered already: each callback runs once
    ServiceAnswer answer = std::move(it->second);
    // Moved out and erased before the call, so the callback may start a new request, which changes
    // the map, without harm to this lookup.
    answers.erase(it);
    if (answer) answer(ok);
}

void JavaBridge::DeliverShare(std::int64_t request, platform::ShareResult result, const std::string& app) {
    auto it = shares.find(request);
    // A second report for the same request ends here, as with answers.
    if (it == shares.end()) return;
    ShareReport report = std::move(it->second);
    shares.erase(it);
    if (report) report(result, app);
}

// Prepares one call in steps: the helper, this thread's env, a local frame, the method and, if
// needed, the activity. Only when all succeed does `ready` become true.
JavaCall::JavaCall(JavaBridge& b, JavaMethod m, bool needsActivity) : bridge(b), name(Methods[static_cast<int>(m)].name) {
    if (!bridge.Ready()) return;
    env = bridge.Env();
    if (!env) return;
    // Room for what one call makes: the activity, a few strings, whatever it returns.
    if (env->PushLocalFrame(16) != 0) {
        bridge.Check(env, name);
        return;
    }
    // Kept apart from `ready`: a call that finds no activity still has a frame to pop.
    framed = true;
    helper = bridge.helper;
    method = bridge.methods[static_cast<int>(m)];
    if (needsActivity) {
        activity = bridge.currentActivity ? bridge.currentActivity(env) : nullptr;
        // Check comes first so that an exception from the activity lookup is cleared even if an
        // activity came back.
        if (!bridge.Check(env, std::string(name) + " (finding the activity)") || !activity) {
            if (bridge.log) bridge.log->Info(std::string("android: no activity for ") + name);
            return;
        }
    }
    ready = true;
}

JavaCall::~JavaCall() {
    if (!framed) return;
    // Catches what a caller didn't ask about with Threw(), such as an exception from a void
    // method; left waiting, it would spoil the thread's next JNI call.
    bridge.Check(env, name);
    // Frees the local references made during the call at once. On an attached native thread they
    // would otherwise pile up, as no return to Java clears them.
    env->PopLocalFrame(nullptr);
}

// Null on failure, with the exception already logged and cleared. The string lives in this call's
// frame and must not be kept beyond it.
jstring JavaCall::String(std::string_view utf8) {
    jstring s = NewJavaString(env, utf8);
    if (!s) bridge.Check(env, std::string(name) + " (making a string)");
    return s;
}

std::string JavaCall::Text(jstring text) {
    return JavaStringText(env, text);
}

// Asking also logs and clears the exception, so a second question about the same one gives false;
// keep the first result.
bool JavaCall::Threw() {
    return !bridge.Check(env, name);
}

}  // namespace platform
