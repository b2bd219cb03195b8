/*
 * Answers whether a network is reachable by asking the platform's service at each call, with
 * nothing cached, and reports a negative answer to the log and, if asked, to the player.
 */
#include "game/messages/InternetConnection.h"

#include "engine/runtime/Engine.h"
#include "game/messages/SSTools.h"
#include "game/text/GameMultiLang.h"
#include "platform/Services.h"

namespace game {

void InternetConnection::Awake() {
    Instance = this;
}

void InternetConnection::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

bool InternetConnection::isConnected(bool showMsg) {
    platform::Services* services = platform::ServicesOf(engine());
    if (services && services->network &&
        services->network->InternetReachability() != platform::Reachability::NotReachable)
        return true;
    // Reached both when the service is missing and when it reports no network; the caller can't
    // tell the two apart.
    if (showMsg)
        SSTools::ShowMessage(engine(), GameMultiLang::GetTraduction("NO_INTERNET"), SSTools::Position::bottom,
                             SSTools::Time::threeSecond);
    engine().GetLog().Info("Error. Check internet connection!");
    return false;
}

}  // namespace game
