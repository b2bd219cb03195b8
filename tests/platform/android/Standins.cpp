#include "tests/platform/android/Standins.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/platform/android/JvmHost.h"

namespace karvo::testing {

StandinSession::StandinSession() {
    JNIEnv* env = Env();
    ResetStandins();
    // Output is kept for the whole process, so this mark limits the final check to what this
    // session caused.
    outputBefore = JvmOutput().size();
    cache = std::filesystem::temp_directory_path() / ("karvo-jni-" + std::to_string(::getpid()));
    std::filesystem::remove_all(cache);
    SetStandin("cacheDir", cache.string());
    jclass type = env->FindClass("android/app/Activity");
    jobject made = env->NewObject(type, env->GetMethodID(type, "<init>", "()V"));
    // The activity outlives this function and is used from other calls, which a local reference
    // doesn't allow.
    activity = env->NewGlobalRef(made);
    env->DeleteLocalRef(made);
    env->DeleteLocalRef(type);
    UseGameServices(nullptr);
}

StandinSession::~StandinSession() {
    // A test may end with the thread still held; it must be released before waiting, and its tasks
    // finished before the activity's reference goes.
    ReleaseUi();
    AwaitUi();
    Env()->DeleteGlobalRef(activity);
    std::filesystem::remove_all(cache);
    const std::string printed = JvmOutput().substr(outputBefore);
    EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed.substr(0, 2000);
    EXPECT_EQ(printed.find("FATAL"), std::string::npos) << printed.substr(0, 2000);
}

void StandinSession::UseGameServices(const char* cls) {
    JNIEnv* env = Env();
    env->PushLocalFrame(4);
    jobject client = nullptr;
    if (cls) {
        jclass type = env->FindClass(cls);
        client = env->NewObject(type, env->GetMethodID(type, "<init>", "()V"));
    }
    CallStatic("com/karvo/game2048/KarvoBridge", "useGameServices", "(Lcom/karvo/game2048/GameServicesClient;)V", client);
    env->PopLocalFrame(nullptr);
}

void StandinSession::FinishShare(const char* picked) {
    JNIEnv* env = Env();
    env->PushLocalFrame(4);
    CallStatic("karvo/standin/ShareSheet", "finish", "(Landroid/app/Activity;Ljava/lang/String;)V", activity,
               picked ? env->NewStringUTF(picked) : nullptr);
    env->PopLocalFrame(nullptr);
    // On return the sheet's result has been delivered.
    AwaitUi();
}

}  // namespace karvo::testing
