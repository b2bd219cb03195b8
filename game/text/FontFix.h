#pragma once
// Turns on bilinear filtering of the glyphs of the listed fonts, once, before its first frame.
// Fonts are the shipped files by stem ("DejaVuSans-Bold"); a label draws with the face of its
// bold and italic settings, so every label of the running game (shown or hidden) whose face is
// listed is switched to smooth glyphs. Labels made later keep their own setting.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace engine {
class Label;
}

namespace game {

// The font file stem a label draws with: "DejaVuSans", "DejaVuSans-Bold", "-Oblique", "-BoldOblique".
std::string_view FontOf(const engine::Label& label);
bool IsShippedFont(std::string_view font);

class FontFix : public engine::Component {
public:
    std::vector<std::string> fonts;

    void Start() override;

    static void Describe(engine::TypeBuilder<FontFix>& t) { t.Field("fonts", &FontFix::fonts); }
};

}  // namespace game
