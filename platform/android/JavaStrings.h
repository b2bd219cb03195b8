#pragma once
// Text between the game (UTF-8) and Java (UTF-16). JNI's own "UTF" functions speak a modified
// UTF-8 that writes a character outside the basic plane as two three-byte halves and cuts at a NUL,
// so texts cross as UTF-16 instead. A byte sequence that isn't UTF-8, and a lone surrogate coming
// back, become U+FFFD.
#include <jni.h>

#include <string>
#include <string_view>

namespace platform {

std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

// A new local reference, or null with Java's OutOfMemoryError pending.
jstring NewJavaString(JNIEnv* env, std::string_view utf8);
// The text of a Java string; empty for null.
std::string JavaStringText(JNIEnv* env, jstring text);

}  // namespace platform
