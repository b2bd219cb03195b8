#pragma once
// Whether the machine has a graphics device for GL to drive. Without one (a virtual machine, a
// server, a virtual X display) GL is drawn by the CPU: slower to start than SDL's own software
// renderer, which for flat shapes and text, repainting only what changed, is also quicker to draw.
#include <filesystem>

namespace engine {

// Looks for DRM nodes (dri/card*, dri/renderD*) and NVIDIA's device nodes under `devices`.
bool HasGpuDevice(const std::filesystem::path& devices = "/dev");

}  // namespace engine
