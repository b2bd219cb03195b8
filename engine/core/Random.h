#pragma once
// The engine's one random generator. Its sequence depends on the seed alone, on every platform,
// so a run with --seed is repeatable.
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x2048) { Seed(seed); }
    void Seed(std::uint64_t seed);
    // A uniform integer in [low, high); low when the range is empty.
    int Range(int low, int high);
    std::uint64_t Next();

private:
    std::uint64_t s[4];
};

}  // namespace engine
