/*
 * Lets tests hand the platform's services callbacks that only write down what they were asked, and
 * gives them a folder on disk that vanishes with its object. The callbacks point back to their
 * recorder, so it must stay in place for as long as a service may call them.
 */
#pragma once
// What the tests of the platform's services share: a recorder of launches and notes, a folder of
// their own, a file's bytes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/portable/Note.h"
#include "platform/portable/PageOpener.h"

namespace services_test {

using platform::Launcher;
using platform::Note;

struct Recorder {
    std::vector<std::string> launched;
    std::vector<std::pair<std::string, std::string>> notes;
    // Read at each launch, not when the launcher is made, so a test can switch to failure midway.
    bool launches = true;
    Launcher Launch() {
        return [this](const std::string& target, std::string& error) {
            launched.push_back(target);
            if (!launches) error = "no viewer";
            return launches;
        };
    }
    Note Notes() {
        return [this](std::string_view key, std::string_view detail) { notes.emplace_back(key, detail); };
    }
};

class TempFolder {
public:
    TempFolder() {
        // The process number separates test runs side by side, the address separates objects alive
        // together.
        path = std::filesystem::temp_directory_path() / ("karvo-desktop-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        // With an error code the removal doesn't throw, which would end the program in a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace services_test
