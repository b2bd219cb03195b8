#pragma once
// The scene's one holder of the twelve tile styles, for the numbers 2 to 4096 in order.
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace game {

struct TileStyle {
    int Number = 0;
    engine::Color TileColor;
    engine::Color TextColor;

    static void Describe(engine::RecordBuilder<TileStyle>& r) {
        r.Field("Number", &TileStyle::Number).Field("TileColor", &TileStyle::TileColor).Field("TextColor", &TileStyle::TextColor);
    }
};

class TileStyleHolder : public engine::Component {
public:
    static inline TileStyleHolder* Instance = nullptr;
    std::vector<TileStyle> TileStyles;

    void Awake() override { Instance = this; }
    void OnDestroy() override {
        if (Instance == this) Instance = nullptr;
    }

    static void Describe(engine::TypeBuilder<TileStyleHolder>& t) { t.Field("TileStyles", &TileStyleHolder::TileStyles); }
};

}  // namespace game
