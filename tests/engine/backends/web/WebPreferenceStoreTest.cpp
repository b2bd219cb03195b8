#include "engine/backends/web/WebPreferenceStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using engine::PrefValue;
using engine::WebPreferenceStore;
using Map = std::map<std::string, PrefValue, std::less<>>;

// Each test its own storage key: outside a page, storage is one map for the process.
std::string Key(const char* name) {
    return std::string("test.") + name;
}

TEST(WebPreferenceStore, WhatWasSavedIsReadBackByTheNextPage) {
    {
        WebPreferenceStore store(Key("roundtrip"), nullptr);
        store.SetInt("Cash", 4321);
        store.SetInt("Low", INT32_MIN);
        store.SetFloat("Volume", 0.25f);
        store.SetString("_language", "Français \"quoted\" \\ line\nbreak");
        store.SetString("Empty", "");
        store.Save();
        store.SetInt("NotSaved", 1);
    }
    WebPreferenceStore again(Key("roundtrip"), nullptr);
    EXPECT_EQ(again.GetInt("Cash"), 4321);
    EXPECT_EQ(again.GetInt("Low"), INT32_MIN);
    EXPECT_FLOAT_EQ(again.GetFloat("Volume"), 0.25f);
    EXPECT_EQ(again.GetString("_language"), "Français \"quoted\" \\ line\nbreak");
    EXPECT_TRUE(again.HasKey("Empty"));
    EXPECT_FALSE(again.HasKey("NotSaved"));
    again.DeleteKey("Cash");
    again.Save();
    EXPECT_FALSE(WebPreferenceStore(Key("roundtrip"), nullptr).HasKey("Cash"));
}

// Stored text another version or a broken write left: refused as a whole, with the reason.
TEST(WebPreferenceStore, BadStoredTextIsRefusedWithItsReason) {
    for (const char* text : {"", "[]", "{", "{\"a\":1}", "{\"a\":{\"i\":1.5}}", "{\"a\":{\"i\":99999999999}}",
                             "{\"a\":{\"s\":3}}", "{\"a\":{\"x\":1}}", "{\"a\":{\"i\":1,\"s\":\"b\"}}", "{\"a\":{}}"}) {
        Map out{{"kept", 1}};
        std::string error;
        EXPECT_FALSE(WebPreferenceStore::Decode(text, out, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(out.size(), 1u) << "a refused text changes nothing: " << text;
    }
    Map out;
    std::string error;
    ASSERT_TRUE(WebPreferenceStore::Decode(WebPreferenceStore::Encode({{"a", 1}, {"b", 2.5f}, {"c", std::string("x")}}), out, error))
        << error;
    EXPECT_EQ(out.size(), 3u);
}

TEST(WebPreferenceStore, ADamagedStoreIsKeptAsideAndTheGameStartsAfresh) {
    const std::string key = Key("damaged");
    const std::string broken = "{\"Cash\":{\"i\":7},";  // a write cut short
    ASSERT_TRUE(WebPreferenceStore::WriteStorage(key, broken));
    engine::Log log;
    log.echoToStderr = false;
    WebPreferenceStore store(key, &log);
    EXPECT_FALSE(store.HasKey("Cash"));
    std::string aside;
    ASSERT_TRUE(WebPreferenceStore::ReadStorage(key + ".damaged", aside));
    EXPECT_EQ(aside, broken);
    const auto lines = log.TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("test.damaged"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("kept aside"), std::string::npos) << lines[0].text;

    // Nothing is written until something changes; then the new game replaces the broken text.
    store.Save();
    std::string now;
    ASSERT_TRUE(WebPreferenceStore::ReadStorage(key, now));
    EXPECT_EQ(now, broken);
    store.SetInt("Cash", 1);
    store.Save();
    ASSERT_TRUE(WebPreferenceStore::ReadStorage(key, now));
    EXPECT_EQ(WebPreferenceStore(key, nullptr).GetInt("Cash"), 1);
}

}  // namespace
