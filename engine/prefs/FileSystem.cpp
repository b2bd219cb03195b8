/*
 * Carries out the store's file operations with direct POSIX calls and turns a failure into an
 * IoResult holding an errno value. Opening a file to write or to lock goes through OpenRegular,
 * which hands back a checked descriptor; a PosixFile or a FileLock then owns it and closes it when
 * destroyed. CheckPrivate judges an entry from its stat data, with NotPrivateBecause and
 * PrivateGroup weighing owner, mode and group. The loops on EINTR start a call again that a signal
 * cut short.
 */
#include "engine/prefs/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/SafeFile.h"

namespace engine {

std::string IoResult::Message() const {
    if (error == 0) return "ok";
    return std::strerror(error);
}

namespace {

// Call it right after the failing call, before anything else can change errno. An errno of 0
// becomes EIO, so a failure never reads as success.
IoResult LastError() { return {errno != 0 ? errno : EIO}; }

class PosixFile : public WritableFile {
public:
    explicit PosixFile(int descriptor) : fd(descriptor) {}
    ~PosixFile() override { ::close(fd); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    IoResult Append(std::string_view data) override {
        const char* at = data.data();
        size_t left = data.size();
        // The kernel may take less than asked: of 10 bytes it takes 6, then the next round starts
        // 6 further on with 4 left. Empty data writes nothing and succeeds.
        while (left > 0) {
            ssize_t n = ::write(fd, at, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return LastError();
            }
            at += n;
            left -= static_cast<size_t>(n);
        }
        return {};
    }

    IoResult Truncate(std::uint64_t size) override {
        while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            if (errno != EINTR) return LastError();
        }
        return {};
    }

    IoResult Sync() override {
        while (::fdatasync(fd) != 0) {
            if (errno != EINTR) return LastError();
        }
        return {};
    }

private:
    int fd;
};

// Opens without following a link in the last place and without waiting on a FIFO or device,
// then refuses anything but a regular file.
IoResult OpenRegular(const std::filesystem::path& path, int flags, int& fd) {
    do {
        // The mode 0600 counts only when O_CREAT makes the file; an existing one keeps its mode.
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    // ENXIO is what opening a FIFO for writing gives when nobody reads it, so it is reported like
    // any other file of the wrong kind.
    if (fd < 0) return {errno == ENXIO ? EINVAL : errno != 0 ? errno : EIO};
    struct stat info {};
    IoResult result;
    // Asking the descriptor, not the path, checks the very file that was opened, even if the name
    // has since moved to another. O_NONBLOCK was needed for the open alone and is cleared last.
    if (::fstat(fd, &info) != 0) result = LastError();
    else if (!S_ISREG(info.st_mode)) result = {S_ISDIR(info.st_mode) ? EISDIR : EINVAL};
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) result = LastError();
    // On failure the descriptor is closed here, so callers may simply return.
    if (!result.Ok()) {
        ::close(fd);
        fd = -1;
    }
    return result;
}

IoResult Open(const std::filesystem::path& path, int flags, std::unique_ptr<WritableFile>& file) {
    int fd;
    IoResult result = OpenRegular(path, flags | O_WRONLY | O_CREAT, fd);
    if (!result.Ok()) return result;
    file = std::make_unique<PosixFile>(fd);
    return {};
}

// Ties a flock lock to an object's life. Copying is deleted because two owners would close the
// same descriptor twice.
class FileLock {
public:
    explicit FileLock(int descriptor) : fd(descriptor) {}
    ~FileLock() { ::close(fd); }  // closing drops the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd;
};

// Drops the file type bits: 0100664 & 07777 is 0664, printed as "0664".
std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A group named after the user with no other member, as systems that give each user a group of
// their own (and a umask of 002) make them: writing by it is the user's.
bool PrivateGroup(gid_t group, uid_t user) {
    std::vector<char> buffer(16384);
    passwd account {};
    passwd* foundUser = nullptr;
    if (::getpwuid_r(user, &account, buffer.data(), buffer.size(), &foundUser) != 0 || !foundUser) return false;
    // A copy, because pw_name points into the buffer that the group lookup below fills again.
    const std::string name = account.pw_name;
    ::group entry {};
    ::group* foundGroup = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &foundGroup) != 0 || !foundGroup) return false;
    if (name != entry.gr_name) return false;
    // The list ends with a null pointer. The user may be named in it; anybody else makes the group
    // shared.
    for (char** member = entry.gr_mem; member && *member; ++member)
        if (name != *member) return false;
    return true;
}

// What makes an entry another user's business; empty when it is the user's alone.
std::string NotPrivateBecause(const struct stat& info, uid_t user) {
    // The owner comes first: whoever owns an entry can change its mode at will, so the mode bits
    // would prove nothing.
    if (info.st_uid != user) return "it belongs to user " + std::to_string(info.st_uid);
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) return {};  // the store sets those aside itself
    // The group is looked up only when its write bit is set. Mode 0664 passes with a private
    // group, while 0666 is refused whatever the group.
    const bool groupWrites = (info.st_mode & S_IWGRP) && !PrivateGroup(info.st_gid, user);
    if ((info.st_mode & S_IWOTH) || groupWrites) return "other users may write to it (mode " + Octal(info.st_mode) + ")";
    return {};
}

