#include "engine/prefs/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

std::string IoResult::Message() const {
    if (error == 0) return "ok";
    return std::strerror(error);
}

namespace {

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
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {errno == ENXIO ? EINVAL : errno != 0 ? errno : EIO};
    struct stat info {};
    IoResult result;
    if (::fstat(fd, &info) != 0) result = LastError();
    else if (!S_ISREG(info.st_mode)) result = {S_ISDIR(info.st_mode) ? EISDIR : EINVAL};
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) result = LastError();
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

class FolderLock {
public:
    explicit FolderLock(int descriptor) : fd(descriptor) {}
    ~FolderLock() { ::close(fd); }  // closing drops the lock
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd;
};

class Posix : public FileSystem {
public:
    IoResult OpenAppend(const std::filesystem::path& path, std::unique_ptr<WritableFile>& file) override {
        return Open(path, O_APPEND, file);
    }

    IoResult CreateTruncated(const std::filesystem::path& path, std::unique_ptr<WritableFile>& file) override {
        // Exclusive creation: whatever had the name, a link above all, is never written through.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return LastError();
        return Open(path, O_EXCL, file);
    }

    IoResult LockFolder(const std::filesystem::path& path, std::shared_ptr<void>& held) override {
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return LastError();
        int status;
        do {
            status = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (status != 0 && errno == EINTR);
        if (status != 0) {
            IoResult result = {errno == EWOULDBLOCK ? EWOULDBLOCK : errno};
            ::close(fd);
            return result;
        }
        held = std::make_shared<FolderLock>(fd);
        return {};
    }

    IoResult ReadAll(const std::filesystem::path& path, std::string& content, std::uint64_t maxBytes) override {
        content.clear();
        int fd;
        IoResult result = OpenRegular(path, O_RDONLY, fd);
        if (!result.Ok()) return result;
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            result = LastError();
        } else {
            content.resize(static_cast<size_t>(std::min<std::uint64_t>(info.st_size, maxBytes)));
            size_t done = 0;
            // The size may change under us; read until end of file either way.
            while (true) {
                if (done == content.size()) {
                    if (done >= maxBytes) {
                        char probe;
                        ssize_t more = ::read(fd, &probe, 1);
                        if (more > 0) result = {EFBIG};
                        else if (more < 0) result = LastError();
                        break;
                    }
                    content.resize(std::min<std::uint64_t>(content.size() + 4096, maxBytes));
                }
                ssize_t n = ::read(fd, content.data() + done, content.size() - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    result = LastError();
                    break;
                }
                if (n == 0) break;
                done += static_cast<size_t>(n);
            }
            content.resize(result.Ok() || result.error == EFBIG ? done : 0);
        }
        ::close(fd);
        return result;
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
        std::error_code error;
        std::filesystem::create_directories(path, error);
        if (error) return {error.value()};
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
            result = LastError();
            break;
        }
        ::close(fd);
        return result;
    }

    bool Exists(const std::filesystem::path& path) override {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }

    IoResult List(const std::filesystem::path& folder, std::vector<std::string>& names) override {
        names.clear();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return LastError();
        errno = 0;
        while (dirent* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
            errno = 0;
        }
        IoResult result = errno != 0 ? LastError() : IoResult{};
        ::closedir(dir);
        return result;
    }
};

}  // namespace

FileSystem& PosixFileSystem() {
    static Posix instance;
    return instance;
}

}  // namespace engine
