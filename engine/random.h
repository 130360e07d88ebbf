#pragma once
// Uniform integers from the game's one generator: seeded from the system by
// default, seedable in tests.
#include <cstdint>
#include <random>

namespace mirelune {

// Uniform integer in [lo, hi], both included.
int randint(int lo, int hi);
void seed_random(uint64_t seed);
std::mt19937_64& rng();

}  // namespace mirelune
