#pragma once
// Fresh seeds from the system's entropy, one for each new game's generator. A run that must repeat
// itself (--seed, tests) attaches none: the game then seeds each game from its own generator.
#include <cstdint>

namespace platform {

class Entropy {
public:
    virtual ~Entropy() = default;
    virtual std::uint64_t NewSeed() = 0;
};

// The operating system's source (getrandom on Linux and Android, the browser's
// crypto.getRandomValues in the page), through std::random_device.
class SystemEntropy final : public Entropy {
public:
    std::uint64_t NewSeed() override;
};

}  // namespace platform
