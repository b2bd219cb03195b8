#pragma once
// The desktop's stand-in for the share sheet: the file stays where it was written (the cache
// folder) and opens in the system's viewer, from where the player can pass it on; a note names the
// file. The report comes before ShareFile returns: Shared (by "xdg-open") when the viewer started,
// NotShared when the file is missing or no viewer could be started.
#include "platform/ShareSheet.h"
#include "platform/desktop/SystemOpen.h"

namespace platform {

class DesktopShareSheet final : public ShareSheet {
public:
    DesktopShareSheet(Launcher launch, Note note) : launch(std::move(launch)), note(std::move(note)) {}
    void ShareFile(const std::filesystem::path& file, std::string_view subject, std::string_view text,
                   ShareReport report) override;

private:
    Launcher launch;
    Note note;
};

}  // namespace platform
