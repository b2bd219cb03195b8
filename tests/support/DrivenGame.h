#pragma once
// The built game as a bot runs it (`karvo2048 --drive`): one command a line in, one answer a line
// out, on a data folder of its own; killed with SIGKILL or ended by quit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace drivertest {

class DrivenGame {
public:
    DrivenGame(const DrivenGame&) = delete;
    DrivenGame& operator=(const DrivenGame&) = delete;
    // `flags` after --drive --mute --prefs-dir FOLDER; HOME is the folder too.
    DrivenGame(const char* binary, const std::filesystem::path& folder, const std::vector<std::string>& flags) {
        const std::string dir = folder.string();
        std::vector<std::string> words{binary, "--drive", "--mute", "--prefs-dir", dir};
        words.insert(words.end(), flags.begin(), flags.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            for (int fd : {in[0], in[1], out[0], out[1], null}) ::close(fd);
            ::setenv("HOME", dir.c_str(), 1);
            ::execv(binary, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toGame = in[1];
        fromGame = out[0];
    }
    ~DrivenGame() {
        if (pid > 0) Kill();
        if (toGame >= 0) ::close(toGame);
        if (fromGame >= 0) ::close(fromGame);
    }

    // The answer to one command; an empty object when the game gave none in time.
    nlohmann::json Ask(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(toGame, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
        std::string answer;
        for (;;) {
            const size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                answer = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return nlohmann::json::parse(answer, nullptr, false);
            }
            pollfd ready{fromGame, POLLIN, 0};
            if (::poll(&ready, 1, 60000) <= 0) return {};
            char chunk[4096];
            const ssize_t n = ::read(fromGame, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    nlohmann::json Must(const std::string& command) {
        auto answer = Ask(command);
        EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << command << ": " << answer.dump();
        return answer;
    }
    // The exit status of a quit.
    int Quit() {
        Ask("quit");
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

private:
    pid_t pid = -1;
    int toGame = -1, fromGame = -1;
    std::string buffer;
};

}  // namespace drivertest
