// Reading the window's pixels back: the last list drawn again, written as a PNG.
#include "engine/backends/sdl/SdlBackendState.h"

#include "engine/core/PngWriter.h"

namespace engine {

bool SdlBackend::CaptureScreen(const std::filesystem::path& file, std::string& error) {
    State& s = *state;
    // Without a kept list there is nothing to paint again.
    if (!s.hasLast) {
        error = "nothing has been drawn yet";
        return false;
    }
    // The back buffer's contents are not guaranteed after a present, so the list is painted before
    // the pixels are read.
    s.painter->Paint(s.last);
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    // A failed read leaves its own error and no file is written.
    return ReadScreen(rgb, w, h, error) && WritePngRgb(file, rgb.data(), w, h, error);
}

bool SdlBackend::ReadScreen(std::vector<std::uint8_t>& rgb, int& w, int& h, std::string& error) {
    State& s = *state;
    if (SDL_GetRendererOutputSize(s.renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        error = std::string("the window has no size: ") + SDL_GetError();
        return false;
    }
    // Three bytes a pixel with no row padding, matching the pitch of w * 3 below: 4x2 pixels take
    // 24 bytes in rows of 12. The casts come before the multiplication so that it is done in
    // size_t.
    rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0) {
        error = std::string("the window's pixels can't be read: ") + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace engine
