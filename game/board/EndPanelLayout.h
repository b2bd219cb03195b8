#pragma once
// The end panel's card closes up the rows it doesn't show this time (the notice of a new best
// score, the coin badge of a win): the rows under a hidden one move up by its band (its height and
// the gap under it) and the card shrinks by as much, so no empty band is left. Laid out again from
// the places the scene gave, however often it runs.
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"

namespace game {

class EndPanelLayout {
public:
    // Remembers the card's height and the scene's place of every row.
    void Capture(engine::GameObject* card);
    void Apply(const std::vector<engine::GameObject*>& optionalRows) const;

private:
    engine::GameObject* card = nullptr;
    float cardHeight = 0;
    std::vector<std::pair<engine::GameObject*, float>> rows;  // a row and its scene y (its top, from the card's top)
};

}  // namespace game
