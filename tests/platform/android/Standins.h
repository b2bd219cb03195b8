#pragma once
// One test's use of the stand-ins: a clean record, a stand-in activity, a cache folder of its own.
// At its end the user-interface thread has run everything posted to it, and whatever -Xcheck:jni
// printed meanwhile (a call with an exception pending, a local reference table past its capacity,
// a wrong type) fails the test.
#include <jni.h>

#include <filesystem>

#include "platform/android/JavaBridge.h"

namespace karvo::testing {

class StandinSession {
public:
    StandinSession();
    ~StandinSession();
    StandinSession(const StandinSession&) = delete;
    StandinSession& operator=(const StandinSession&) = delete;

    jobject Activity() const { return activity; }
    const std::filesystem::path& Cache() const { return cache; }
    // The bridge's way to the activity: none while `hasActivity` is false.
    platform::CurrentActivity CurrentActivity() {
        return [this](JNIEnv* env) { return hasActivity ? env->NewLocalRef(activity) : nullptr; };
    }
    // The helper's game services: the stand-in recorder's, or none (null), as a build without them.
    void UseGameServices(const char* cls);
    // Plays the share sheet's end on the user-interface thread and waits for it: a pick, or none.
    void FinishShare(const char* picked);

    bool hasActivity = true;

private:
    std::filesystem::path cache;
    jobject activity = nullptr;
    size_t outputBefore = 0;
};

}  // namespace karvo::testing
