/*
 * Ties component classes to the string keys they are registered under, in the registry the caller
 * passes. The keys are written out apart from the class names, so renaming a class leaves its key
 * as it was, while changing a key affects data that uses it.
 */
#include "engine/ui/BuiltinTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/ui/AccessLabel.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

namespace engine {

void RegisterBuiltinTypes(TypeRegistry& registry) {
    registry.Register<Image>("Image");
    registry.Register<Label>("Label");
    registry.Register<RichLabel>("RichLabel");
    registry.Register<Button>("Button");
    registry.Register<Toggle>("Toggle");
    registry.Register<Dropdown>("Dropdown");
    registry.Register<RichDropdown>("RichDropdown");
    registry.Register<GridLayoutGroup>("GridLayoutGroup");
    registry.Register<Animator>("Animator");
    registry.Register<AudioSource>("AudioSource");
    registry.Register<AccessLabel>("AccessLabel");
}

}  // namespace engine
