// The bridge's lookups against the compiled helper class: a name or signature that differs from
// the Java source would only fail on a phone, where the bridge finds no helper at all.
#include "platform/android/JavaBridge.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/android/JavaStrings.h"
#include "tests/platform/android/JvmHost.h"

namespace {

// "name (descriptor)" for every static method of the class, "native " in front of the natives.
std::vector<std::string> StaticMethods(const char* className) {
    JNIEnv* env = karvo::testing::Env();
    env->PushLocalFrame(16);
    std::vector<std::string> out;
    jclass signatures = env->FindClass("karvo/standin/Signatures");
    jmethodID list = signatures ? env->GetStaticMethodID(signatures, "staticMethods", "(Ljava/lang/String;)[Ljava/lang/String;")
                                : nullptr;
    auto array = list ? static_cast<jobjectArray>(env->CallStaticObjectMethod(signatures, list, env->NewStringUTF(className)))
                      : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << "reading the methods of " << className;
    }
    const jsize n = array ? env->GetArrayLength(array) : 0;
    for (jsize i = 0; i < n; ++i)
        out.push_back(platform::JavaStringText(env, static_cast<jstring>(env->GetObjectArrayElement(array, i))));
    env->PopLocalFrame(nullptr);
    return out;
}

TEST(JavaBridgeTable, EveryLookupNamesAMethodOfTheCompiledHelper) {
    std::string dotted = platform::JavaBridge::HelperClass;
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    const std::vector<std::string> declared = StaticMethods(dotted.c_str());
    ASSERT_FALSE(declared.empty());

    const auto methods = platform::JavaHelperMethods();
    ASSERT_EQ(methods.size(), static_cast<size_t>(platform::JavaMethod::Count));
    for (size_t i = 0; i < methods.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(methods[i].method), i) << methods[i].name;
        EXPECT_THAT(declared, ::testing::Contains(std::string(methods[i].name) + " " + methods[i].signature))
            << "the bridge looks up a static method the helper doesn't declare";
    }
    // The natives both ways: one the bridge doesn't register fails at its first call.
    std::vector<std::string> registered, natives;
    for (const auto& n : platform::JavaHelperNatives()) registered.push_back(std::string("native ") + n.name + " " + n.signature);
    for (const auto& m : declared)
        if (m.starts_with("native ")) natives.push_back(m);
    EXPECT_THAT(registered, ::testing::UnorderedElementsAreArray(natives));
}

}  // namespace
