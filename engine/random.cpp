#include "engine/random.h"

#include <random>
#include <utility>

namespace mirelune {
namespace {
uint64_t system_seed() {
    std::random_device dev;
    return (uint64_t(dev()) << 32) ^ uint64_t(dev());
}
Rng& seed_source() {
    static Rng gen{system_seed()};
    return gen;
}
}  // namespace

uint64_t Rng::next_u64() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Rng::randint(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    // The width of the range, up to 2^32 for the whole of int: fits 64 bits.
    const uint64_t range = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    // Multiply-and-shift maps a 64-bit draw onto [0, range); the draws whose low word falls
    // below 2^64 mod range are the ones that would favour some results: draw again.
    const uint64_t threshold = (0 - range) % range;
    for (;;) {
        const unsigned __int128 m = static_cast<unsigned __int128>(next_u64()) * range;
        if (uint64_t(m) >= threshold) return int(int64_t(lo) + int64_t(uint64_t(m >> 64)));
    }
}

void seed_random(uint64_t seed) {
    seed_source().seed(seed);
}

uint64_t new_world_seed() {
    return seed_source().next_u64();
}

Rng& presentation_rng() {
    static Rng gen{system_seed()};
    return gen;
}

}  // namespace mirelune
