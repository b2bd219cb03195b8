/*
 * Shows a board cell's number. Awake finds the animator, label and image; after that, setting a
 * number either hides the image and label (0) or goes through StyleIndex to a record of
 * TileStyleHolder, which supplies the text and both colors. The shared holder is looked up at each
 * restyle, so it must have awakened before the first non-zero number. Missing parts are skipped.
 */
#include "game/board/Tile.h"

#include <bit>

#include "engine/runtime/Engine.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/board/TileStyleHolder.h"
#include "game/menu/LevelSelector.h"

namespace game {

int StyleIndex(int number) {
    // Asked of every cell at every move: the power of two itself, no search.
    const auto u = static_cast<unsigned>(number);
    // The range test comes first because 0 would pass the bit test. 2 has one trailing zero bit
    // and gives 0; 2048 has eleven and gives 10; 6 (binary 110) has two bits set and gives -1.
    return number >= 2 && number <= 4096 && (u & (u - 1)) == 0 ? std::countr_zero(u) - 1 : -1;
}

void Tile::Awake() {
    Instance = this;
    anim = gameObject().GetComponent<engine::Animator>();
    TileText = gameObject().GetComponentInChildren<engine::Label>(true);
    engine::GameObject* cell = gameObject().FindChild("NumberedCell");
    TileImage = cell ? cell->GetComponent<engine::Image>() : nullptr;
}

void Tile::Start() {
    const int level = StoredLevel(engine());
    auto* selector = engine().FindObjectOfType<LevelSelector>();
    if (!selector) return;
    if (level == selector->Easy()) tileNumbers = {2, 4, 8, 16};
    else if (level == selector->Normal()) tileNumbers = {2, 4, 8, 16, 32};
    else if (level == selector->Hard()) tileNumbers = {2, 4, 8, 16, 32, 64};
}

void Tile::OnDestroy() {
    // Each tile overwrites Instance when it awakens, so one that was since replaced must leave the
    // pointer alone.
    if (Instance == this) Instance = nullptr;
}

void Tile::Number(int value) {
    number = value;
    if (value == 0) {
        SetEmpty();
    } else {
        ApplyStyle(value);
        SetVisible();
    }
}

void Tile::SetEmpty() {
    if (TileImage) TileImage->SetEnabled(false);
    if (TileText) TileText->SetEnabled(false);
}

void Tile::SetVisible() {
    if (TileImage) TileImage->SetEnabled(true);
    if (TileText) TileText->SetEnabled(true);
}

void Tile::ApplyStyle(int num) {
    const int index = StyleIndex(num);
    if (index < 0) {
        engine().GetLog().Error("Check the numbers that you pass to ApplyStyle!");
        return;
    }
    ApplyStyleFromHolder(index);
}

void Tile::ApplyStyleFromHolder(int index) {
    TileStyleHolder* holder = TileStyleHolder::Instance;
    // The list comes from scene data and may be shorter than StyleIndex assumes.
    if (!holder || index < 0 || index >= static_cast<int>(holder->TileStyles.size())) return;
    const TileStyle& style = holder->TileStyles[static_cast<size_t>(index)];
    if (TileText) {
        TileText->text = std::to_string(style.Number);
        TileText->color = style.TextColor;
    }
    if (TileImage) TileImage->color = style.TileColor;
}

void Tile::PlayMergeAnimation() {
    if (anim) anim->SetTrigger("Merge");
}

void Tile::PlayAppearAnimation() {
    if (anim) anim->SetTrigger("Appear");
}

}  // namespace game
