#include "engine/ui/Label.h"

#include <sstream>

namespace engine {

bool ParseAlignment(std::string_view text, HAlign& h, VAlign& v) {
    h = HAlign::Center;
    v = VAlign::Middle;
    std::istringstream words{std::string(text)};
    std::string w;
    while (words >> w) {
        if (w == "left") h = HAlign::Left;
        else if (w == "center") h = HAlign::Center;
        else if (w == "right") h = HAlign::Right;
        else if (w == "top") v = VAlign::Top;
        else if (w == "middle") v = VAlign::Middle;
        else if (w == "bottom") v = VAlign::Bottom;
        else return false;
    }
    return true;
}

}  // namespace engine
