#include "platform/Entropy.h"

#include <random>

namespace platform {

std::uint64_t SystemEntropy::NewSeed() {
    // "default" is the system's source on every platform the game builds for, never a fixed sequence.
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace platform
