#include "tests/platform/android/JvmHost.h"

#include <jvmti.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <gtest/gtest.h>

#include "platform/android/JavaStrings.h"

// Read by AddressSanitizer and its leak checker at start-up, in a sanitized build; nothing otherwise.
// HotSpot takes SIGSEGV for its own null checks and safepoints, so the sanitizer leaves that signal
// to it; what the JVM and its class library keep until the process ends is no leak of ours, while
// ours still count.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    // Leaves SIGSEGV to the JVM and lets it install its own handler; otherwise the sanitizer would
    // report the JVM's deliberate faults as crashes.
    return "handle_segv=0:allow_user_segv_handler=1";
}
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjava.so\nleak:libzip.so\nleak:libz.so\n";
}

namespace karvo::testing {

namespace {

// The JVM may print from any of its threads while a test reads the text, so both sides take this
// lock.
std::mutex outputMutex;
std::string output;

jint JNICALL KeepOutput(FILE* stream, const char* format, va_list args) {
    va_list copy;
    // Formatting uses up a va_list, and the arguments are needed twice, for the kept copy and for
    // the real stream.
    va_copy(copy, args);
    char buffer[4096];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    {
        std::lock_guard lock(outputMutex);
        // vsnprintf returns the full length even when it cut the text. For a message of 5000
        // characters n is 5000, but only 4095 are in the buffer. A negative n, a formatting error,
        // adds nothing.
        output.append(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
    }
    return std::vfprintf(stream, format, args);
}

struct Host {
    JavaVM* vm = nullptr;
    jvmtiEnv* jvmti = nullptr;

    Host() {
        // The options point into this string, so it must live until JNI_CreateJavaVM returns.
        std::string classPath = std::string("-Djava.class.path=") + KARVO_JNI_CLASSPATH;
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&KeepOutput)},
            // The test process keeps its own signals for SIGINT and the like.
            {const_cast<char*>("-Xrs"), nullptr},
            // No compiler threads: their references come and go while they compile and would blur
            // the count of ours.
            {const_cast<char*>("-Xint"), nullptr},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = static_cast<jint>(std::size(options));
        args.options = options;
        // An option the JVM doesn't know makes the start fail instead of being silently skipped,
        // so a run can't go on without the JNI checks.
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            std::fprintf(stderr, "the JVM could not be started\n");
            std::abort();
        }
        if (vm->GetEnv(reinterpret_cast<void**>(&jvmti), JVMTI_VERSION_1_2) == JNI_OK) {
            jvmtiCapabilities caps{};
            // FollowReferences requires this capability. If it is refused, jvmti becomes null and
            // CountReferences reports a failure instead of returning misleading zeros.
            caps.can_tag_objects = 1;
            if (jvmti->AddCapabilities(&caps) != JVMTI_ERROR_NONE) jvmti = nullptr;
        }
    }
};

Host& TheHost() {
    // Made once and never destroyed: a process can start only one JVM.
    static Host* host = new Host;
    return *host;
}

// FollowReferences calls this for each reference it meets. Returning 0, without
// JVMTI_VISIT_OBJECTS, keeps it from descending into the objects, so references between Java
// objects are not walked.
jint JNICALL CountRoot(jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo*, jlong, jlong, jlong, jlong*,
                       jlong*, jint, void* user) {
    auto* counts = static_cast<JniReferences*>(user);
    if (kind == JVMTI_HEAP_REFERENCE_JNI_LOCAL) ++counts->local;
    else if (kind == JVMTI_HEAP_REFERENCE_JNI_GLOBAL) ++counts->global;
    return 0;  // roots only
}

jclass CallsClass(JNIEnv* env) {
    jclass c = env->FindClass("karvo/standin/Calls");
    EXPECT_NE(c, nullptr);
    return c;
}

// A pending exception has to be cleared before most other JNI calls are allowed. The failure is
// not fatal, so the caller goes on to pop its local frame.
void Check(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    env->ExceptionClear();
    ADD_FAILURE() << what << " threw";
}

