#pragma once
// The round counter and the formulas that make each wave larger, tougher and faster.
#include <array>
#include <cstdint>

namespace mirelune {

// One wave's numbers, handed to the zombie director before it generates the wave.
struct Round_values {
    int npc = 0;
    int64_t hp = 0;
    double speed = 0.0;
};

class Round {
  public:
    // Zombie-count multipliers of rounds 1 to 10.
    static constexpr std::array<double, 10> multipliers = {0.25, 0.3, 0.5, 0.7, 0.9,
                                                           1.0,  1.0, 1.0, 1.0, 1.0};

    int round = 1;

    // Advances `round` and returns the new round's count, health and speed.
    // `npc` and `speed` are not used: count and speed depend on the round alone.
    Round_values next_round(int npc, int64_t hp, double speed);

    int npc_number(int npc) const;
    int64_t npc_hp(int64_t hp) const;
    double npc_speed(double speed, int x) const;
};

}  // namespace mirelune
