// The zombies' neighbour grid and hit grid give exactly what comparing every
// pair (and every zombie, for a bullet) gives, on a real round-100 wave as it
// spawns stacked, crowds and chases round the walls of a shipped map.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "actors/round.h"
#include "support/game_fixture.h"
#include "world/zombie_separation.h"

using namespace mirelune;

MIRELUNE_TEST_ENV();

namespace {

Round_values round_values(int round) {
    Round r;
    Round_values v{6, 100, 0.1};
    while (r.round < round) v = r.next_round(v.npc, v.hp, v.speed);
    return v;
}

bool same_bits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The first zombie of the list whose hit box holds the point, zombie by zombie.
int32_t first_hit_linear(const Zombie_list& zs, int px, int py) {
    for (size_t i = 0; i < zs.size(); ++i) {
        const int size = static_cast<int>(28 * zs[i]->sprite_scale);
        const Rect hit(static_cast<int>(zs[i]->position.x), static_cast<int>(zs[i]->position.y),
                       size, size);
        if (hit.collidepoint(px, py)) return int32_t(i);
    }
    return -1;
}

class ZombieGrids : public test::GameFixture {
  protected:
    // Round 100's wave (and its boss) on the spawn points, at its speed, hunting the player.
    void round_100_wave() {
        remove_all_zombies();
        const Round_values v = round_values(100);
        game->zombies->number = v.npc;
        game->zombies->hp = v.hp;
        game->zombies->speed = v.speed;
        game->zombies->generate_zombies(v.npc, game->zombie_targets());
        game->zombies->generate_boss(game->zombie_targets());
        game->spawn_zombies();
        player().health = int64_t(1) << 50;
    }
};

TEST_F(ZombieGrids, SeparationMatchesEveryPairOnARealWave) {
    round_100_wave();
    Zombie_list& zs = zombies();
    ASSERT_GT(zs.size(), 900u);
    Separation_grid grid;
    int pushed_frames = 0;
    // Frame 0: the wave stacked on its spawn points; then crowds on the way and round walls.
    for (int frame = 0; frame <= 360; ++frame) {
        if (frame % 40 == 0) {
            std::vector<Vec2> before;
            for (const auto& z : zs) before.push_back(z->position);
            separate_zombies_all_pairs(zs, game->world->footing);
            std::vector<Vec2> expected;
            for (const auto& z : zs) expected.push_back(z->position);
            for (size_t i = 0; i < zs.size(); ++i) zs[i]->position = before[i];
            grid.separate(zs, game->world->footing);
            bool moved = false;
            for (size_t i = 0; i < zs.size(); ++i) {
                ASSERT_TRUE(same_bits(zs[i]->position.x, expected[i].x) &&
                            same_bits(zs[i]->position.y, expected[i].y))
                    << "frame " << frame << " zombie " << i;
                moved |= !(expected[i] == before[i]);
            }
            pushed_frames += moved;
        }
        player().health = int64_t(1) << 50;
        step();
    }
    EXPECT_GE(pushed_frames, 8) << "the wave should be crowded at most checks";
}

TEST_F(ZombieGrids, FewZombiesWithOthersFarOutsideTheMap) {
    round_100_wave();
    Zombie_list& zs = zombies();
    zs.resize(6);
    // Two pairs on open floor; two far outside the map stretch the grid beyond its cell bound,
    // so that the near ones share border cells with them.
    const Vec2 o = open_floor();
    const Vec2 at[6] = {{-50000, 10}, {o.x, o.y},      {o.x + 10, o.y + 4},
                        {1e7, -1e7},  {o.x + 30, o.y}, {o.x + 30, o.y}};
    for (size_t i = 0; i < zs.size(); ++i) zs[i]->position = at[i];
    separate_zombies_all_pairs(zs, game->world->footing);
    std::vector<Vec2> expected;
    for (const auto& z : zs) expected.push_back(z->position);
    for (size_t i = 0; i < zs.size(); ++i) zs[i]->position = at[i];
    Separation_grid grid;
    grid.separate(zs, game->world->footing);
    for (size_t i = 0; i < zs.size(); ++i) EXPECT_EQ(zs[i]->position, expected[i]) << i;
    EXPECT_FALSE(expected[1] == at[1]);
    EXPECT_FALSE(expected[5] == at[5]);
}

TEST_F(ZombieGrids, HitsMatchEveryZombieInOrderAsZombiesAreRemoved) {
    round_100_wave();
    for (int frame = 0; frame < 200; ++frame) {
        player().health = int64_t(1) << 50;
        step();
    }
    Zombie_list zs = zombies();  // a copy to take zombies off as bullets kill them
    Hit_grid grid;
    grid.build(zs);
    // Points on and just beside every hit box's corners, edges and middle.
    std::vector<std::pair<int, int>> points;
    for (const auto& z : zs) {
        const int x = static_cast<int>(z->position.x), y = static_cast<int>(z->position.y);
        const int s = static_cast<int>(28 * z->sprite_scale);
        for (int dx : {-1, 0, s / 2, s - 1, s})
            for (int dy : {-1, 0, s / 2, s - 1, s}) points.emplace_back(x + dx, y + dy);
    }
    size_t hits = 0, removed = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        const auto [px, py] = points[k];
        const int32_t want = first_hit_linear(zs, px, py);
        ASSERT_EQ(grid.first_hit(px, py), want) << "point " << px << "," << py;
        hits += want >= 0;
        // Every seventh hit kills: the zombie leaves the list and the grid.
        if (want >= 0 && k % 7 == 0) {
            grid.remove(want);
            zs.erase(zs.begin() + want);
            ++removed;
        }
    }
    EXPECT_GT(hits, 1000u);
    EXPECT_GT(removed, 100u);
    EXPECT_EQ(grid.first_hit(-100000, -100000), -1);
}

}  // namespace

namespace {

// The collision pass asks the footing's buckets instead of every wall and crate: the same
// answers for feet anywhere on the map, across its edges and beyond.
TEST_F(ZombieGrids, FootingOverlapsMatchEveryWallAndCrate) {
    const World& w = *game->world;
    ASSERT_FALSE(w.buy_zone_collid.empty());
    size_t wall_hits = 0, crate_hits = 0;
    for (int y = w.bounds.y - 40; y < w.bounds.bottom() + 40; y += 7)
        for (int x = w.bounds.x - 40; x < w.bounds.right() + 40; x += 5)
            for (const Rect feet : {Rect(x, y, 16, 12), Rect(x, y, 32, 24), Rect(x, y, 0, 12)}) {
                const bool wall = feet.collidelist(w.walls) != -1;
                const bool crate = feet.collidelist(w.buy_zone_collid) != -1;
                ASSERT_EQ(w.footing.overlaps(feet, Zombie_footing::WALLS), wall) << x << "," << y;
                ASSERT_EQ(w.footing.overlaps(feet, Zombie_footing::CRATES), crate) << x << "," << y;
                wall_hits += wall;
                crate_hits += crate;
            }
    EXPECT_GT(wall_hits, 1000u);
    EXPECT_GT(crate_hits, 10u);
}

}  // namespace
