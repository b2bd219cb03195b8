/*
 * Encodes the whole picture into a string with libpng, then hands the bytes to ReplaceFileAt.
 * Since no file is touched until encoding has succeeded, a failed encoding leaves an existing
 * picture as it was. A false result comes with a reason in error.
 */
#include "engine/core/PngWriter.h"

#include <png.h>

#include <string>

#include "engine/core/SafeFile.h"

namespace engine {

namespace {
// The I/O pointer is the string given to png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void Flush(png_structp) {}
}  // namespace

bool WritePngRgb(const std::filesystem::path& file, const std::uint8_t* rgb, int width, int height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "empty picture";
        return false;
    }
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        error = "out of memory";
        return false;
    }
    // An error inside the libpng calls below jumps back here with a nonzero value. Both structures
    // are therefore created before this point and released on this path as well as at the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoding of " + file.string() + " failed";
        return false;
    }
    png_set_write_fn(png, &bytes, &Append, &Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding, width * 3 bytes each. Widening to size_t first keeps the
    // offset from overflowing int in a large picture.
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Through a temporary file renamed into place: a link at the name (in the cache folder, say) is
    // replaced, never written through.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const UniqueFd dir(OpenFolder(folder));
    if (dir.fd < 0) {
        error = "cannot write " + file.string() + ": its folder can't be opened";
        return false;
    }
    // On failure error starts with the bare file name, so joining it to the folder gives a full
    // path followed by the reason.
    if (!ReplaceFileAt(dir.fd, file.filename().string(), bytes, error, false)) {
        error = "cannot write " + (folder / error).string();
        return false;
    }
    return true;
}

}  // namespace engine
