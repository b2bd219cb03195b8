#include "engine/resources/DocumentCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

class DocumentCacheTest : public ::testing::Test {
protected:
    DocumentCacheTest() {
        folder = fs::temp_directory_path() / ("karvo-docs-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~DocumentCacheTest() override { fs::remove_all(folder); }

    fs::path Write(const std::string& name, const std::string& text) {
        const auto file = folder / name;
        std::ofstream(file, std::ios::trunc) << text;
        return file;
    }

    fs::path folder;
};

TEST_F(DocumentCacheTest, AKeptFileIsReadAgainOnlyWhenItChanged) {
    DocumentCache cache;
    std::string error;
    const auto file = Write("a.json", R"({"v": 1})");
    const nlohmann::json* first = cache.Get(file, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ((*first)["v"], 1);
    EXPECT_EQ(cache.Get(file, error), first) << "kept, not parsed again";

    // Same size, and the time set back as it was (a rewrite within one tick of the file system's
    // clock looks so): read again all the same.
    const auto time = fs::last_write_time(file);
    Write("a.json", R"({"v": 2})");
    fs::last_write_time(file, time);
    const nlohmann::json* second = cache.Get(file, error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ((*second)["v"], 2);

    Write("a.json", R"({"v": 333})");
    ASSERT_NE(cache.Get(file, error), nullptr) << error;
    EXPECT_EQ((*cache.Get(file, error))["v"], 333);
    EXPECT_EQ(cache.Size(), 1u);
}

TEST_F(DocumentCacheTest, AFileWhoseStatusVouchesForItIsKeptUntilItsStatusChanges) {
    // Every kept read counts as settled: the status alone decides.
    DocumentCache cache(2, 0);
    std::string error;
    const auto file = Write("a.json", R"({"v": 1})");
    const nlohmann::json* first = cache.Get(file, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(cache.Get(file, error), first);

    // Another file of the same size renamed into its place, its time set back: another inode.
    const auto time = fs::last_write_time(file);
    const auto other = Write("b.json", R"({"v": 2})");
    fs::last_write_time(other, time);
    fs::rename(other, file);
    const nlohmann::json* second = cache.Get(file, error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ((*second)["v"], 2);

    Write("a.json", R"({"v": 30})");
    EXPECT_EQ((*cache.Get(file, error))["v"], 30) << "another size";
}

TEST_F(DocumentCacheTest, FailuresAreNotKeptAndTheLeastRecentlyUsedFileMakesRoom) {
    DocumentCache cache(2);
    std::string error;
    const auto bad = Write("bad.json", R"({"v": )");
    EXPECT_EQ(cache.Get(bad, error), nullptr);
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
    EXPECT_EQ(cache.Size(), 0u);
    Write("bad.json", R"({"v": 7})");
    error.clear();
    ASSERT_NE(cache.Get(bad, error), nullptr) << "mended, the file loads: " << error;

    const auto missing = folder / "missing.json";
    EXPECT_EQ(cache.Get(missing, error), nullptr);
    EXPECT_EQ(error, "cannot open the file");

    const auto a = Write("a.json", "[1]"), b = Write("b.json", "[2]");
    const nlohmann::json* keptA = cache.Get(a, error);
    ASSERT_NE(keptA, nullptr);
    ASSERT_NE(cache.Get(b, error), nullptr);  // pushes out bad.json, used longest ago
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ((*cache.Get(a, error))[0], 1);
    EXPECT_EQ((*cache.Get(bad, error))["v"], 7);  // read again; b goes
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ((*cache.Get(a, error))[0], 1);
}

}  // namespace
}  // namespace engine
