#pragma once
// One JVM for the whole test run, started on first use with -Xcheck:jni and the stand-in classes
// and our Java helper on its class path. Everything the JVM prints is kept, so a test can look for
// the checker's warnings; JVMTI counts the JNI references alive.
#include <jni.h>

#include <string>
#include <vector>

namespace karvo::testing {

struct JniReferences {
    long local = 0;
    long global = 0;
};

JavaVM* Jvm();
// The calling thread's JNIEnv (the thread that made the JVM, or attached now).
JNIEnv* Env();
// What the JVM printed since the start.
std::string JvmOutput();
JniReferences CountReferences();

// The stand-ins' recorder (karvo.standin.Calls).
std::vector<std::string> TakeCalls();
void SetStandin(const std::string& key, const std::string& value);
void FailNext(const std::string& call, const std::string& kind);
void ResetStandins();
void AwaitUi();
void HoldUi();
void ReleaseUi();
// A static void method of a class taking the arguments of `signature`; fails the test on an exception.
void CallStatic(const char* cls, const char* method, const char* signature, ...);

}  // namespace karvo::testing
