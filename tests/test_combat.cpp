// Bullets against zombies, on a world of their own: the hit box, one zombie per bullet, the
// kill and its consequences in their order, power-up drops and the boss heart. (What the screen
// shows of a kill is in test_death_animations.cpp.)
#include <gtest/gtest.h>

#include <vector>

#include "support/world_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

class Combat : public test::WorldFixture {
  protected:
    void SetUp() override {
        WorldFixture::SetUp();
        remove_all_zombies();
        put(player(), 1000, 800);
    }
};

}  // namespace

TEST_F(Combat, HitBoxHoldsTheTruncatedPointLeftAndTopInside) {
    struct Case {
        double zx, zy, scale, bx, by;
        bool hit;
    };
    const std::vector<Case> cases = {
        {100, 100, 1.0, 127.9, 100, true},  // truncates to 127
        {100, 100, 1.0, 128, 100, false},   // right edge outside
        {100, 100, 1.0, 100, 127.99, true},
        {100, 100, 1.0, 100, 128, false},     // bottom edge outside
        {100, 100, 1.0, 100, 100, true},      // top-left corner inside
        {100, 100, 1.0, 99.99, 110, false},   // truncates to 99
        {100.9, 100.9, 1.0, 100, 100, true},  // the zombie's corner truncates too
        {100, 100, 2.0, 155.9, 155.9, true},  // 56 pixels at scale 2
        {100, 100, 2.0, 156, 120, false},
        {100, 100, 2.0, 120, 156, false},
    };
    for (const Case& c : cases) {
        auto z = add_zombie(c.zx, c.zy, 1000, "german", c.scale);
        Bullet& b = shoot_at(c.bx, c.by, 10);
        EXPECT_EQ(z->hp, c.hit ? 990 : 1000) << c.bx << "," << c.by << " scale " << c.scale;
        EXPECT_EQ(b.alive, !c.hit);
        world->zombies->kill_zombie(z.get());
        world->sprites.remove(z.get());
        world->bullets.clear();
    }
}

TEST_F(Combat, ABulletHitsOnlyTheFirstZombieInOrder) {
    auto first = add_zombie(200, 200, 100);
    auto second = add_zombie(195, 195, 100);
    const int points = inv().points;
    Bullet& b = shoot_at(205, 205, 40);
    EXPECT_EQ(first->hp, 60);
    EXPECT_EQ(second->hp, 100);
    EXPECT_FALSE(b.alive);
    EXPECT_EQ(inv().points, points);  // a hit that does not kill earns nothing
    // A spent bullet is not tested again in a later pass.
    world->check_bullet_hits();
    EXPECT_EQ(first->hp, 60);
    // Overkill: damage beyond the health left is simply lost.
    shoot_at(205, 205, 90);
    EXPECT_FALSE(alive(first));
    EXPECT_EQ(second->hp, 100);
    EXPECT_EQ(inv().points, points + 100);
    EXPECT_EQ(world->kill_counter, 1);
}

// The kill comes out first (the thirtieth, the shooter's), then the power-up it drops; by then the
// zombie is off the list and the map, the heart and the item lie at the bullet's point, and the
// shooter has his points.
TEST_F(Combat, ABossKilledAsTheThirtiethKillRunsEveryStepInOrder) {
    world->kill_counter = 29;
    auto boss = add_zombie(300, 300, 30, "boss");
    const int points = inv().points;
    const size_t from = mark();
    shoot_at(310.5, 305.25, 50);

    gather();
    std::vector<World_event> s;
    for (size_t i = from; i < events.size(); ++i)
        if (events[i].kind == World_event_kind::kill ||
            events[i].kind == World_event_kind::bonus_dropped)
            s.push_back(events[i]);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].kind, World_event_kind::kill);
    EXPECT_EQ(s[0].slot, 0);
    EXPECT_EQ(s[0].value, 30);
    EXPECT_EQ(s[0].name, "boss");
    // What the screen's death record is made of: where the boss stood, its type and scale.
    EXPECT_EQ(s[0].x, 300);
    EXPECT_EQ(s[0].y, 300);
    EXPECT_EQ(s[0].scale, 1.0);
    EXPECT_EQ(s[1].kind, World_event_kind::bonus_dropped);
    EXPECT_EQ(world->kill_counter, 30);
    EXPECT_EQ(inv().points, points + 100);
    EXPECT_FALSE(world->sprites.has(boss.get()));
    for (const auto& z : world->zombies->zombies) EXPECT_NE(z.get(), boss.get());

    // Heart and power-up both lie at the bullet's point.
    EXPECT_TRUE(world->perks_on_map);
    EXPECT_EQ(world->perks_utils->position, (Vec2{310.5, 305.25}));
    EXPECT_GE(world->perks_utils->id, 1);
    EXPECT_LE(world->perks_utils->id, 5);
    EXPECT_TRUE(world->sprites.has(world->perks_utils.get()));
    ASSERT_EQ(world->bonus->bonus_active.size(), 1u);
    EXPECT_EQ(world->bonus->bonus_active[0]->position, (Vec2{310.5, 305.25}));
    EXPECT_TRUE(world->sprites.has(world->bonus->bonus_active[0].get()));
}

TEST_F(Combat, EveryTenthBulletKillDropsAPowerUp) {
    world->kill_counter = 8;
    const std::vector<std::pair<int, size_t>> expected = {
        {9, 0}, {10, 1}, {11, 1}, {19, 1}, {20, 2}};
    for (auto [kill, items] : expected) {
        world->kill_counter = kill - 1;
        add_zombie(400, 400, 10);
        shoot_at(401.5, 402.5, 35);
        EXPECT_EQ(world->kill_counter, kill);
        EXPECT_EQ(world->bonus->bonus_active.size(), items) << "kill " << kill;
    }
    EXPECT_EQ(world->bonus->bonus_active.back()->position, (Vec2{401.5, 402.5}));
    EXPECT_FALSE(world->perks_on_map);  // only a boss leaves a heart
}

TEST_F(Combat, ASecondBossMovesTheOneHeart) {
    add_zombie(300, 300, 1, "boss");
    shoot_at(301, 301, 35);
    add_zombie(600, 600, 1, "boss");
    shoot_at(605, 606, 35);
    EXPECT_EQ(world->perks_utils->position, (Vec2{605, 606}));
    int hearts = 0;
    for (const auto& s : world->sprites.sprites()) hearts += s.get() == world->perks_utils.get();
    EXPECT_EQ(hearts, 1);
}
