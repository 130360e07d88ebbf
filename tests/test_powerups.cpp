// Power-ups on the ground, on a world of their own: the reach window, several pick-ups in one
// tick, expiry and the jingle's events, and the four effects with their timed endings. (The
// jingle's channel, the tutorial and the items' art are in test_screen_feedback.cpp.)
#include <gtest/gtest.h>

#include "support/world_fixture.h"

using namespace mirelune;
// Follows power-ups from the drop to the end of their effect. Each item is spawned as the game
// does it and then given the effect under test; a frame with the player on it picks it up and
// gives the time from which the effect's end is counted. Items on the ground count down in frames,
// while effects end by the world clock, which the tests move forward directly. Most checks read
// the item list, its counter and the sprite group together, because an item is recorded in all
// three.
MIRELUNE_TEST_ENV();

namespace {

class PowerUps : public test::WorldFixture {
  protected:
    void SetUp() override {
        WorldFixture::SetUp();
        park_zombies();
        player_in_open();
    }
    // An item of the given effect at (x, y), dropped as a kill drops it.
    std::shared_ptr<Bonus> drop(double x, double y, const std::string& type) {
        world->spawn_bonus(x, y);
        auto item = world->bonus->bonus_active.back();
        if (const BonusRow* row = tables->bonus.find_type(type)) item->bonus = *row;
        if (item->type() != type) item->bonus = BonusRow{"1", type, "carnage.png"};
        return item;
    }
    // Drops at the player's feet and lets one tick pick it up; returns the pick-up time.
    int64_t take(const std::string& type) {
        drop(player().position.x, player().position.y, type);
        step();
        return world->now_ms();
    }
    void at(int64_t t) { tick_at(t); }
    // Whether the jingle plays now: the last word of the world on it was to start it.
    bool jingle_playing() {
        gather();
        for (auto e = events.rbegin(); e != events.rend(); ++e) {
            if (e->kind == World_event_kind::bonus_jingle) return true;
            if (e->kind == World_event_kind::bonus_jingle_stop) return false;
        }
        return false;
    }
};

}  // namespace

TEST_F(PowerUps, ReachIsFivePixelsOnEachAxisFromTheTopLeftCorners) {
    const std::vector<std::tuple<double, double, bool>> cases = {{205, 305, true},
                                                                 {206, 300, false},
                                                                 {195.5, 295, true},
                                                                 {195, 300, false},
                                                                 {200, 294.9, false}};
    for (auto [px, py, reached] : cases) {
        auto item = drop(200.5, 300.0, "full_ammo");
        put(player(), px, py);
        world->bonus->check_recuperation();
        EXPECT_EQ(world->bonus->bonus_active.empty(), reached) << px << "," << py;
        EXPECT_EQ(world->sprites.has(item.get()), !reached);
        world->bonus->bonus_active.clear();
        world->bonus->nb_active_bonus = 0;
        world->del_bonus(*item);
    }
}

TEST_F(PowerUps, TwoItemsInReachAreBothTakenInOneTick) {
    player().health = 40;
    player().weapon->current_ammo = 0;
    player().weapon->magazine = 0;
    const Vec2 p = player().position;
    auto a = drop(p.x + 3, p.y - 2, "full_ammo");
    auto b = drop(p.x - 4, p.y + 5, "invicible");
    ASSERT_EQ(world->bonus->nb_active_bonus, 2);
    const size_t from = mark();
    step();
    EXPECT_EQ(world->bonus->nb_active_bonus, 0);
    EXPECT_TRUE(world->bonus->bonus_active.empty());
    EXPECT_FALSE(world->sprites.has(a.get()));
    EXPECT_FALSE(world->sprites.has(b.get()));
    EXPECT_EQ(count(World_event_kind::pickup, from), 2);
    EXPECT_EQ(player().weapon->current_ammo, player().weapon->magazine_size);
    EXPECT_EQ(player().weapon->magazine, 5);
    EXPECT_EQ(player().health, 999999999999LL);
    ASSERT_EQ(world->bonus->active_effects.size(), 1u);
    EXPECT_EQ(world->bonus->active_effects[0].original_health, 40);
    EXPECT_FALSE(jingle_playing());
}

TEST_F(PowerUps, AnItemNobodyTakesExpiresAndTheLastOneStopsTheJingle) {
    const Vec2 p = player().position;
    auto first = drop(p.x + 200, p.y, "carnage");
    EXPECT_EQ(first->duration, 1800);
    auto second = drop(p.x + 300, p.y, "carnage");
    first->duration = 3;
    second->duration = 6;
    ASSERT_TRUE(jingle_playing());
    step(PlayerCommand{}, 2);
    EXPECT_TRUE(world->sprites.has(first.get()));
    step();
    EXPECT_FALSE(world->sprites.has(first.get()));
    EXPECT_EQ(world->bonus->nb_active_bonus, 1);
    // One item left: its jingle still plays.
    EXPECT_TRUE(jingle_playing());
    step(PlayerCommand{}, 3);
    EXPECT_EQ(world->bonus->nb_active_bonus, 0);
    EXPECT_FALSE(world->sprites.has(second.get()));
    EXPECT_FALSE(jingle_playing());
    // Walking over the spot afterwards does nothing.
    put(player(), p.x + 200, p.y);
    const int64_t health = player().health;
    step();
    EXPECT_EQ(player().health, health);
    EXPECT_TRUE(world->bonus->active_effects.empty());
}

