#include "engine/backends/web/WebPreferenceStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using engine::PrefValue;
using engine::StoreProblem;
using engine::WebPreferenceStore;
using engine::WebStorageResult;
using Map = WebPreferenceStore::Map;

const std::string Key = "karvo2048.prefs";

// The page's storage, made to fail the way browsers do.
struct Storage : engine::MemoryWebStorage {
    WebStorageResult readFault = WebStorageResult::Done;   // Done: no fault
    WebStorageResult writeFault = WebStorageResult::Done;
    int writesTried = 0;

    WebStorageResult Read(const std::string& key, std::string& out, std::string& error) override {
        if (readFault != WebStorageResult::Done) {
            error = "SecurityError: access denied";
            return readFault;
        }
        return MemoryWebStorage::Read(key, out, error);
    }
    WebStorageResult Write(const std::string& key, const std::string& value, std::string& error) override {
        ++writesTried;
        if (writeFault != WebStorageResult::Done) {
            error = "QuotaExceededError: the quota has been exceeded";
            return writeFault;
        }
        return MemoryWebStorage::Write(key, value, error);
    }
};

struct Quiet : engine::Log {
    Quiet() { echoToStderr = false; }
    size_t Errors() {
        size_t n = 0;
        for (const auto& line : AllLines()) n += line.level == engine::LogLevel::Error;
        return n;
    }
};

nlohmann::json Stored(Storage& storage, const std::string& key = Key) {
    auto it = storage.items.find(key);
    return it == storage.items.end() ? nlohmann::json() : nlohmann::json::parse(it->second);
}

TEST(WebPreferenceStore, WhatWasSavedIsReadBackByTheNextPage) {
    Storage storage;
    {
        WebPreferenceStore store(Key, nullptr, &storage);
        store.SetInt("Cash", 4321);
        store.SetInt("Low", INT32_MIN);
        store.SetFloat("Volume", 0.25f);
        store.SetFloat("Tiny", -std::numeric_limits<float>::max());
        store.SetString("_language", "Français \"quoted\" \\ line\nbreak");
        store.SetString("Empty", "");
        store.Save();
        store.SetInt("NotSaved", 1);
    }
    WebPreferenceStore again(Key, nullptr, &storage);
    EXPECT_EQ(again.GetInt("Cash"), 4321);
    EXPECT_EQ(again.GetInt("Low"), INT32_MIN);
    EXPECT_FLOAT_EQ(again.GetFloat("Volume"), 0.25f);
    EXPECT_EQ(again.GetFloat("Tiny"), -std::numeric_limits<float>::max());
    EXPECT_EQ(again.GetString("_language"), "Français \"quoted\" \\ line\nbreak");
    EXPECT_TRUE(again.HasKey("Empty"));
    EXPECT_FALSE(again.HasKey("NotSaved"));
    EXPECT_FALSE(again.TakeNotice()) << "nothing went wrong";
    again.DeleteKey("Cash");
    again.Save();
    EXPECT_FALSE(WebPreferenceStore(Key, nullptr, &storage).HasKey("Cash"));
}

// A move's or a frame's saves are one write of the page's storage, made when the batch ends.
TEST(WebPreferenceStore, SavesInsideABatchAreOneWriteAtItsEnd) {
    Storage storage;
    WebPreferenceStore store(Key, nullptr, &storage);
    {
        engine::SaveBatch outer(store);
        store.SetInt("Cash", 1);
        store.Save();
        {
            engine::SaveBatch inner(store);
            store.SetInt("HighScore", 16);
            store.Save();
        }
        EXPECT_EQ(storage.writesTried, 0) << "the inner batch's end leaves the outer one open";
    }
    EXPECT_EQ(storage.writesTried, 1);
    EXPECT_EQ(Stored(storage)["HighScore"]["i"], 16);
}

// The format players already have in their browsers still reads.
TEST(WebPreferenceStore, TheStoredFormatOfEarlierBuildsReads) {
    Map out;
    std::vector<WebPreferenceStore::Damaged> damaged;
    std::string error;
    ASSERT_TRUE(WebPreferenceStore::Decode(R"({"Cash":{"i":500},"HighScore":{"i":9000},"Volume":{"f":0.5},)"
                                           R"("_language":{"s":"Deutsch"}})",
                                           out, damaged, error));
    EXPECT_TRUE(damaged.empty());
    EXPECT_EQ(out, (Map{{"Cash", 500}, {"HighScore", 9000}, {"Volume", 0.5f}, {"_language", std::string("Deutsch")}}));
}

