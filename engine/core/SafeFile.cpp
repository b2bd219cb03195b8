/*
 * Reads regular files up to a size limit and replaces files whole, both by name within an open
 * folder. ReadBounded does the checking and reading and reports an errno value, the file mode and
 * whether the file was opened; ReadRegularFile turns those into a status and a message.
 * ReplaceFileAt writes a temporary file beside the target and renames it over the name. UniqueFd
 * closes descriptors on the early returns.
 */
#include "engine/core/SafeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {
std::string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

ReadResult NotRegular(mode_t mode) {
    return {ReadStatus::NotRegular, "is " + KindOf(mode) + ", not a regular file; not read"};
}

ReadResult TooLarge(std::size_t limit) {
    return {ReadStatus::TooLarge, "is larger than the " + std::to_string(limit) + " bytes it may hold; not read"};
}

using Fd = UniqueFd;
}  // namespace

UniqueFd::~UniqueFd() {
    // A negative value means nothing to close; ReplaceFileAt sets it after closing by hand, so the
    // descriptor isn't closed twice.
    if (fd >= 0) ::close(fd);
}

// Returns -1 with errno set on failure, also when the path isn't a folder. The caller owns the
// descriptor.
int OpenFolder(const std::filesystem::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

BoundedRead ReadBounded(int folderFd, const std::filesystem::path& file, std::size_t limit, std::string& text,
                        bool followLinks, OverLimit overLimit) {
    text.clear();
    BoundedRead result;
    auto failed = [&](int error) {
        // Zero means success in the result, so a failure without an errno value becomes EIO.
        result.error = error != 0 ? error : EIO;
        return result;
    };
    auto notRegular = [&](mode_t mode) {
        // A recorded mode tells ReadRegularFile that the kind of file was refused, as system calls
        // can give the same error numbers.
        result.mode = mode;
        return failed(S_ISLNK(mode) ? ELOOP : EINVAL);
    };
    struct stat before {};
    if (::fstatat(folderFd, file.c_str(), &before, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return failed(errno);
    if (!S_ISREG(before.st_mode)) return notRegular(before.st_mode);
    // With KeepPrefix a large file is still read, up to the limit.
    if (overLimit == OverLimit::Refuse && static_cast<std::uintmax_t>(before.st_size) > limit) return failed(EFBIG);
    // Checked again once open: something else may have taken its place meanwhile.
    Fd in(-1);
    do {
        // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, and O_NOCTTY keeps
        // a terminal from becoming the controlling one.
        in.fd = ::openat(folderFd, file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    } while (in.fd < 0 && errno == EINTR);
    if (in.fd < 0) return errno == ELOOP && !followLinks ? notRegular(S_IFLNK) : failed(errno);
    result.opened = true;
    struct stat opened {};
    if (::fstat(in.fd, &opened) != 0) return failed(errno);
    if (!S_ISREG(opened.st_mode)) return notRegular(opened.st_mode);
    // The size may have changed since: the reading stops one byte past the limit whatever it said.
    text.resize(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(opened.st_size), limit) + 1);
    std::size_t got = 0;
    for (;;) {
        // A full buffer doubles up to one byte past the limit. With limit 100 and a file of 10
        // bytes that keeps growing, it goes 11, 22, 44, 88, 101. The spare byte also means read is
        // never asked for 0 bytes, whose result would look like the end.
        if (got == text.size()) {
            if (got > limit) break;
            text.resize(std::min(limit + 1, text.size() * 2));
        }
        const ssize_t n = ::read(in.fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            text.clear();
            return failed(error);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // The extra byte proves the file is too long. KeepPrefix leaves the first limit bytes in text
    // but still reports EFBIG.
    if (got > limit) {
        if (overLimit == OverLimit::KeepPrefix) text.resize(limit);
        else text.clear();
        return failed(EFBIG);
    }
    text.resize(got);
    return result;
}

ReadResult ReadRegularFile(int folderFd, const std::filesystem::path& file, std::size_t limit, std::string& text,
                           bool followLinks) {
    const BoundedRead read = ReadBounded(folderFd, file, limit, text, followLinks, OverLimit::Refuse);
    switch (read.error) {
    case 0: return {ReadStatus::Ok, {}};
    case ENOENT:
    case ENOTDIR:
        // Only a failure before opening means a missing file; later ones fall through to Failed.
        if (!read.opened) return {ReadStatus::Missing, "does not exist"};
        break;
    case ELOOP:
    case EINVAL:
        if (read.mode != 0) return NotRegular(read.mode);
        break;
    case EFBIG: return TooLarge(limit);
    default: break;
    }
    return {ReadStatus::Failed, std::string(read.opened ? "can't be read: " : "can't be opened: ") + std::strerror(read.error)};
}

bool ReplaceFileAt(int folderFd, const std::string& name, const std::string& bytes, std::string& error, bool sync) {
    // The temporary file shares the target's folder, so the rename stays within one directory.
    const std::string temporary = name + ".new";
    // Reads errno, so it has to run before the unlinkat calls, which can change it.
    auto fail = [&](const std::string& file, const char* what) {
        error = file + " " + what + ": " + std::strerror(errno);
        return false;
    };
    Fd out;
    // The second attempt is for the case where the first found a leftover and removed it.
    for (int attempt = 0; attempt < 2 && out.fd < 0; ++attempt) {
        out.fd = ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // A leftover from a crash, or something put there on purpose: its entry goes, not its target.
        if (out.fd < 0 && errno == EEXIST && attempt == 0 && ::unlinkat(folderFd, temporary.c_str(), 0) != 0)
            return fail(temporary, "is in the way and can't be removed");
    }
    if (out.fd < 0) return fail(temporary, "can't be created");
    // write may take fewer bytes than asked, so the loop continues from where it stopped.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(temporary, "can't be written");
            ::unlinkat(folderFd, temporary.c_str(), 0);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Syncing before the rename puts the contents on disk before the name points to them; without
    // sync this step is skipped.
    const bool synced = !sync || ::fsync(out.fd) == 0;
    // Kept because close can overwrite errno before the message is made.
    const int syncError = errno;
    // Closed by hand because close can report a late write error, which the destructor would drop.
    const bool closed = ::close(out.fd) == 0;
    out.fd = -1;
    if (!synced || !closed) {
        if (!synced) errno = syncError;
        fail(temporary, "can't be written");
        ::unlinkat(folderFd, temporary.c_str(), 0);
        return false;
    }
    // Replaced in one step: a crash leaves the old file or the new one, never half of one.
    if (::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
        // The old file is still in place here, so only the temporary one has to go.
        fail(name, "can't be replaced");
        ::unlinkat(folderFd, temporary.c_str(), 0);
        return false;
    }
    return true;
}

}  // namespace engine
