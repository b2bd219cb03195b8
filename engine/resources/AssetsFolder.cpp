/*
 * Settles the assets folder from three sources in turn: the given one, the one a marker file
 * names, the installed one. Only a missing marker leads on to the installed folder; an unreadable
 * or wrong marker ends the search with an error.
 */
#include "engine/resources/AssetsFolder.h"

#include "engine/core/SafeFile.h"

namespace engine {

bool FindAssetsFolder(const std::filesystem::path& given, const char* marker, const std::filesystem::path& installed,
                      std::filesystem::path& folder, std::string& error) {
    if (!given.empty()) {
        // Taken as it is, without looking for a scenes folder in it.
        folder = given;
        return true;
    }
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "the game can't find its own place to look for its assets; give --assets DIR";
        return false;
    }
    const auto named = self.parent_path() / marker;
    std::string text;
    const ReadResult read = ReadRegularFile(named, 4096, text);
    if (read.Ok()) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        folder = text;
        if (!text.empty() && std::filesystem::is_directory(folder / "scenes", ec)) return true;
        error = named.string() + " names the assets folder '" + text + "', which has no scenes folder; give --assets DIR";
        return false;
    }
    if (read.status != ReadStatus::Missing) {
        error = named.string() + ": the file " + read.error + "; give --assets DIR";
        return false;
    }
    // For a program in /opt/g/bin and installed "../share/g" this gives /opt/g/share/g, whatever
    // the working directory.
    folder = (self.parent_path() / installed).lexically_normal();
    if (std::filesystem::is_directory(folder / "scenes", ec)) return true;
    error = "no assets where this game was installed (" + folder.string() + "); give --assets DIR";
    return false;
}

}  // namespace engine
