#pragma once
// The few file operations the preference store needs, behind an interface so tests can drop,
// tear or fail any of them. Nothing here throws: every call reports an errno value.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct IoResult {
    int error = 0;  // errno value, 0 on success

    bool Ok() const { return error == 0; }
    std::string Message() const;
};

class WritableFile {
public:
    virtual ~WritableFile() = default;

    // Writes all of data at the end of the file (also after Truncate), in one write(2) unless
    // the kernel takes less. On failure part of data may have landed.
    virtual IoResult Append(std::string_view data) = 0;
    virtual IoResult Truncate(std::uint64_t size) = 0;
    // Makes the written data survive a power loss (fdatasync).
    virtual IoResult Sync() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // No call follows a symbolic link in place of the file, or blocks on anything but a regular
    // file: a link reports ELOOP, a directory EISDIR, any other kind of file EINVAL.
    // Opens for appending, creating the file if missing; an existing file keeps its content.
    virtual IoResult OpenAppend(const std::filesystem::path& path, std::unique_ptr<WritableFile>& file) = 0;
    // Creates a new, empty file in place of whatever entry has that name (a link is removed).
    virtual IoResult CreateTruncated(const std::filesystem::path& path, std::unique_ptr<WritableFile>& file) = 0;
    // A missing file reports ENOENT; a file larger than maxBytes reports EFBIG with content
    // holding its first maxBytes.
    virtual IoResult ReadAll(const std::filesystem::path& path, std::string& content, std::uint64_t maxBytes) = 0;
    // Replaces `to` atomically when it exists.
    virtual IoResult Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual IoResult Remove(const std::filesystem::path& path) = 0;
    // Creates the folder and any missing parents (each 0700); an existing folder is success.
    virtual IoResult CreateDirectories(const std::filesystem::path& path) = 0;
    // Makes the folder's entries (creations, renames) survive a power loss.
    virtual IoResult SyncDirectory(const std::filesystem::path& path) = 0;
    virtual bool Exists(const std::filesystem::path& path) = 0;
    // Takes an exclusive lock on the file, created (empty, 0600) when missing, held while `held`
    // lives; EWOULDBLOCK when another holder has it. Never waits.
    virtual IoResult LockFile(const std::filesystem::path&, std::shared_ptr<void>& held) {
        held = std::make_shared<int>(0);
        return {};
    }
    // Whether nobody but the user running the game can change the entry: it is owned by that user
    // and no one else may write to it (the group may when it is the user's own private group). A
    // link is judged by its owner, and with followOwnLink a link the user owns by its target too.
    // A folder or regular file of the user's that others may read loses that (0700, 0600). Leaves
    // `unsafe` empty when the entry is the user's alone or missing, else says why not. File systems
    // without owners (the tests' in memory) find everything private.
    virtual IoResult CheckPrivate(const std::filesystem::path&, bool followOwnLink, std::string& unsafe) {
        (void)followOwnLink;
        unsafe.clear();
        return {};
    }
    virtual IoResult List(const std::filesystem::path& folder, std::vector<std::string>& names) = 0;
};

// The real POSIX file system; one shared instance, safe to use from any thread.
FileSystem& PosixFileSystem();

// Passes every call on to another file system; a wrapper that counts or changes a few calls
// overrides those alone, and the rest (the lock and the owner checks included) still happen.
class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& to = PosixFileSystem()) : inner(to) {}

    IoResult OpenAppend(const std::filesystem::path& path, std::unique_ptr<WritableFile>& file) override {
        return inner.OpenAppend(path, file);
    }
    IoResult CreateTruncated(const std::filesystem::path& path, std::unique_ptr<WritableFile>& file) override {
        return inner.CreateTruncated(path, file);
    }
    IoResult ReadAll(const std::filesystem::path& path, std::string& content, std::uint64_t maxBytes) override {
        return inner.ReadAll(path, content, maxBytes);
    }
    IoResult Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return inner.Rename(from, to);
    }
    IoResult Remove(const std::filesystem::path& path) override { return inner.Remove(path); }
    IoResult CreateDirectories(const std::filesystem::path& path) override { return inner.CreateDirectories(path); }
    IoResult SyncDirectory(const std::filesystem::path& path) override { return inner.SyncDirectory(path); }
    bool Exists(const std::filesystem::path& path) override { return inner.Exists(path); }
    IoResult LockFile(const std::filesystem::path& path, std::shared_ptr<void>& held) override {
        return inner.LockFile(path, held);
    }
    IoResult CheckPrivate(const std::filesystem::path& path, bool followOwnLink, std::string& unsafe) override {
        return inner.CheckPrivate(path, followOwnLink, unsafe);
    }
    IoResult List(const std::filesystem::path& folder, std::vector<std::string>& names) override {
        return inner.List(folder, names);
    }

private:
    FileSystem& inner;
};

}  // namespace engine
