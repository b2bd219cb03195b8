// The store's file format on its own: what the writer encodes reads back, files written by earlier
// builds still read, and crafted bytes cost time in proportion to their size.
#include "engine/prefs/PrefsFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/prefs/FilePreferenceStore.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::prefsfile;

std::string Journal(std::initializer_list<std::string> records) {
    std::string bytes = Header(JournalMagic);
    for (const auto& record : records) bytes += record;
    return bytes;
}

std::string State(std::uint64_t generation, const ValueMap& values) {
    std::string out;
    EncodeState(out, generation, values);
    return out;
}

std::string Changes(std::uint64_t generation, std::initializer_list<Change> changes) {
    std::string out;
    EncodeChanges(out, generation, std::span(changes.begin(), changes.size()));
    return out;
}

TEST(PrefsFormat, ChangesApplyOnTopOfTheState) {
    const engine::PrefValue cash = 12, name = std::string("pt"), volume = 0.5f;
    const std::string bytes = Journal({State(4, {{"Cash", 3}, {"Gone", 1}, {"HighScore", 2048}}),
                                       Changes(5, {{"Cash", &cash}, {"Gone", nullptr}}),
                                       Changes(6, {{"Volume", &volume}, {"_language", &name}})});
    ParsedFile file = ParseJournal(bytes);
    EXPECT_TRUE(file.problem.empty()) << file.problem;
    EXPECT_EQ(file.generation, 6u);
    EXPECT_EQ(file.validEnd, bytes.size());
    const ValueMap expected{{"Cash", 12}, {"HighScore", 2048}, {"Volume", 0.5f}, {"_language", std::string("pt")}};
    EXPECT_EQ(file.values, expected);
}

