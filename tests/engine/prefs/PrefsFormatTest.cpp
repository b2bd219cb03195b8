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

TEST(PrefsFormat, ChangesWithoutTheirStateOrOutOfOrderAreDamage) {
    const engine::PrefValue one = 1;
    struct Case {
        const char* what;
        std::string bytes;
        std::int32_t cash;
    };
    const Case cases[] = {
        {"changes with no state before them", Journal({Changes(2, {{"Cash", &one}})}), -1},
        {"a generation skipped", Journal({State(1, {{"Cash", 7}}), Changes(3, {{"Cash", &one}})}), 1},
        {"changes older than the state", Journal({State(5, {{"Cash", 7}}), Changes(3, {{"Cash", &one}})}), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParsedFile file = ParseJournal(c.bytes);
        EXPECT_FALSE(file.problem.empty());
        auto it = file.values.find("Cash");
        EXPECT_EQ(it == file.values.end() ? -1 : std::get<std::int32_t>(it->second), c.cash);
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

}  // namespace
