/*
 * Checks that the file exists, names it in a note, starts the viewer and then reports; subject and
 * text go unused.
 */
#include "platform/desktop/DesktopShareSheet.h"

#include <system_error>

namespace platform {

void DesktopShareSheet::ShareFile(const std::filesystem::path& file, std::string_view, std::string_view,
                                  ShareReport report) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (report) report(ShareResult::NotShared, "");
        return;
    }
    // Sent before the launch, so the player learns where the file is even if no viewer starts.
    if (note) note("NOTE_PICTURE_SAVED", PathForNote(file.string()));
    std::string error;
    const bool opened = launch && launch(file.string(), error);
    if (report) report(opened ? ShareResult::Shared : ShareResult::NotShared, opened ? "xdg-open" : "");
}

}  // namespace platform
