/*
 * Starts xdg-open as a child process and tells whether it took the target. The three public
 * functions rest on Spawn, which vets the target and starts the program, and differ in how long
 * they watch the child. One returns at once, one polls for the exit status up to a bound, and the
 * last runs that poll on a detached thread. A child still running when its caller stops watching
 * goes to ReapLater, so it doesn't stay a zombie.
 */
#include "platform/desktop/SystemOpen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// On true, pid is set and the caller must see that the child is waited for; on false, error holds
// the reason.
bool Spawn(const std::string& target, std::string& error, pid_t& pid) {
    if (target.empty() || target.front() == '-') {
        error = "refused to open \"" + target + "\": not a web address or a file path";
        return false;
    }
    // The unsigned type matters: with a signed char, the bytes of a non-ASCII file name would be
    // negative and refused as control characters.
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7f) {
            error = "refused to open a target with a control character";
            return false;
        }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The driver's answers use standard output: the handler's chatter must not reach it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(target.c_str()), nullptr};
    const int status = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so strerror gets status and not errno.
    if (status != 0) {
        error = std::string("xdg-open could not be started: ") + std::strerror(status);
        return false;
    }
    return true;
}

void ReapLater(pid_t pid) {
    std::thread([pid] {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

bool OpenWithSystemHandler(const std::string& target, std::string& error) {
    pid_t pid = 0;
    if (!Spawn(target, error, pid)) return false;
    // xdg-open hands over and ends soon; reap it without holding the game up.
    ReapLater(pid);
    return true;
}

void OpenWithSystemHandlerLater(const std::string& target, Opened done, std::chrono::milliseconds bound) {
    // The target is copied into the thread, because the caller's string may be gone before it is
    // used.
    std::thread([target, done = std::move(done), bound] {
        std::string error;
        const bool opened = OpenWithSystemHandlerChecked(target, error, bound);
        if (done) done(opened, error);
    }).detach();
}

bool OpenWithSystemHandlerChecked(const std::string& target, std::string& error, std::chrono::milliseconds bound) {
    pid_t pid = 0;
    if (!Spawn(target, error, pid)) return false;
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        // WNOHANG makes this return 0 while the child runs, which leads on to the time check. As
        // the check comes second, even a bound of zero asks once.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
            error = WIFEXITED(status) ? "xdg-open ended with status " + std::to_string(WEXITSTATUS(status))
                                      : std::string("xdg-open was stopped by a signal");
            return false;
        }
        if (done < 0 && errno != EINTR) return true;  // nothing left to ask: it was started
        // Still running past the bound: it has a handler at work (a browser in the foreground).
        if (std::chrono::steady_clock::now() >= until) {
            ReapLater(pid);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace platform