// Takes at most two strings, the size of args, and signature must have as many String parameters.
// NewStringUTF expects JNI's modified UTF-8, which plain ASCII satisfies. Popping the frame frees
// the class and the strings together.
void CallCalls(const char* method, const char* signature, const std::vector<std::string>& strings) {
    JNIEnv* env = Env();
    env->PushLocalFrame(8);
    jclass c = CallsClass(env);
    jmethodID m = env->GetStaticMethodID(c, method, signature);
    jvalue args[2]{};
    for (size_t i = 0; i < strings.size(); ++i) args[i].l = env->NewStringUTF(strings[i].c_str());
    env->CallStaticVoidMethodA(c, m, args);
    Check(env, method);
    env->PopLocalFrame(nullptr);
}

}  // namespace

JavaVM* Jvm() {
    return TheHost().vm;
}

JNIEnv* Env() {
    JavaVM* vm = Jvm();
    void* env = nullptr;
    // Reached when GetEnv finds that the calling thread isn't attached yet. A JNIEnv belongs to
    // one thread, so it is asked for each time and not stored.
    if (vm->GetEnv(&env, JNI_VERSION_1_8) != JNI_OK) vm->AttachCurrentThread(&env, nullptr);
    return static_cast<JNIEnv*>(env);
}

std::string JvmOutput() {
    std::lock_guard lock(outputMutex);
    return output;
}

JniReferences CountReferences() {
    JniReferences counts;
    jvmtiEnv* jvmti = TheHost().jvmti;
    if (!jvmti) {
        ADD_FAILURE() << "JVMTI can't follow references in this JVM";
        return counts;
    }
    jvmtiHeapCallbacks callbacks{};
    callbacks.heap_reference_callback = &CountRoot;
    // With no class filter and no starting object, the walk begins at the heap roots, where JNI's
    // local and global references are reported.
    if (jvmti->FollowReferences(0, nullptr, nullptr, &callbacks, &counts) != JVMTI_ERROR_NONE)
        ADD_FAILURE() << "FollowReferences failed";
    return counts;
}

// Returns the calls recorded so far and empties the recorder, so each check sees only what came
// after the previous one. If Java throws, the test fails and the list is empty.
std::vector<std::string> TakeCalls() {
    JNIEnv* env = Env();
    env->PushLocalFrame(8);
    jclass c = CallsClass(env);
    jmethodID take = env->GetStaticMethodID(c, "take", "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(c, take));
    Check(env, "take");
    std::vector<std::string> out;
    const jsize n = array ? env->GetArrayLength(array) : 0;
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        out.push_back(platform::JavaStringText(env, s));
        // The frame is sized for 8 references, while a record can hold thousands of calls, so each
        // string is released as soon as it is copied.
        env->DeleteLocalRef(s);
    }
    env->PopLocalFrame(nullptr);
    return out;
}

void SetStandin(const std::string& key, const std::string& value) {
    CallCalls("set", "(Ljava/lang/String;Ljava/lang/String;)V", {key, value});
}

void FailNext(const std::string& call, const std::string& kind) {
    CallCalls("failNext", "(Ljava/lang/String;Ljava/lang/String;)V", {call, kind});
}

void ResetStandins() {
    CallCalls("reset", "()V", {});
}

void AwaitUi() {
    CallCalls("awaitUi", "()V", {});
}

void HoldUi() {
    CallCalls("holdUi", "()V", {});
}

void ReleaseUi() {
    CallCalls("releaseUi", "()V", {});
}

void CallStatic(const char* cls, const char* method, const char* signature, ...) {
    JNIEnv* env = Env();
    env->PushLocalFrame(8);
    jclass c = env->FindClass(cls);
    ASSERT_NE(c, nullptr) << cls;
    jmethodID m = env->GetStaticMethodID(c, method, signature);
    ASSERT_NE(m, nullptr) << method;
    va_list args;
    va_start(args, signature);
    // The arguments travel as C varargs, which nothing checks against signature at compile time:
    // their number and types must match it exactly.
    env->CallStaticVoidMethodV(c, m, args);
    va_end(args);
    Check(env, method);
    env->PopLocalFrame(nullptr);
}

}  // namespace karvo::testing
