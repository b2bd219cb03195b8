#include "game/board/EndPanelLayout.h"

#include <algorithm>

namespace game {

void EndPanelLayout::Capture(engine::GameObject* c) {
    card = c;
    rows.clear();
    if (!card) return;
    cardHeight = card->Rect.sizeDelta.y;
    for (auto& child : card->Children()) rows.emplace_back(child.get(), child->Rect.anchoredPosition.y);
}

void EndPanelLayout::Apply(const std::vector<engine::GameObject*>& optionalRows) const {
    if (!card) return;
    // The band of a hidden row reaches from its top to the top of the next row under it.
    std::vector<std::pair<float, float>> closed;  // top of a hidden row, its band
    for (engine::GameObject* row : optionalRows) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.first == row; });
        if (it == rows.end() || row->ActiveSelf()) continue;
        const float top = it->second;
        float next = top;
        bool found = false;
        for (auto& [other, y] : rows)
            if (y < top && (!found || y > next)) next = y, found = true;
        if (found) closed.emplace_back(top, top - next);
    }
    float total = 0;
    for (auto& [object, y] : rows) {
        float shift = 0;
        for (auto& [top, band] : closed)
            if (y < top) shift += band;
        object->Rect.anchoredPosition.y = y + shift;
    }
    for (auto& c : closed) total += c.second;
    card->Rect.sizeDelta.y = cardHeight - total;
}

}  // namespace game
