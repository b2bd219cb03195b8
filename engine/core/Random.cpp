/*
 * Produces a sequence fixed by the seed: Seed fills the four state words, and Next steps them and
 * counts the draw. Range draws through Next, so the values it rejects count too, and Skip with a
 * saved Draws() lands on the same place.
 */
#include "engine/core/Random.h"

namespace engine {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(std::uint64_t value) {
    // Stored before the loop, which advances value itself.
    seed = value;
    draws = 0;
    for (auto& word : s) word = SplitMix(value);
}

void Random::Skip(std::uint64_t count) {
    for (; count > 0; --count) Next();
}

std::uint64_t Random::Next() {  // xoshiro256**
    ++draws;
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

int Random::Range(int low, int high) {
    if (high <= low) return low;
    // Widened first, because high - low can overflow int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t v;
    // With a span of 10 the limit ends in 610, and the six top values, ending in 610 to 615, are
    // drawn again.
    do v = Next();
    while (v >= limit);
    return static_cast<int>(low + static_cast<std::int64_t>(v % span));
}

}  // namespace engine