// A change record counts only on top of the generation right before it. Unsynced appends may land
// out of order: a merge (generation 2) lost while the purchase after it (3) is whole must not give
// the purchase's coins with the best score before the merge, a state that never existed.
TEST(PrefsFormat, AChangeCountsOnlyOnTopOfTheGenerationRightBeforeIt) {
    const engine::PrefValue one = 1, merged = 101, best = 112, paid = 50;
    const std::string start = State(1, {{"Cash", 100}, {"HighScore", 100}});
    const std::string merge = Changes(2, {{"Cash", &merged}, {"HighScore", &best}});
    const std::string purchase = Changes(3, {{"Cash", &paid}});
    const std::string zeros(merge.size(), '\0');
    struct Case {
        const char* what;
        std::string bytes;
        std::int32_t cash, highScore;
        bool damage;
    };
    const Case cases[] = {
        {"every record whole", Journal({start, merge, purchase}), 50, 112, false},
        {"zeros between records that follow each other", Journal({start, zeros, merge}), 101, 112, false},
        {"the merge lost as zeros, the purchase whole", Journal({start, zeros, purchase}), 100, 100, true},
        {"the merge torn, the purchase whole", Journal({start, merge.substr(0, merge.size() / 2), purchase}), 100, 100,
         true},
        {"the merge missing", Journal({start, purchase}), 100, 100, true},
        {"a newer whole state after the gap", Journal({start, zeros, purchase, State(4, {{"Cash", 7}})}), 7, -1, true},
        {"changes with no state before them", Journal({zeros, Changes(2, {{"Cash", &one}})}), -1, -1, true},
        {"changes older than the state", Journal({State(5, {{"Cash", 7}}), Changes(3, {{"Cash", &one}})}), 7, -1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParsedFile file = ParseJournal(c.bytes);
        EXPECT_EQ(!file.problem.empty(), c.damage) << file.problem;
        auto read = [&](const char* key) {
            auto it = file.values.find(key);
            return it == file.values.end() ? -1 : std::get<std::int32_t>(it->second);
        };
        EXPECT_EQ(read("Cash"), c.cash);
        EXPECT_EQ(read("HighScore"), c.highScore);
    }
}

// A grown text holds only what was added to the text one generation older, which must be there
// at the length it grew from. A journal of version 2 cannot hold one: its builds would refuse it.
TEST(PrefsFormat, AGrownTextAddsToTheTextOneGenerationOlder) {
    const engine::PrefValue grown = std::string("LRUD"), again = std::string("LRUDl"), one = 1;
    const std::string start = State(1, {{"coins", 5}, {"moves", std::string("LR")}});
    const std::string version2 = std::string("KVPJ\x02\0\0\0", 8);
    struct Case {
        const char* what;
        std::string bytes;
        std::string moves;  // "-": absent
        std::uint64_t generation;
        const char* problem;  // null: none
    };
    const Case cases[] = {
        {"grown from its length", Journal({start, Changes(2, {{"moves", &grown, 2}})}), "LRUD", 2, nullptr},
        {"grown twice", Journal({start, Changes(2, {{"moves", &grown, 2}}), Changes(3, {{"moves", &again, 4}})}), "LRUDl", 3,
         nullptr},
        {"grown from another length, and what follows",
         Journal({start, Changes(2, {{"moves", &grown, 3}}), Changes(3, {{"coins", &one}})}), "LR", 1, "grows the text of 'moves'"},
        {"grown where there is no text", Journal({start, Changes(2, {{"coins", &grown, 0}})}), "LR", 1, "grows the text of 'coins'"},
        {"grown where the key is missing", Journal({State(1, {}), Changes(2, {{"moves", &grown, 2}})}), "-", 1,
         "grows the text of 'moves'"},
        {"in a version-2 journal", version2 + start + Changes(2, {{"moves", &grown, 2}}), "LR", 1, "cannot be read"},
        {"written whole, in a version-2 journal", version2 + start + Changes(2, {{"moves", &grown}}), "LRUD", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParsedFile file = ParseJournal(c.bytes);
        if (c.problem) EXPECT_NE(file.problem.find(c.problem), std::string::npos) << file.problem;
        else EXPECT_TRUE(file.problem.empty()) << file.problem;
        auto it = file.values.find("moves");
        EXPECT_EQ(it == file.values.end() ? "-" : std::get<std::string>(it->second), c.moves);
        EXPECT_EQ(file.generation, c.generation);
    }
}

TEST(PrefsFormat, ASnapshotHoldsOneWholeStateOnly) {
    const engine::PrefValue one = 1;
    std::string snapshot = Header(SnapshotMagic) + State(3, {{"Cash", 7}});
    EXPECT_TRUE(ParseSnapshot(snapshot).problem.empty());
    EXPECT_FALSE(ParseSnapshot(Header(SnapshotMagic) + Changes(3, {{"Cash", &one}})).problem.empty());
}

// Headers claiming big records, none with a good checksum: without a bound each would cost a
// checksum of its claimed size.
TEST(PrefsFormat, FakeRecordHeadersCostTheirSizeNotTheirClaims) {
    std::string bytes = Journal({State(1, {{"Cash", 77}})});
    const std::uint32_t claim = 1u << 20;
    for (int i = 0; i < 20000; ++i) {
        bytes += "KVPD";
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(claim >> shift);
        bytes += "ABCD";
    }
    bytes += std::string(claim, 'x');
    ParsedFile file = ParseJournal(bytes);
    EXPECT_FALSE(file.problem.empty());
    EXPECT_EQ(std::get<std::int32_t>(file.values.at("Cash")), 77);
}

// A build that knows only whole states takes change records for a torn end and cuts them off at
// its first save. Journals say a version of their own, which such a build refuses as a whole
// (keeping the file aside); the snapshot, whole states only, stays readable to it. A version-1
// journal, as the build before wrote it with change records in it, still loads, and no change
// record is added to it: it is compacted into files of the present versions at once.
TEST(PrefsFormat, JournalsThatMayHoldChangesHaveAVersionOfTheirOwn) {
  for (const char earlier : {'\x01', '\x02'}) {
    SCOPED_TRACE("a journal of version " + std::to_string(earlier));
    const fs::path folder = fs::temp_directory_path() / ("karvo-format-2-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const engine::PrefValue five = 5;
    {
        std::ofstream out(folder / "prefs.journal", std::ios::binary);
        out << std::string("KVPJ") + earlier + std::string(3, '\0') << State(1, {{"Cash", 3}, {"HighScore", 64}})
            << Changes(2, {{"Cash", &five}});
    }
    auto read = [&](const char* name) {
        std::ifstream in(folder / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    for (std::int32_t cash : {5, 6, 7}) {
        engine::Log log;
        log.echoToStderr = false;
        {
            engine::FilePreferenceStore store(folder, &log);
            EXPECT_EQ(store.GetInt("Cash"), cash);
            EXPECT_EQ(store.GetInt("HighScore"), 64);
            store.SetInt("Cash", cash + 1);
            store.Save();
        }
        for (const auto& line : log.AllLines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
        const std::string journal = read("prefs.journal");
        const std::string version = journal.substr(4, 4);
        EXPECT_EQ(version, std::string("\x03\0\0\0", 4)) << "a journal of an earlier build is rewritten at once";
        if (version == std::string("\x01\0\0\0", 4)) {
            EXPECT_EQ(journal.find("KVPD", 8), std::string::npos) << "a version-1 journal got change records";
        }
        EXPECT_EQ(read("prefs.snapshot").substr(0, 8), std::string("KVPS\x01\0\0\0", 8));
    }
    fs::remove_all(folder);
  }
}

// A journal as the store of earlier builds wrote it: a whole state in every record.
TEST(PrefsFormat, AStoreWrittenByFormatOneStillLoadsAndTakesChanges) {
    const fs::path source = fs::path(KARVO_TEST_DATA_DIR) / "prefs-format-1";
    const fs::path folder = fs::temp_directory_path() / ("karvo-format-1-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(source / "prefs.journal", folder / "prefs.journal");
    auto check = [&](std::int32_t cash) {
        engine::Log log;
        log.echoToStderr = false;
        engine::FilePreferenceStore store(folder, &log);
        EXPECT_EQ(store.GetInt("HighScore"), 2048);
        EXPECT_EQ(store.GetInt("Cash"), cash);
        EXPECT_EQ(store.GetString("_language"), "pt");
        EXPECT_EQ(store.GetString("DateInitialized"), "12/23/2024 10:41:07");
        EXPECT_EQ(store.GetFloat("Volume"), 0.75f);
        for (const auto& line : log.AllLines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
        store.SetInt("Cash", cash + 1);
    };
    check(1300);
    check(1301);
    check(1302);
    fs::remove_all(folder);
}

TEST(Crc32Test, MatchesTheStandardCheckValueAndContinues) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    EXPECT_EQ(Crc32("56789", Crc32("1234")), 0xCBF43926u);
    // Long input takes the eight-bytes-at-a-time path; one byte at a time takes the other.
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 131 + 7));
    std::uint32_t piecewise = 0;
    for (char c : bytes) piecewise = Crc32(std::string_view(&c, 1), piecewise);
    EXPECT_EQ(Crc32(bytes), piecewise);
}

}  // namespace
