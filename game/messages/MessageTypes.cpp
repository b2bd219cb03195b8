/*
 * Connects the message components to the engine: it registers their types by name, checks loaded
 * scenes for a misplaced AndroidManager, and gives the driver a command that returns the messages
 * on screen.
 */
#include "game/messages/MessageTypes.h"

#include <functional>

#include "engine/driver/Driver.h"
#include "game/messages/AndroidManager.h"
#include "game/messages/InternetConnection.h"
#include "game/messages/SSTools.h"

namespace game {

void RegisterMessageTypes(engine::TypeRegistry& registry) {
    registry.Register<AndroidManager>("AndroidManager");
    registry.Register<InternetConnection>("InternetConnection");
}

void CheckMessageScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors) {
    // A std::function rather than auto, because the lambda has to call itself by name to go down
    // the tree.
    std::function<void(const engine::GameObject&)> visit = [&](const engine::GameObject& o) {
        // Errors are collected, not thrown, so one pass reports each misplaced object with its
        // path.
        if (o.GetComponent<AndroidManager>() && o.Parent())
            errors.push_back({"", o.Path(), "AndroidManager", "belongs on a root object of its own: it takes its whole tree across scene loads"});
        for (auto& child : o.Children()) visit(*child);
    };
    for (auto& root : roots) visit(*root);
}

void AddMessageDriverCommands(engine::Driver& driver) {
    driver.AddCommand("messages", "messages", [](engine::Driver& d, const engine::Driver::Args& a) {
        if (!a.empty()) return engine::Answer::Fail("usage: messages");
        return engine::Answer::Ok({{"messages", SSTools::ShownMessages(d.GetEngine())}});
    });
}

}  // namespace game
