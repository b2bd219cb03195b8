/*
 * Registers two components under the names scene data uses, and walks a scene's object tree to
 * check their placement rules. Each breach is appended to the caller's list with the object's path
 * and the field, and the walk carries on, so one pass reports them all.
 */
#include "game/social/SocialTypes.h"

#include <functional>

#include "game/social/PlayServices.h"
#include "game/social/SocialShare.h"

namespace game {

void RegisterSocialTypes(engine::TypeRegistry& registry) {
    registry.Register<SocialShare>("SocialShare");
    registry.Register<PlayServices>("PlayServices");
}

void CheckSocialScene(const std::vector<std::unique_ptr<engine::GameObject>>& roots, std::vector<engine::LoadError>& errors) {
    // Kept across all roots, so a second SocialShare is found wherever it sits; with three in a
    // scene, the second and the third are each reported against the first.
    const SocialShare* first = nullptr;
    std::function<void(const engine::GameObject&)> visit = [&](const engine::GameObject& o) {
        auto error = [&](const std::string& field, const std::string& message) {
            errors.push_back({"", o.Path(), field, message});
        };
        if (o.GetComponent<PlayServices>() && o.Parent())
            error("PlayServices", "belongs on a root object of its own: it takes its whole tree across scene loads");
        if (auto* share = o.GetComponent<SocialShare>()) {
            if (first) error("SocialShare", "a scene holds one SocialShare; the first is at '" + first->gameObject().Path() + "'");
            else first = share;
            const std::pair<const char*, engine::GameObject*> hidden[] = {
                {"RateUsDialogPanel", share->RateUsDialogPanel},
                {"KarvoScreenShotPanel", share->KarvoScreenShotPanel},
                {"GetItOnPlayStore", share->GetItOnPlayStore},
            };
            // A reference left unset is passed over without an error.
            for (auto& [field, object] : hidden)
                if (object && object->ActiveSelf())
                    error(std::string("SocialShare.") + field, "'" + object->Path() + "' must start hidden: the game shows it when due");
        }
        for (auto& child : o.Children()) visit(*child);
    };
    for (auto& root : roots) visit(*root);
}

}  // namespace game
