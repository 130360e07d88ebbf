#pragma once
// Random numbers of our own: a seeded 64-bit generator and an integer mapping onto a range, so
// that every standard library draws the same numbers from the same seed. The rules of a game
// draw from their world's generator only; sound and other presentation draw from a generator of
// their own, so that when a growl plays never changes what the game draws next.
#include <cstdint>

namespace mirelune {

// SplitMix64: one 64-bit word of state, so a world's whole generator is one number to hash and
// to restore.
class Rng {
  public:
    explicit Rng(uint64_t seed = 0) : state_(seed) {}
    void seed(uint64_t s) { state_ = s; }
    uint64_t next_u64();
    // Uniform integer in [lo, hi], both included; a reversed range is read as the same range.
    // Multiply-and-shift with rejection of the biased low part: exact, integers only.
    int randint(int lo, int hi);
    uint64_t state() const { return state_; }

  private:
    uint64_t state_;
};

// Where the generators of new worlds get their seeds: after seed_random(s) the games built next
// draw the same numbers as they did after the last seed_random(s). Unseeded, from the system.
void seed_random(uint64_t seed);
uint64_t new_world_seed();

// The generator of presentation (which growl plays), seeded from the system.
Rng& presentation_rng();

}  // namespace mirelune
