#pragma once
// Shows a message as the system's own short toast (platform::SystemToast; on the desktop it shows
// as an on-screen message). Lives on across scene loads from its first scene; a copy in a later
// scene finds it there and removes its own object, so there is never more than one. It sits on a
// root object of its own. Being there in every scene, it also shows the note about a problem
// with the player's saved data (StoreNotes.h) as soon as there is one.
#include <string>

#include "engine/core/TypeRegistry.h"

namespace game {

class AndroidManager : public engine::Component {
public:
    void Awake() override;
    void Update() override;

    // Hands the message to the system and returns at once; without a toast service (or, on
    // Android, without an activity) nothing is shown.
    void ShowToastMessage(const std::string& message);

    static void Describe(engine::TypeBuilder<AndroidManager>& t) {
        t.Handler("ShowToastMessage", &AndroidManager::ShowToastMessage);
    }
};

}  // namespace game
