// Wave sizes, health and speed round after round.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "actors/round.h"

using mirelune::Round;
using mirelune::Round_values;

namespace {

struct Expected {
    int round;
    int npc;
    int64_t hp;
    double speed;  // to 4 decimals
};

// Plays rounds 2..last the way the frame loop does: the director's values go in
// and the results are stored back before the next round.
std::map<int, Round_values> play_rounds(int last) {
    Round r;
    Round_values cur{6, 100, 0.1};
    std::map<int, Round_values> seen{{1, cur}};
    while (r.round < last) {
        cur = r.next_round(cur.npc, cur.hp, cur.speed);
        seen[r.round] = cur;
    }
    return seen;
}

}  // namespace

// A game starts in round 1; each call moves on one round, and the count and speed come from the
// round number alone while health compounds from what is passed in.
TEST(Round, StartsAtOneAndEachCallMovesOnOneRound) {
    Round r;
    EXPECT_EQ(r.round, 1);
    const Round_values second = r.next_round(999, 100, 7.5);
    EXPECT_EQ(r.round, 2);
    EXPECT_EQ(second.npc, 8);
    EXPECT_EQ(second.hp, 110);
    EXPECT_NEAR(second.speed, 0.2808, 5e-5);
    const Round_values third = r.next_round(1, 1000, 0.0);
    EXPECT_EQ(r.round, 3);
    EXPECT_EQ(third.npc, 13);
    EXPECT_EQ(third.hp, 1100);
    EXPECT_NEAR(third.speed, 0.3647, 5e-5);
}

TEST(Round, WavesFollowTheTable) {
    const Expected table[] = {
        {1, 6, 100, 0.1},        {2, 8, 110, 0.2808},     {3, 13, 121, 0.3647},
        {4, 18, 133, 0.4444},    {5, 24, 146, 0.5203},    {6, 27, 160, 0.5924},
        {7, 27, 176, 0.6611},    {8, 27, 193, 0.7264},    {9, 27, 212, 0.7885},
        {10, 30, 233, 0.8476},   {11, 34, 256, 0.9038},   {12, 36, 281, 0.9573},
        {15, 44, 372, 1.1025},   {20, 60, 596, 1.3010},   {25, 80, 958, 1.4556},
        {30, 105, 1540, 1.5761}, {40, 168, 3987, 1.7429},
    };
    const auto seen = play_rounds(40);
    for (const Expected& e : table) {
        SCOPED_TRACE(e.round);
        const Round_values& v = seen.at(e.round);
        EXPECT_EQ(v.npc, e.npc);
        EXPECT_EQ(v.hp, e.hp);
        EXPECT_NEAR(v.speed, e.speed, 0.00005);
    }
}

// The count must be computed in the spelled-out order in double precision; the
// algebraically equal 24 + 0.09 r^2 is one short at these rounds.
TEST(Round, CountKeepsTheOrderOfOperations) {
    const std::pair<int, int> table[] = {
        {30, 105}, {60, 348}, {100, 924}, {120, 1320}, {190, 3273}};
    const auto seen = play_rounds(190);
    for (auto [round, npc] : table) {
        SCOPED_TRACE(round);
        EXPECT_EQ(seen.at(round).npc, npc);
    }
}

TEST(Round, HealthCompoundsWithFloorAtEachStep) {
    Round r;
    // 110 * 1.1 is a hair above 121 in double precision: rounding down keeps 121.
    const std::pair<int64_t, int64_t> table[] = {{100, 110}, {110, 121}, {121, 133}, {133, 146},
                                                 {0, 0},     {1, 1},     {9, 9},     {10, 11}};
    for (auto [in, out] : table) EXPECT_EQ(r.npc_hp(in), out) << in;
    // Rounded every round, not 100 * 1.1^99 once.
    const auto seen = play_rounds(190);
    EXPECT_EQ(seen.at(100).hp, 1212524);
    EXPECT_EQ(seen.at(190).hp, 6442139214);  // beyond 32 bits
}

TEST(Round, CountAndSpeedIgnoreThePreviousValues) {
    for (int npc : {0, 6, 500}) {
        for (double speed : {0.0, 0.1, 5.0}) {
            Round a;
            Round_values v = a.next_round(npc, 100, speed);
            EXPECT_EQ(v.npc, 8);
            EXPECT_DOUBLE_EQ(v.speed, 2 - 1.9 * std::exp(-0.05 * 2));
        }
    }
    // Speed for round x whatever the round counter says.
    Round r;
    EXPECT_NEAR(r.npc_speed(123.0, 40), 1.7429, 0.00005);
    EXPECT_LT(r.npc_speed(0, 100), 2.0);  // approaches 2 without reaching it
}
