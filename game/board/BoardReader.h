#pragma once
// The board as a screen reader reads it: a grid of five rows of five cells, each named by its
// number or "empty" in the player's language, laid over the tiles. It sits on the board's object
// and reads the board of the scene's GameManager.
#include "engine/core/TypeRegistry.h"

namespace game {

class BoardReader : public engine::Component {
public:
    void DescribeAccess(engine::AccessContext& context) const override;

    static void Describe(engine::TypeBuilder<BoardReader>&) {}
};

}  // namespace game
