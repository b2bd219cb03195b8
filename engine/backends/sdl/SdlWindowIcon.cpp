/*
 * Decodes a PNG with libpng's simplified API into a pixel buffer, wraps that in an SDL surface and
 * gives it to the window; a failing step is logged and ends the attempt.
 */
#include "engine/backends/sdl/SdlWindowIcon.h"

#include <SDL.h>
#include <png.h>

#include <string>
#include <vector>

namespace engine {

void SetWindowIcon(SDL_Window* window, std::span<const unsigned char> png, Log& log) {
    if (png.empty()) return;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        log.Error(std::string("the window's icon can't be read: ") + image.message);
        return;
    }
    // Set between the two read calls: the size macros and the decoder both go by it, so whatever
    // the PNG's own format, four bytes a pixel come out.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        log.Error(std::string("the window's icon can't be read: ") + image.message);
        png_image_free(&image);
        return;
    }
    // The surface borrows the vector's memory, so the pixels must outlive it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), int(image.width), int(image.height), 32,
                                                              int(PNG_IMAGE_ROW_STRIDE(image)), SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        log.Error(std::string("the window's icon can't be set: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
}

}  // namespace engine
