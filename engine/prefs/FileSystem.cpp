#include "engine/prefs/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

IoResult Open(const std::filesystem::path& path, int flags, std::unique_ptr<WritableFile>& file) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastError();
    file = std::make_unique<PosixFile>(fd);
    return {};
}

class Posix : public FileSystem {
public:
    IoResult OpenAppend(const std::filesystem::path& path, std::unique_ptr<WritableFile>& file) override {
        return Open(path, O_APPEND, file);
    }

    IoResult CreateTruncated(const std::filesystem::path& path, std::unique_ptr<WritableFile>& file) override {
        return Open(path, O_TRUNC, file);
    }

    IoResult ReadAll(const std::filesystem::path& path, std::string& content, std::uint64_t maxBytes) override {
        content.clear();
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return LastError();
        IoResult result;
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            result = LastError();
        } else if (!S_ISREG(info.st_mode)) {
            result = {S_ISDIR(info.st_mode) ? EISDIR : EINVAL};
        } else if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
            result = {EFBIG};
        } else {
            content.resize(static_cast<size_t>(info.st_size));
            size_t done = 0;
            // The size may change under us; read until end of file either way.
            while (true) {
                if (done == content.size()) content.resize(content.size() + 4096);
                ssize_t n = ::read(fd, content.data() + done, content.size() - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    result = LastError();
                    break;
                }
                if (n == 0) break;
                done += static_cast<size_t>(n);
                if (done > maxBytes) {
                    result = {EFBIG};
                    break;
                }
            }
            content.resize(result.Ok() ? done : 0);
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
