// Drawing a frame: nothing when the list is unchanged; with the software renderer, whose pixels
// stay in the window, only the parts of the screen that changed.
#include "engine/backends/sdl/SdlBackendState.h"


namespace engine {

void SdlBackend::Draw(const DrawList& list) {
    State& s = *state;
    if (s.keepsPixels && !s.redraw && s.hasLast && s.paintedSize == s.screen) {
        const int width = static_cast<int>(s.screen.x), height = static_cast<int>(s.screen.y);
        auto parts = Damage(s.last, list, width, height);
        if (!s.carried.empty()) {
            parts.insert(parts.end(), s.carried.begin(), s.carried.end());
            parts = CoverParts(parts, width, height);
        }
        if (parts.empty()) {
            s.drew = false;
            return;
        }
        s.painter->Paint(list, parts);
    } else if (!s.redraw && s.hasLast && list == s.last && s.carried.empty()) {
        s.drew = false;
        return;
    } else {
        s.painter->Paint(list);
    }
    s.carried = s.painter->Texts().TakeScaledPlaces();
    s.last = list;
    s.hasLast = true;
    s.paintedSize = s.screen;
    s.drew = s.presentPending = true;
    s.redraw = false;
}

void SdlBackend::Present() {
    State& s = *state;
    if (!s.presentPending) return;
    SDL_RenderPresent(s.renderer);
    s.presentPending = false;
    s.stats.Presented();
}

}  // namespace engine
