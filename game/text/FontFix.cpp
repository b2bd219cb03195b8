/*
 * Maps a label's bold and italic settings to a font stem, and at start walks all objects of the
 * engine to smooth the labels whose stem is listed. A listed font that isn't shipped is logged and
 * matches no label; the others still apply.
 */
#include "game/text/FontFix.h"

#include <algorithm>
#include <functional>

#include "engine/runtime/Engine.h"
#include "engine/ui/Label.h"

namespace game {

namespace {
// The order is the index FontOf computes: bold adds 1, italic adds 2, so both give 3,
// "DejaVuSans-BoldOblique".
constexpr std::string_view Faces[] = {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique", "DejaVuSans-BoldOblique"};
}

std::string_view FontOf(const engine::Label& label) {
    return Faces[(label.bold ? 1 : 0) + (label.italic ? 2 : 0)];
}

bool IsShippedFont(std::string_view font) {
    return std::find(std::begin(Faces), std::end(Faces), font) != std::end(Faces);
}

void FontFix::Start() {
    for (auto& font : fonts)
        if (!IsShippedFont(font)) engine().GetLog().Error("FontFix on '" + gameObject().Path() + "': no font '" + font + "' ships with the game");
    std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& object) {
        for (auto& c : object.Components())
            if (auto* label = dynamic_cast<engine::Label*>(c.get()))
                if (std::find(fonts.begin(), fonts.end(), FontOf(*label)) != fonts.end()) label->smooth = true;
        for (auto& child : object.Children()) walk(*child);
    };
    for (auto* root : engine().Roots()) walk(*root);
}

}  // namespace game
