/*
 * Gives a share outcome its fixed name; a value outside the enum reads as "Unknown" too.
 */
#include "platform/ShareSheet.h"

namespace platform {

const char* ShareResultName(ShareResult result) {
    switch (result) {
        case ShareResult::Shared: return "Shared";
        case ShareResult::NotShared: return "NotShared";
        case ShareResult::Unknown: break;
    }
    return "Unknown";
}

}  // namespace platform
