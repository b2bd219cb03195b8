#pragma once
// Android's send intent: hands a short text with a subject to another app (a messenger, mail).
// Send() builds the intent (action "send", the subject and the text as extras, the given type)
// and starts it on the current activity, with no chooser around it. It returns whether the
// hand-over happened; false when no activity is there or nothing accepts the intent. Called on the
// game's main thread; the implementation copies what it keeps.
#include <string_view>

namespace platform {

class SendIntent {
public:
    virtual ~SendIntent() = default;
    virtual bool Send(std::string_view subject, std::string_view text, std::string_view mimeType) = 0;
};

}  // namespace platform
