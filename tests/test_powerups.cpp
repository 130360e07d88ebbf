// Power-ups on the ground: the reach window, several pick-ups in one frame,
// expiry and the jingle, and the four effects with their timed endings.
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include "support/game_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

class PowerUps : public test::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        park_zombies();
        player_in_open();
    }
    // An item of the given effect at (x, y), dropped as a kill drops it.
    std::shared_ptr<Bonus> drop(double x, double y, const std::string& type) {
        game->spawn_bonus(x, y);
        auto item = game->bonus->bonus_active.back();
        if (const BonusRow* row = game->bonus_data->find_type(type)) item->bonus = *row;
        if (item->type() != type) item->bonus = BonusRow{"1", type, "carnage.png"};
        return item;
    }
    // Drops at the player's feet and lets one frame pick it up; returns the pick-up time.
    int64_t take(const std::string& type) {
        drop(player().position.x, player().position.y, type);
        step();
        const int64_t t = game->world_ms();
        return t;
    }
    void at(int64_t t) { frame_at(t); }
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
        game->bonus->check_recuperation();
        EXPECT_EQ(game->bonus->bonus_active.empty(), reached) << px << "," << py;
        EXPECT_EQ(game->group->has(item.get()), !reached);
        game->bonus->bonus_active.clear();
        game->bonus->nb_active_bonus = 0;
        game->world->del_bonus(*item);
    }
}

TEST_F(PowerUps, TwoItemsInReachAreBothTakenInOneFrame) {
    game->tutorial.step = Tutorial::STEP_BONUS;
    player().health = 40;
    player().weapon->current_ammo = 0;
    player().weapon->magazine = 0;
    const Vec2 p = player().position;
    auto a = drop(p.x + 3, p.y - 2, "full_ammo");
    auto b = drop(p.x - 4, p.y + 5, "invicible");
    ASSERT_EQ(game->bonus->nb_active_bonus, 2);
    step();
    EXPECT_EQ(game->bonus->nb_active_bonus, 0);
    EXPECT_TRUE(game->bonus->bonus_active.empty());
    EXPECT_FALSE(game->group->has(a.get()));
    EXPECT_FALSE(game->group->has(b.get()));
    EXPECT_EQ(player().weapon->current_ammo, player().weapon->magazine_size);
    EXPECT_EQ(player().weapon->magazine, 5);
    EXPECT_EQ(player().health, 999999999999LL);
    ASSERT_EQ(game->bonus->active_effects.size(), 1u);
    EXPECT_EQ(game->bonus->active_effects[0].original_health, 40);
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_FIND_TOOL);
    EXPECT_FALSE(game->sound->bonus_channel().has_value());
}

TEST_F(PowerUps, AnItemNobodyTakesExpiresAndTheLastOneStopsTheJingle) {
    const Vec2 p = player().position;
    auto first = drop(p.x + 200, p.y, "carnage");
    EXPECT_EQ(first->duration, 1800);
    auto second = drop(p.x + 300, p.y, "carnage");
    first->duration = 3;
    second->duration = 6;
    ASSERT_TRUE(game->sound->bonus_channel().has_value());
    step(2);
    EXPECT_TRUE(game->group->has(first.get()));
    step();
    EXPECT_FALSE(game->group->has(first.get()));
    EXPECT_EQ(game->bonus->nb_active_bonus, 1);
    // One item left: its jingle still plays.
    ASSERT_TRUE(game->sound->bonus_channel().has_value());
    EXPECT_EQ(Mix_Playing(*game->sound->bonus_channel()), 1);
    step(3);
    EXPECT_EQ(game->bonus->nb_active_bonus, 0);
    EXPECT_FALSE(game->group->has(second.get()));
    EXPECT_FALSE(game->sound->bonus_channel().has_value());
    for (int ch = 0; ch < MIX_CHANNELS; ++ch) EXPECT_EQ(Mix_Playing(ch), 0) << ch;
    // Walking over the spot afterwards does nothing.
    put(player(), p.x + 200, p.y);
    const int64_t health = player().health;
    step();
    EXPECT_EQ(player().health, health);
    EXPECT_TRUE(game->bonus->active_effects.empty());
}

