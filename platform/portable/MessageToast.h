#pragma once
// A system toast where the platform has none (the desktop, the page): the notice is shown the way
// the game shows its own short messages. The app passes that way in, so this layer stays free of game code.
#include <functional>
#include <string_view>
#include <utility>

#include "platform/SystemToast.h"

namespace platform {

class MessageToast final : public SystemToast {
public:
    explicit MessageToast(std::function<void(std::string_view)> show) : show(std::move(show)) {}
    void Show(std::string_view message) override {
        if (show) show(message);
    }

private:
    std::function<void(std::string_view)> show;
};

}  // namespace platform