TEST(WebPreferenceStore, ValuesJsonCantCarryAreRefusedAndSignedZeroIsSaved) {
    Storage storage;
    Quiet log;
    WebPreferenceStore store(Key, &log, &storage);
    store.SetFloat("Volume", 0.5f);
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        store.SetFloat("Volume", bad);
        store.SetFloat("Other", bad);
    }
    store.SetString("_language", std::string("bad \xff\xfe bytes"));
    store.SetString(std::string("key \xc3"), "text");
    EXPECT_EQ(store.GetFloat("Volume"), 0.5f) << "a refused value leaves the old one";
    EXPECT_FALSE(store.HasKey("Other"));
    EXPECT_FALSE(store.HasKey("_language"));
    EXPECT_EQ(log.Errors(), 8u) << "each refusal is logged";
    store.Save();
    ASSERT_EQ(Stored(storage)["Volume"]["f"], 0.5);

    // -0.0 is another value than 0.0 (a float's sign), and must reach storage.
    store.SetFloat("Zero", 0.0f);
    store.Save();
    store.SetFloat("Zero", -0.0f);
    store.Save();
    EXPECT_TRUE(std::signbit(WebPreferenceStore(Key, nullptr, &storage).GetFloat("Zero", 1.0f)));
}

// One bad value costs its key only, whatever is wrong with it: the damaged values of the game's
// keys, each alone among good ones.
TEST(WebPreferenceStore, ADamagedValueCostsOnlyItsKey) {
    const std::vector<std::string> keys = {"Cash", "HighScore", "DifficultLevel", "CanPlayMusic", "_language", "Volume"};
    const Map good = {{"Cash", 500},          {"HighScore", 9000}, {"DifficultLevel", 1},
                      {"CanPlayMusic", 1},    {"_language", std::string("English")}, {"Volume", 0.5f}};
    // How a value may be damaged, as stored JSON.
    const std::vector<std::string> damages = {
        R"({"i":"500"})",      // a number as text
        R"({"i":1e20})",       // huge
        R"({"i":99999999999})",  // past 32 bits
        R"({"i":18446744073709551615})",
        R"({"i":1.5})",        // not whole
        R"({"i":null})",       // NaN or infinity written by JSON.stringify
        R"({"f":1e300})",      // past a float's range: would read back as infinity
        R"({"s":3})",
        R"({"x":1})",          // no known type
        R"({"i":1,"s":"b"})",  // two
        R"([500])",            // wrong shape
        R"(500)",
        R"({})",
    };
    int asideCount = 0;
    Storage storage;
    for (const auto& key : keys) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(key + " = " + damage);
            nlohmann::json stored = nlohmann::json::parse(WebPreferenceStore::Encode(good));
            stored[key] = nlohmann::json::parse(damage);
            storage.items[Key] = stored.dump();
            Quiet log;
            WebPreferenceStore store(Key, &log, &storage);
            for (const auto& [k, v] : good) {
                if (k == key) EXPECT_FALSE(store.HasKey(k));
                else EXPECT_TRUE(store.Get(k) == v) << k;
            }
            // Kept aside under the next free number: every earlier copy is still there.
            ++asideCount;
            const std::string aside = Key + ".damaged-" + std::to_string(asideCount);
            ASSERT_TRUE(storage.items.count(aside));
            EXPECT_EQ(Stored(storage, aside), nlohmann::json({{key, nlohmann::json::parse(damage)}}));
            EXPECT_TRUE(log.Contains(aside)) << "the log says where";
            EXPECT_TRUE(log.Contains("'" + key + "'")) << "and which key";
            auto notice = store.TakeNotice();
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->problem, StoreProblem::SetAside);

            // Rewritten without it at once: the next page finds nothing to keep aside again.
            Quiet next;
            WebPreferenceStore again(Key, &next, &storage);
            EXPECT_EQ(next.Errors(), 0u);
            EXPECT_EQ(again.GetInt("Cash", -1), key == "Cash" ? -1 : 500);
        }
    }
    EXPECT_EQ(storage.items.count(Key + ".damaged-" + std::to_string(asideCount + 1)), 0u);
}

// Text that isn't a JSON object at all is kept whole, next to the copies already kept, and never
// written over one of them.
TEST(WebPreferenceStore, StoredTextThatIsNotAnObjectIsKeptAsideWhole) {
    Storage storage;
    storage.items[Key + ".damaged"] = "kept by an earlier build";
    storage.items[Key + ".damaged-1"] = "kept earlier";
    int n = 1;
    for (const char* text : {"", "[]", "{", "{\"Cash\":{\"i\":7},", "null", "\"text\""}) {
        SCOPED_TRACE(text);
        storage.items[Key] = text;
        Quiet log;
        WebPreferenceStore store(Key, &log, &storage);
        EXPECT_FALSE(store.HasKey("Cash"));
        const std::string aside = Key + ".damaged-" + std::to_string(++n);
        EXPECT_EQ(storage.items[aside], text);
        EXPECT_TRUE(log.Contains("kept aside as '" + aside + "'"));
        EXPECT_EQ(Stored(storage), nlohmann::json::object()) << "replaced at once by what the game has";
    }
    EXPECT_EQ(storage.items[Key + ".damaged"], "kept by an earlier build");
    EXPECT_EQ(storage.items[Key + ".damaged-1"], "kept earlier");
}

