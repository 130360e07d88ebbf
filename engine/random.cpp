#include "engine/random.h"

#include <utility>

namespace mirelune {

std::mt19937_64& rng() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}

void seed_random(uint64_t seed) {
    rng().seed(seed);
}

int randint(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);  // a reversed range is read as the same range
    return std::uniform_int_distribution<int>(lo, hi)(rng());
}

}  // namespace mirelune
