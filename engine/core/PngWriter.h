#pragma once
// Writes 8-bit RGB pixels (rows top to bottom) as a PNG file.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

bool WritePngRgb(const std::filesystem::path& file, const std::uint8_t* rgb, int width, int height, std::string& error);

}  // namespace engine
