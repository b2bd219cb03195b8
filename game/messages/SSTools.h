#pragma once
// Short on-screen messages drawn by the game itself. Each message is a copy of the "Message"
// template (Resources/Message.json) made as a new root object of the scene, destroyed again once
// its time has passed; messages shown in quick succession overlap at the same place. The
// template's first child is the box, placed on the screen by its anchors; the first child of the
// box's first child holds the label. A missing template or one without that shape shows nothing
// and logs an error. Messages go with their scene.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {
class Engine;
class Label;
}  // namespace engine

namespace game {

class SSTools {
public:
    enum class Time : std::int32_t { threeSecond = 0, twoSecond = 1, oneSecond = 2 };
    enum class Position : std::int32_t { top = 0, bottom = 1 };

    static void ShowMessage(engine::Engine& engine, const std::string& msg, Position position, Time time);
    // Places a message box near the top or bottom edge.
    static void SetPosition(engine::RectTransform& rectTransform, Position position);
    static void RemoveClone(engine::Engine& engine, engine::GameObject& clone, Time time);

    // The texts of the messages on screen now, oldest first.
    static std::vector<std::string> ShownMessages(engine::Engine& engine);
    // Hides the messages on screen (a picture meant for others shows none) and gives them, to be
    // shown again with ShowAgain once the picture is taken.
    static std::vector<engine::GameObject*> HideMessages(engine::Engine& engine);
    static void ShowAgain(engine::Engine& engine, const std::vector<engine::GameObject*>& hidden);
};

// How long a message stays; anything but one or two seconds is three.
double SecondsOf(SSTools::Time time);
// The label of a message tree (the template or a copy): first child of the box's first child.
engine::Label* MessageLabel(const engine::GameObject& message);

}  // namespace game