class Posix : public FileSystem {
public:
    IoResult OpenAppend(const std::filesystem::path& path, std::unique_ptr<WritableFile>& file) override {
        return Open(path, O_APPEND, file);
    }

    IoResult CreateTruncated(const std::filesystem::path& path, std::unique_ptr<WritableFile>& file) override {
        // Exclusive creation: whatever had the name, a link above all, is never written through.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return LastError();
        // With O_EXCL the open fails with EEXIST if something took the name again after the
        // unlink.
        return Open(path, O_EXCL, file);
    }

    IoResult LockFile(const std::filesystem::path& path, std::shared_ptr<void>& held) override {
        // A file in a folder only the user can enter: nobody else can open it and hold the lock.
        int fd;
        IoResult opened = OpenRegular(path, O_RDONLY | O_CREAT, fd);
        if (!opened.Ok()) return opened;
        int status;
        do {
            status = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (status != 0 && errno == EINTR);
        if (status != 0) {
            // Built before the close, which may change errno.
            IoResult result = {errno == EWOULDBLOCK ? EWOULDBLOCK : errno};
            ::close(fd);
            return result;
        }
        // The shared_ptr<void> remembers how to destroy a FileLock, so the lock goes when the last
        // copy is dropped.
        held = std::make_shared<FileLock>(fd);
        return {};
    }

    IoResult CheckPrivate(const std::filesystem::path& path, bool followOwnLink, std::string& unsafe) override {
        // Also left empty when the check itself fails, so callers must look at the result before
        // trusting an empty reason.
        unsafe.clear();
        const uid_t user = ::geteuid();
        struct stat info {};
        // lstat looks at a link itself, not at its target.
        if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? IoResult{} : LastError();
        if (S_ISLNK(info.st_mode)) {
            if (info.st_uid != user) {
                unsafe = "it is a link that belongs to user " + std::to_string(info.st_uid);
                return {};
            }
            if (!followOwnLink) return {};
            // From here info describes the target; a link leading nowhere counts as a missing
            // entry.
            if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? IoResult{} : LastError();
        }
        unsafe = NotPrivateBecause(info, user);
        // The user's own, readable by others (a folder made by an earlier build): made private. A
        // failure changes nothing about who may write to it.
        if (unsafe.empty() && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) && (info.st_mode & 077))
            (void)::chmod(path.c_str(), info.st_mode & 07700);
        return {};
    }

    IoResult ReadAll(const std::filesystem::path& path, std::string& content, std::uint64_t maxBytes) override {
        // Capped before narrowing: with a 32-bit size_t, a maxBytes of 4 GiB would otherwise turn
        // into 0.
        const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, SIZE_MAX - 1));
        const BoundedRead read = ReadBounded(AT_FDCWD, path, limit, content, false, OverLimit::KeepPrefix);
        if (read.error == EINVAL && S_ISDIR(read.mode)) return {EISDIR};
        // A device with nothing behind it is no regular file either.
        if (read.error == ENXIO) return {EINVAL};
        return {read.error};
    }

    IoResult Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
        return {};
    }

    IoResult Remove(const std::filesystem::path& path) override {
        if (::unlink(path.c_str()) != 0) return LastError();
        return {};
    }

    IoResult CreateDirectories(const std::filesystem::path& path) override {
        // Each missing folder made private, as the XDG base directories ask.
        std::filesystem::path done;
        // Builds the path up one part at a time: for /a/b it tries /, /a, then /a/b. Folders that
        // exist report EEXIST and are passed over with their mode unchanged.
        for (const auto& part : path) {
            done /= part;
            if (::mkdir(done.c_str(), 0700) != 0 && errno != EEXIST) return LastError();
        }
        std::error_code error;
        // EEXIST also comes from a plain file in the folder's place, so the end result is checked.
        if (!std::filesystem::is_directory(path, error)) return {ENOTDIR};
        return {};
    }

    IoResult SyncDirectory(const std::filesystem::path& path) override {
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return LastError();
        IoResult result;
        while (::fsync(fd) != 0) {
            if (errno == EINTR) continue;
            // Kept before the close below can change errno.
            result = LastError();
            break;
        }
        ::close(fd);
        return result;
    }

    bool Exists(const std::filesystem::path& path) override {
        struct stat info {};
        // A link counts even when its target is gone. A failed lookup of any kind reads as absent.
        return ::lstat(path.c_str(), &info) == 0;
    }

    IoResult List(const std::filesystem::path& folder, std::vector<std::string>& names) override {
        names.clear();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return LastError();
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared before each call, since adding a name may set it too.
        errno = 0;
        while (dirent* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
            errno = 0;
        }
        // Read before closedir can change errno. After a failure, names holds the entries found so
        // far.
        IoResult result = errno != 0 ? LastError() : IoResult{};
        ::closedir(dir);
        return result;
    }
};

}  // namespace

FileSystem& PosixFileSystem() {
    // Made on the first call, which C++ keeps to one thread; having no fields, it needs no lock.
    static Posix instance;
    return instance;
}

}  // namespace engine
