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
    // Where the sequence stands: the last seed and the values drawn since. Seeding with `seed`
    // and skipping `draws` values puts a generator back at the same place (a game resumed).
    std::uint64_t LastSeed() const { return seed; }
    std::uint64_t Draws() const { return draws; }
    void Skip(std::uint64_t count);

private:
    std::uint64_t s[4];
    std::uint64_t seed = 0;
    std::uint64_t draws = 0;
};

}  // namespace engine
