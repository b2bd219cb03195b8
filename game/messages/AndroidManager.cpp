#include "game/messages/AndroidManager.h"

#include "engine/runtime/Engine.h"
#include "game/messages/StoreNotes.h"
#include "platform/Services.h"

namespace game {

void AndroidManager::Awake() {
    // Every scene may carry one; keeping each would pile up a live copy per scene load.
    for (AndroidManager* other : engine().FindObjectsOfType<AndroidManager>())
        if (other != this && engine().IsPersistent(other->gameObject())) {
            engine().Destroy(gameObject());
            return;
        }
    engine().DontDestroyOnLoad(gameObject());
}

void AndroidManager::Update() { ShowStoreNotice(engine()); }

void AndroidManager::ShowToastMessage(const std::string& message) {
    platform::Services* services = platform::ServicesOf(engine());
    if (!services || !services->toast) return;
    services->toast->Show(message);
}

}  // namespace game
