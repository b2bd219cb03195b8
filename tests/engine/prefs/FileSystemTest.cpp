// The store's reads on the real file system: the limit keeps its first bytes and says so, and
// what is not a regular file is told apart by its errno, never opened through a link.
#include "engine/prefs/FileSystem.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(PosixFileSystemRead, KeepsWhatFitsTheLimitAndNamesWhatIsNotAFile) {
    std::string pattern = (fs::temp_directory_path() / "karvo-fs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    std::ofstream(dir / "exact", std::ios::binary) << std::string(16, 'x');
    std::ofstream(dir / "over", std::ios::binary) << std::string(16, 'y') << 'z';
    fs::create_symlink(dir / "exact", dir / "link");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    struct Case {
        const char* name;
        int error;
        std::string content;
    };
    const Case cases[] = {
        {"exact", 0, std::string(16, 'x')}, {"over", EFBIG, std::string(16, 'y')}, {"link", ELOOP, ""},
        {"folder", EISDIR, ""},              {"fifo", EINVAL, ""},                  {"missing", ENOENT, ""},
    };
    for (const Case& c : cases) {
        std::string content = "left over";
        EXPECT_EQ(PosixFileSystem().ReadAll(dir / c.name, content, 16).error, c.error) << c.name;
        EXPECT_EQ(content, c.content) << c.name;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
