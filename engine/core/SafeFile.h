#pragma once
// Files the game reads or writes where someone else may have put something in their place. A
// reader refuses a FIFO, a device or a folder before it could block on it, and stops at a stated
// size; a writer creates its temporary file exclusively, never through a link, and renames it into
// place (a link at the final name is replaced, its target left alone).
#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

// A descriptor closed when it goes.
struct UniqueFd {
    explicit UniqueFd(int f = -1) : fd(f) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int fd;
};

// The folder itself, to open its files relative to it; -1 with errno when it can't be opened.
int OpenFolder(const std::filesystem::path& folder);

enum class ReadStatus {
    Ok,
    Missing,     // no file of that name
    NotRegular,  // a FIFO, a device, a socket, a folder (or a link, where links are refused)
    TooLarge,    // larger than the limit: nothing past it was read
    Failed,      // could not be opened or read
};

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    std::string error;  // what went wrong, to follow the file's name ("is a FIFO, ..."); empty when Ok
    bool Ok() const { return status == ReadStatus::Ok; }
};

// What ReadBounded found. `error` is 0 or an errno value: ENOENT or ENOTDIR (no such file), ELOOP
// (a link, where links are refused), EINVAL (not a regular file: `mode` says what it is), EFBIG
// (past the limit), or what the failing call set (`opened` says whether it got as far as reading).
struct BoundedRead {
    int error = 0;
    mode_t mode = 0;
    bool opened = false;
};

enum class OverLimit {
    Refuse,      // nothing is kept, and a file whose size says so is not read at all
    KeepPrefix,  // `text` keeps the first `limit` bytes
};

// The one way a file is read where someone else may have put something in its place: looked at
// before it is opened (a FIFO would block, a device may act on being opened), opened without
// blocking and, unless `followLinks`, without following a link at the name, checked again once
// open, and read one byte past `limit` at most however its size changes meanwhile. `folderFd` is
// a folder opened by the caller, the name relative to it (AT_FDCWD for an ordinary path).
BoundedRead ReadBounded(int folderFd, const std::filesystem::path& file, std::size_t limit, std::string& text,
                        bool followLinks, OverLimit overLimit);

// Reads at most `limit` bytes of a regular file into `text`. `folderFd` is a folder opened by the
// caller, the name is then relative to it (AT_FDCWD for an ordinary path); with `followLinks`
// false a symbolic link at the name is refused as not regular.
ReadResult ReadRegularFile(int folderFd, const std::filesystem::path& file, std::size_t limit, std::string& text,
                           bool followLinks = true);
inline ReadResult ReadRegularFile(const std::filesystem::path& file, std::size_t limit, std::string& text) {
    return ReadRegularFile(AT_FDCWD, file, limit, text, true);
}

// Writes `bytes` to `name` in the folder `folderFd` through "<name>.new": created exclusively
// without following a link (a leftover of a crash is removed first: only its entry, never what a
// link there leads to), synced unless `sync` is false, then renamed over `name`. The error starts
// with the file's name.
bool ReplaceFileAt(int folderFd, const std::string& name, const std::string& bytes, std::string& error,
                   bool sync = true);

}  // namespace engine