// When no copy can be kept, the damaged value in storage is the only one: nothing is written.
TEST(WebPreferenceStore, DamageThatCantBeKeptAsideStopsAllWrites) {
    Storage storage;
    storage.items[Key] = R"({"Cash":{"i":"lots"},"HighScore":{"i":9000}})";
    const std::string before = storage.items[Key];
    storage.writeFault = WebStorageResult::Full;
    Quiet log;
    WebPreferenceStore store(Key, &log, &storage);
    EXPECT_EQ(store.GetInt("HighScore"), 9000);
    storage.writeFault = WebStorageResult::Done;
    store.SetInt("HighScore", 9100);
    store.Save();
    EXPECT_EQ(storage.items[Key], before);
    EXPECT_TRUE(log.Contains("could not be kept aside"));
}

// A read the browser refuses says nothing about what is stored: it stays as it is.
TEST(WebPreferenceStore, ARefusedReadWritesNothingAndTellsThePlayer) {
    Storage storage;
    storage.items[Key] = R"({"Cash":{"i":500},"HighScore":{"i":9000}})";
    storage.readFault = WebStorageResult::Failed;
    Quiet log;
    WebPreferenceStore store(Key, &log, &storage);
    EXPECT_EQ(store.GetInt("Cash"), 0);
    for (int coins : {2, 4, 6}) {
        store.SetInt("Cash", coins);
        store.SetInt("HighScore", coins * 6);
        store.Save();
    }
    EXPECT_EQ(storage.writesTried, 0);
    EXPECT_EQ(storage.items[Key], R"({"Cash":{"i":500},"HighScore":{"i":9000}})");
    EXPECT_TRUE(log.Contains("SecurityError: access denied"));
    auto notice = store.TakeNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->problem, StoreProblem::CannotRead);
    EXPECT_EQ(notice->folder, "local storage");
}

// A refused write: the note once a run, one log line until a write works, and the next save
// after the browser takes writes again stores everything.
TEST(WebPreferenceStore, ARefusedWriteIsToldOnceAndTriedAgain) {
    for (auto [fault, problem] : {std::pair{WebStorageResult::Full, StoreProblem::DiskFull},
                                  std::pair{WebStorageResult::Failed, StoreProblem::CannotWrite}}) {
        SCOPED_TRACE(static_cast<int>(fault));
        Storage storage;
        storage.items[Key] = R"({"Cash":{"i":500},"HighScore":{"i":9000}})";
        Quiet log;
        WebPreferenceStore store(Key, &log, &storage);
        storage.writeFault = fault;
        for (int i = 1; i <= 3; ++i) {
            store.SetInt("HighScore", 9000 + i);
            store.Save();
        }
        EXPECT_EQ(log.Errors(), 1u);
        auto notice = store.TakeNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->problem, problem);
        store.SetInt("Cash", 502);
        store.Save();
        EXPECT_FALSE(store.TakeNotice()) << "one note a run";
        EXPECT_EQ(log.Errors(), 1u);

        storage.writeFault = WebStorageResult::Done;
        store.Save();
        EXPECT_EQ(Stored(storage), nlohmann::json::parse(R"({"Cash":{"i":502},"HighScore":{"i":9003}})"));
        EXPECT_TRUE(log.Contains("takes them again"));
    }
}

// Another tab holds the storage: this one plays on what is stored and writes nothing; taking over,
// it reads what the holder left before it writes.
TEST(WebPreferenceStore, ATabThatDoesntHoldTheStorageWritesNothingUntilItTakesOver) {
    Storage storage;
    storage.items[Key] = R"({"Cash":{"i":500},"HighScore":{"i":9000}})";
    storage.held = false;
    Quiet log;
    WebPreferenceStore waiting(Key, &log, &storage);
    EXPECT_EQ(waiting.GetInt("Cash"), 500);
    auto notice = waiting.TakeNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->problem, StoreProblem::HeldByOther);
    waiting.SetInt("Cash", 540);
    waiting.Save();
    EXPECT_EQ(storage.writesTried, 0);

    storage.items[Key] = R"({"Cash":{"i":520},"HighScore":{"i":9000}})";  // the holder's last save
    storage.held = true;
    waiting.TakeOver();
    EXPECT_EQ(waiting.GetInt("Cash"), 520);
    waiting.Save();
    EXPECT_EQ(storage.writesTried, 0) << "nothing changed since it read";
    waiting.SetInt("Cash", 522);
    waiting.Save();
    EXPECT_EQ(Stored(storage)["Cash"]["i"], 522);

    // A holder that finds the storage taken from it stops writing.
    storage.held = false;
    waiting.SetInt("Cash", 524);
    waiting.Save();
    waiting.SetInt("Cash", 526);
    waiting.Save();
    EXPECT_EQ(Stored(storage)["Cash"]["i"], 522);
    EXPECT_EQ(storage.writesTried, 2);
}

}  // namespace
