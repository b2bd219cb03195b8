/*
 * Runs gsettings as a child process with its output in a pipe and judges the text it prints.
 * DesktopAsksReducedMotion starts it, reads until the output ends or the time is up, and reaps it
 * before looking at the answer. A failed start, a timeout or a nonzero exit status gives false.
 */
#include "platform/desktop/DesktopMotion.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

bool AnimationsOffInGsettingsAnswer(const std::string& answer) {
    const auto first = answer.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    const auto last = answer.find_last_not_of(" \t\r\n");
    // The match is exact once the outer blanks are gone: "false" with a newline counts, "False"
    // doesn't.
    return answer.substr(first, last - first + 1) == "false";
}

bool DesktopAsksReducedMotion(std::chrono::milliseconds bound) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 1 doesn't
    // inherit the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "gsettings", get[] = "get", schema[] = "org.gnome.desktop.interface", key[] = "enable-animations";
    char* argv[] = {program, get, schema, key, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end had to be closed first, or read would never see the end of the
    // output.
    if (spawned != 0) {
        ::close(out[0]);
        return false;
    }
    // The answer is one short line; a gsettings that hangs (no session bus) is left behind.
    std::string answer;
    const auto until = std::chrono::steady_clock::now() + bound;
    bool done = false;
    while (!done) {
        // Worked out anew each round, so the bound covers the whole loop and not each poll.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[64];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0 || answer.size() > 256) done = true;
        else answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (!done) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return done && WIFEXITED(status) && WEXITSTATUS(status) == 0 && AnimationsOffInGsettingsAnswer(answer);
}

}  // namespace platform
