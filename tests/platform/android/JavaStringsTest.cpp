/*
 * Converts text between UTF-8 and Java's UTF-16 and checks both directions, first through real
 * Java strings and then on the bare conversion functions with malformed input. Valid text must
 * survive the round trip byte for byte, while broken text must never fail but turn into U+FFFD.
 */
#include "platform/android/JavaStrings.h"

#include <gtest/gtest.h>

#include "tests/platform/android/JvmHost.h"

namespace {

using platform::JavaStringText;
using platform::NewJavaString;
using platform::Utf16FromUtf8;
using platform::Utf8FromUtf16;

TEST(JavaStrings, TextCrossesIntoJavaAndBackUnchanged) {
    // Outside the basic plane, a NUL inside, and accents: what JNI's own UTF functions get wrong.
    const std::string texts[] = {"", "plain", "Grüße, ça va?", "party \xF0\x9F\x8E\x89 time", std::string("a\0b", 3),
                                 "\xE6\x97\xA5\xE6\x9C\xAC"};
    JNIEnv* env = karvo::testing::Env();
    for (const std::string& text : texts) {
        jstring s = NewJavaString(env, text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(JavaStringText(env, s), text);
        env->DeleteLocalRef(s);
    }
    jstring emoji = NewJavaString(env, "\xF0\x9F\x8E\x89");
    EXPECT_EQ(env->GetStringLength(emoji), 2) << "one character outside the basic plane is a surrogate pair";
    env->DeleteLocalRef(emoji);
}

// Each byte that can't be decoded gives its own U+FFFD: the three bytes ED A0 80 become three.
// Decoding resumes at the next byte, so the b after FF is kept.
TEST(JavaStrings, BrokenInputBecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate written as UTF-8
        {"\xE2\x82", u"\uFFFD\uFFFD"},          // cut short
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
    // A surrogate without its partner becomes one U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(Utf8FromUtf16(u"x\xD800y"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(Utf8FromUtf16(u"\xDC00"), "\xEF\xBF\xBD");
}

}  // namespace