TEST_F(PowerUps, CarnageEndingGivesEveryZombieTheRoundsHealth) {
    auto boss = add_zombie(9500, 9500, 1000, "boss");
    boss->speed = 0;
    game->zombies->hp = 180;  // this round's health
    const int64_t t = take("carnage");
    for (const auto& z : zombies()) EXPECT_EQ(z->hp, 1);
    auto late = add_zombie(9600, 9600, 180);  // arrives while carnage runs
    at(t + 29999);
    EXPECT_EQ(boss->hp, 1);
    EXPECT_EQ(late->hp, 180);
    at(t + 30000);
    for (const auto& z : zombies()) EXPECT_EQ(z->hp, 180);  // the boss included
    EXPECT_TRUE(game->bonus->active_effects.empty());
}

TEST_F(PowerUps, OverlappingEffectsEachEndOnTheirOwn) {
    game->zombies->hp = 100;
    const int64_t t1 = take("carnage");
    for (const auto& z : zombies()) z->hp = 1;
    game->world->clock.set_ms(t1 + 10000);
    const int64_t t2 = take("carnage");
    ASSERT_EQ(game->bonus->active_effects.size(), 2u);
    at(t1 + 30000);
    for (const auto& z : zombies()) EXPECT_EQ(z->hp, 100);
    EXPECT_EQ(game->bonus->active_effects.size(), 1u);
    for (const auto& z : zombies()) z->hp = 7;
    at(t2 + 30000);
    for (const auto& z : zombies()) EXPECT_EQ(z->hp, 100);
    EXPECT_TRUE(game->bonus->active_effects.empty());

    player().health = 40;
    const int64_t i1 = take("invicible");
    player().health -= 25;  // a strike while invincible
    game->world->clock.set_ms(i1 + 1000);
    const int64_t i2 = take("invicible");
    EXPECT_EQ(player().health, 999999999999LL);
    // Straight to the effect check: a frame would also run the regeneration tick.
    game->world->clock.set_ms(i1 + 60000);
    game->bonus->check_effects();
    EXPECT_EQ(player().health, 40);  // the first restores its own saved health
    EXPECT_EQ(game->bonus->active_effects.size(), 1u);
    player().health = 70;
    game->world->clock.set_ms(i2 + 60000);
    game->bonus->check_effects();
    EXPECT_EQ(player().health, 100);  // the second had saved min(health, 100)
}

TEST_F(PowerUps, InvincibilityBringsResistanceBackTo100) {
    player().health = 150;
    const int64_t t = take("invicible");
    at(t + 60000);
    EXPECT_EQ(player().health, 100);
}

TEST_F(PowerUps, AnnihilationCountsKillsWithoutDropsPointsOrHeart) {
    remove_all_zombies();
    for (int i = 0; i < 4; ++i) add_zombie(9000 + 50 * i, 9000);
    add_zombie(9300, 9000, 1000, "boss");
    game->kill_counter = 8;  // the removals pass 10: still no drop
    const int points = inv().points;
    game->tutorial.step = Tutorial::STEP_KILL_BOSS;
    take("annihilation");
    EXPECT_TRUE(zombies().empty());
    EXPECT_EQ(game->kill_counter, 13);
    EXPECT_EQ(inv().points, points);
    EXPECT_TRUE(game->bonus->bonus_active.empty());
    EXPECT_FALSE(game->perks_on_map);
    EXPECT_TRUE(game->_death_anims.empty());
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_EXTRACT_BLOOD);  // the boss counts as killed
    for (const auto& s : game->group->sprites())
        EXPECT_EQ(dynamic_cast<Zombie_entity*>(s.get()), nullptr);
}

TEST_F(PowerUps, AnUnknownTypeIsTakenAndDoesNothing) {
    const int64_t health = player().health;
    const int points = inv().points;
    take("freeze");
    EXPECT_EQ(game->bonus->nb_active_bonus, 0);
    EXPECT_EQ(player().health, health);
    EXPECT_EQ(inv().points, points);
    EXPECT_TRUE(game->bonus->active_effects.empty());
}

TEST_F(PowerUps, ItemsAreNumberedFromOneWithTheirArt) {
    auto a = drop(10, 10, "carnage");
    auto b = drop(20, 10, "full_ammo");
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    const Image& image = bonus_item_image(a->bonus, a->sprite_scale);
    EXPECT_EQ(image.width(), 32);
    EXPECT_EQ(a->rect, Rect(10, 10, 32, 32));
    EXPECT_EQ(image.colorkey(), Color(0, 0, 0));
}
