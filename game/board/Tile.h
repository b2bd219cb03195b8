#pragma once
// One cell of the board: a fixed (row, column) that shows a number with its style, or nothing.
// Numbers move between tiles; tile objects never move.
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace engine {
class Animator;
class Image;
class Label;
}  // namespace engine

namespace game {

// The position of a number's record among the styles, or -1 for a number without style.
int StyleIndex(int number);

class Tile : public engine::Component {
public:
    static inline Tile* Instance = nullptr;
    bool mergedThisTurn = false;
    int indRow = 0;
    int indCol = 0;
    std::vector<int> tileNumbers;
    engine::Label* TileText = nullptr;
    engine::Image* TileImage = nullptr;
    engine::Animator* anim = nullptr;

    int Number() const { return number; }
    // Stores the number and restyles the tile: 0 hides the cell and its caption.
    void Number(int value);
    void SetEmpty();
    void SetVisible();
    void ApplyStyle(int num);
    void ApplyStyleFromHolder(int index);
    void PlayMergeAnimation();
    void PlayAppearAnimation();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void Describe(engine::TypeBuilder<Tile>& t) { t.Field("indRow", &Tile::indRow).Field("indCol", &Tile::indCol); }

private:
    int number = 0;
};

}  // namespace game