TEST_F(PowerUps, CarnageEndingGivesEveryZombieTheRoundsHealth) {
    auto boss = add_zombie(9500, 9500, 1000, "boss");
    boss->speed = 0;
    world->zombies->hp = 180;  // this round's health
    const int64_t t = take("carnage");
    for (const auto& z : zombies()) EXPECT_EQ(z->hp, 1);
    auto late = add_zombie(9600, 9600, 180);  // arrives while carnage runs
    at(t + 29999);
    EXPECT_EQ(boss->hp, 1);
    EXPECT_EQ(late->hp, 180);
    at(t + 30000);
    for (const auto& z : zombies()) EXPECT_EQ(z->hp, 180);  // the boss included
    EXPECT_TRUE(world->bonus->active_effects.empty());
}

TEST_F(PowerUps, OverlappingEffectsEachEndOnTheirOwn) {
    world->zombies->hp = 100;
    const int64_t t1 = take("carnage");
    for (const auto& z : zombies()) z->hp = 1;
    world->clock.set_ms(t1 + 10000);
    const int64_t t2 = take("carnage");
    ASSERT_EQ(world->bonus->active_effects.size(), 2u);
    at(t1 + 30000);
    for (const auto& z : zombies()) EXPECT_EQ(z->hp, 100);
    EXPECT_EQ(world->bonus->active_effects.size(), 1u);
    for (const auto& z : zombies()) z->hp = 7;
    at(t2 + 30000);
    for (const auto& z : zombies()) EXPECT_EQ(z->hp, 100);
    EXPECT_TRUE(world->bonus->active_effects.empty());

    player().health = 40;
    const int64_t i1 = take("invicible");
    player().health -= 25;  // a strike while invincible
    world->clock.set_ms(i1 + 1000);
    const int64_t i2 = take("invicible");
    EXPECT_EQ(player().health, 999999999999LL);
    // Straight to the effect check: a frame would also run the regeneration tick.
    world->clock.set_ms(i1 + 60000);
    world->bonus->check_effects();
    EXPECT_EQ(player().health, 40);  // the first restores its own saved health
    EXPECT_EQ(world->bonus->active_effects.size(), 1u);
    player().health = 70;
    world->clock.set_ms(i2 + 60000);
    world->bonus->check_effects();
    EXPECT_EQ(player().health, 100);  // the second had saved min(health, 100)
}

TEST_F(PowerUps, InvincibilityBringsResistanceBackTo100) {
    // Resistance's 150 is saved as min(150, 100) = 100, so the extra 50 is lost when invincibility
    // ends.
    player().health = 150;
    const int64_t t = take("invicible");
    at(t + 60000);
    EXPECT_EQ(player().health, 100);
}

TEST_F(PowerUps, AnnihilationCountsKillsWithoutDropsPointsOrHeart) {
    remove_all_zombies();
    for (int i = 0; i < 4; ++i) add_zombie(9000 + 50 * i, 9000);
    add_zombie(9300, 9000, 1000, "boss");
    world->kill_counter = 8;  // the removals pass 10: still no drop
    const int points = inv().points;
    drop(player().position.x, player().position.y, "annihilation");
    const size_t from = mark();
    step();
    EXPECT_TRUE(zombies().empty());
    EXPECT_EQ(world->kill_counter, 13);
    EXPECT_EQ(inv().points, points);
    EXPECT_TRUE(world->bonus->bonus_active.empty());
    EXPECT_FALSE(world->perks_on_map);
    // Five kills by no shooter, the boss among them (the tutorial counts it as killed).
    const std::vector<World_event> kills = of(World_event_kind::kill, from);
    ASSERT_EQ(kills.size(), 5u);
    int bosses = 0;
    for (const World_event& k : kills) {
        EXPECT_EQ(k.slot, -1);
        EXPECT_EQ(k.points, 0);
        bosses += k.name == "boss";
    }
    EXPECT_EQ(bosses, 1);
    EXPECT_EQ(count(World_event_kind::bonus_dropped, from), 0);
    for (const auto& s : world->sprites.sprites())
        EXPECT_EQ(dynamic_cast<Zombie_entity*>(s.get()), nullptr);
}

TEST_F(PowerUps, AnUnknownTypeIsTakenAndDoesNothing) {
    const int64_t health = player().health;
    const int points = inv().points;
    take("freeze");
    EXPECT_EQ(world->bonus->nb_active_bonus, 0);
    EXPECT_EQ(player().health, health);
    EXPECT_EQ(inv().points, points);
    EXPECT_TRUE(world->bonus->active_effects.empty());
}

TEST_F(PowerUps, ItemsAreNumberedFromOne) {
    auto a = drop(10, 10, "carnage");
    auto b = drop(20, 10, "full_ammo");
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(a->rect, Rect(10, 10, 32, 32));
}
