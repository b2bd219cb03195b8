// The bounded, link-refusing read every outside file goes through: a file of exactly its limit is
// read whole, one byte more is refused (or cut at the limit where the reader keeps a prefix), and
// a link is never followed where links are refused.
#include "engine/core/SafeFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so each one works in a temporary folder of its
// own and no file is left from the test before.
class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place with a unique ending, so it needs a
        // writable string; dir takes the name afterwards.
        std::string pattern = (fs::temp_directory_path() / "karvo-safefile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The overload with an error code does not throw for a failed removal, so cleaning up
        // can't fail a test.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // The unnamed stream is closed at the end of its statement, so the bytes are in the file
    // before the path is returned. An existing file of that name is replaced.
    fs::path Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    fs::path dir;
};

TEST_F(SafeFileTest, AFileOfExactlyTheLimitIsReadAndOneByteMoreIsNot) {
    constexpr std::size_t Limit = 64;
    struct Case {
        std::size_t size;
        OverLimit overLimit;
        int error;
        // How many leading bytes must be in the text afterwards; 0 when the file is refused.
        std::size_t kept;
    };
    const Case cases[] = {
        {Limit - 1, OverLimit::Refuse, 0, Limit - 1},    {Limit, OverLimit::Refuse, 0, Limit},
        {Limit + 1, OverLimit::Refuse, EFBIG, 0},        {Limit, OverLimit::KeepPrefix, 0, Limit},
        {Limit + 1, OverLimit::KeepPrefix, EFBIG, Limit}, {4 * Limit, OverLimit::KeepPrefix, EFBIG, Limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, " + (c.overLimit == OverLimit::Refuse ? "refused" : "prefix"));
        std::string bytes;
        // The repeating alphabet makes a shifted or reordered read differ from the expected
        // prefix, not just one of the wrong length.
        for (std::size_t i = 0; i < c.size; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
        const fs::path file = Write("file", bytes);
        // Starts with old content, so that a refused read also has to prove it emptied the text.
        std::string text = "left over";
        const BoundedRead read = ReadBounded(AT_FDCWD, file, Limit, text, false, c.overLimit);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(text, bytes.substr(0, c.kept));

        // Takes no choice about the limit: one byte too many means TooLarge and an empty text,
        // never a prefix.
        const ReadResult result = ReadRegularFile(file, Limit, text);
        EXPECT_EQ(result.status, c.size <= Limit ? ReadStatus::Ok : ReadStatus::TooLarge) << result.error;
        EXPECT_EQ(text, c.size <= Limit ? bytes : "");
    }
}

TEST_F(SafeFileTest, ALinkIsRefusedWhereLinksAreAndItsTargetIsReadWhereTheyAreNot) {
    const fs::path target = Write("target", "secret");
    fs::create_symlink(target, dir / "link");
    std::string text;
    // The refused link still reports its mode, so a caller can tell a link from other failures;
    // KeepPrefix must not let part of the target through.
    const BoundedRead read = ReadBounded(AT_FDCWD, dir / "link", 1024, text, false, OverLimit::KeepPrefix);
    EXPECT_EQ(read.error, ELOOP);
    EXPECT_TRUE(S_ISLNK(read.mode));
    EXPECT_EQ(text, "");

    const int folder = OpenFolder(dir);
    ASSERT_GE(folder, 0);
    // Owns the descriptor from here on and closes it when the test leaves, also when an assertion
    // returns early.
    UniqueFd closeLater(folder);
    ReadResult refused = ReadRegularFile(folder, "link", 1024, text, false);
    EXPECT_EQ(refused.status, ReadStatus::NotRegular);
    EXPECT_NE(refused.error.find("symbolic link"), std::string::npos) << refused.error;
    ReadResult followed = ReadRegularFile(folder, "link", 1024, text, true);
    EXPECT_TRUE(followed.Ok()) << followed.error;
    EXPECT_EQ(text, "secret");
}

TEST_F(SafeFileTest, WhatIsNotAFileIsNamedAndNeverOpened) {
    // Opening a FIFO for reading normally blocks until a writer comes, and there is none here. The
    // kind therefore has to be found out before opening, which is what the check of read.opened
    // pins down.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    std::string text;
    for (const auto& [name, kind] : {std::pair{"fifo", "a FIFO"}, std::pair{"folder", "a folder"}}) {
        const BoundedRead read = ReadBounded(AT_FDCWD, dir / name, 1024, text, false, OverLimit::Refuse);
        EXPECT_EQ(read.error, EINVAL) << name;
        EXPECT_FALSE(read.opened) << name;
        const ReadResult result = ReadRegularFile(dir / name, 1024, text);
        EXPECT_EQ(result.status, ReadStatus::NotRegular) << name;
        EXPECT_NE(result.error.find(kind), std::string::npos) << result.error;
    }
    // A missing file has a status of its own, apart from one that exists but is not a regular
    // file.
    const ReadResult missing = ReadRegularFile(dir / "none", 1024, text);
    EXPECT_EQ(missing.status, ReadStatus::Missing);
}

}  // namespace
}  // namespace engine
