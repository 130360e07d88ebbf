// The world on its own: built, peopled and stepped in a program that links only the rules'
// libraries (no window, picture, sound, input or SDL at all: the link of this file proves it).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/paths.h"
#include "engine/sound_cues.h"
#include "pickups/pickup_world.h"
#include "tests/support/tmx_object.h"
#include "world/world.h"
#include "world/world_hash.h"

namespace mirelune {
namespace {

using test::tmx_object;

// 40 x 30 tiles of 16 pixels, open but for one wall; one spawn point far from the player.
TmxMap open_map() {
    TmxMap m;
    m.width = 40;
    m.height = 30;
    m.tilewidth = m.tileheight = 16;
    m.objects = {tmx_object("", "collision", 300, 0, 16, 200), tmx_object("", "spawners", 560, 100),
                 tmx_object("tool", "", 100, 400)};
    return m;
}

struct Silent final : Sound_cues {
    int strikes = 0;
    void play_purchase() override {}
    void play_error() override {}
    void play_zombie_attack() override { ++strikes; }
    void play_bonus() override {}
    void stop_bonus() override {}
};

struct Pickups final : Pickup_world {
    World* world = nullptr;
    void del_zombie(const std::shared_ptr<Zombie_entity>& z) override {
        world->zombies->kill_zombie(z.get());
    }
    void del_bonus(Bonus&) override {}
    void add_effect(const ActiveEffect& e) override { world->bonus->active_effects.push_back(e); }
    int64_t world_ms() const override { return world->now_ms(); }
};

class WorldAlone : public ::testing::Test {
  protected:
    void SetUp() override {
        set_game_dir(MIRELUNE_GAME_DIR);
        tables.weapons = load_weapons_table(game_path("data/weapons.json"));
        tables.bonus = load_bonus_table(game_path("data/bonus.json"));
        tables.perks = load_perks_table(game_path("data/perks.json"));
        pickups.world = &world;
        world.make_player(0, Vec2{100, 100}, sound, 1.0,
                          std::make_shared<const Weapons_table>(tables.weapons));
        world.make_directors(sound, pickups, tables, 1.0);
    }
    std::vector<Zombie_target> targets() {
        return {Zombie_target{&world.player(), &world.player().health}};
    }
    // One tick of what the world's objects do by themselves: zombies chase and strike, bullets fly.
    void tick() {
        world.clock.advance();
        for (const auto& z : world.zombies->zombies) z->update();
        world.update_bullets();
    }

    Data_tables tables;
    Silent sound;
    Pickups pickups;
    World world{open_map(), "open.tmx", 11};
};

TEST_F(WorldAlone, HoldsThePlayerInSlotZeroWithHisSizeFromTheRules) {
    ASSERT_EQ(world.player_count(), 1);
    const Player& p = world.player(0);
    EXPECT_EQ(p.rect, Rect(100, 100, 32, 32));
    EXPECT_EQ(p.feet, Rect(108, 120, 16, 12));
    ASSERT_NE(p.weapon, nullptr);
    EXPECT_EQ(p.weapon->name, "Glock 17");
    EXPECT_EQ(p.inventory->clock, &world.clock);
}

// A wave walks from its spawn point to the player along the grid and strikes him on the
// world's clock: 25 a strike, no more than one each half second of ticks.
TEST_F(WorldAlone, AWaveComesAndStrikesOnTheWorldsClock) {
    world.zombies->speed = 2.0;
    world.zombies->generate_zombies(1, targets());
    ASSERT_EQ(world.zombies->zombies.size(), 1u);
    const Zombie_entity& z = *world.zombies->zombies[0];
    EXPECT_EQ(z.rect, Rect(560, 100, 32, 32));
    int first_strike = -1;
    for (int t = 1; t <= 60 * 20 && first_strike < 0; ++t) {
        tick();
        if (sound.strikes > 0) first_strike = t;
    }
    ASSERT_GT(first_strike, 0) << "the zombie never reached the player";
    EXPECT_EQ(world.player().health, 75);
    for (int t = 0; t < 30; ++t) tick();  // 500 ms: still within the cooldown
    EXPECT_EQ(sound.strikes, 1);
    tick();
    EXPECT_EQ(sound.strikes, 2);
    EXPECT_EQ(world.player().health, 50);
}

// A command walks the player (each direction held one step of his speed) and fires the weapon
// in hand from his centre, along its aim (0 degrees: to the right).
TEST_F(WorldAlone, ACommandWalksAndFires) {
    PlayerCommand c;
    c.move_x = 1;
    c.move_y = -1;
    world.begin_command(c);
    EXPECT_EQ(world.player().position, (Vec2{103, 97}));
    c = PlayerCommand{};
    c.fire_held = c.fire_pressed = true;
    world.begin_command(c);
    ASSERT_NE(world.fire(c), nullptr);
    EXPECT_EQ(world.player().weapon->current_ammo, world.player().weapon->magazine_size - 1);
    for (int t = 0; t < 10; ++t) tick();
    ASSERT_EQ(world.bullets.size(), 1u);
    EXPECT_DOUBLE_EQ(world.bullets[0].world_pos.x, 119 + 100);
    EXPECT_DOUBLE_EQ(world.bullets[0].world_pos.y, 113);
    c.fire_pressed = false;
    EXPECT_EQ(world.fire(c), nullptr) << "a pistol fires once a press, however long it is held";
}

// Two worlds from one seed, peopled and stepped alike, are the same world.
TEST_F(WorldAlone, TheSameSeedAndStepsGiveTheSameHash) {
    World twin(open_map(), "open.tmx", 11);
    twin.make_player(0, Vec2{100, 100}, sound, 1.0,
                     std::make_shared<const Weapons_table>(tables.weapons));
    twin.make_directors(sound, pickups, tables, 1.0);
    const std::vector<Zombie_target> twin_targets = {
        Zombie_target{&twin.player(), &twin.player().health}};
    world.zombies->generate_zombies(3, targets());
    twin.zombies->generate_zombies(3, twin_targets);
    for (int t = 0; t < 120; ++t) {
        tick();
        twin.clock.advance();
        for (const auto& z : twin.zombies->zombies) z->update();
    }
    EXPECT_EQ(world_hash(twin), world_hash(world));
    world.zombies->zombies[1]->position.x += 0.5;
    EXPECT_NE(world_hash(twin), world_hash(world));
}

// The round's rules of each mode: the first wave, and which rounds bring a boss.
TEST_F(WorldAlone, RoundsOfEachMode) {
    struct Case {
        World_mode mode;
        size_t first_wave;
        std::vector<int> boss_rounds;
    };
    for (const Case& c :
         {Case{World_mode::solo, 6, {3, 6, 9, 12}}, Case{World_mode::coop, 8, {6, 12}}}) {
        World w(open_map(), "open.tmx", 3);
        w.mode = c.mode;
        w.make_player(0, Vec2{100, 100}, sound, 1.0,
                      std::make_shared<const Weapons_table>(tables.weapons));
        w.make_directors(sound, pickups, tables, 1.0);
        const std::vector<Zombie_target> t = {Zombie_target{&w.player(), &w.player().health}};
        w.start(t);
        w.start(t);  // once only
        EXPECT_EQ(w.zombies->zombies.size(), c.first_wave);
        std::vector<int> bosses;
        while (w.round.round < 12) {
            w.zombies->zombies.clear();  // the wave is dead
            EXPECT_FALSE(w.update_round(t).new_round) << "no pause between the rounds";
            for (int tick = 0; tick < 179; ++tick) w.clock.advance();
            EXPECT_FALSE(w.update_round(t).new_round) << "2983 ms after the last kill";
            w.clock.advance();
            const World::Round_step r = w.update_round(t);
            ASSERT_TRUE(r.new_round) << "3000 ms after the last kill";
            if (r.boss) bosses.push_back(w.round.round);
        }
        EXPECT_EQ(bosses, c.boss_rounds);
    }
}

TEST_F(WorldAlone, APowerUpDropsFromTheWorldsGenerator) {
    World again(open_map(), "open.tmx", 11);
    std::vector<int> drawn, drawn_again;
    for (int i = 0; i < 8; ++i) {
        drawn.push_back(world.rng.randint(1, 4));
        drawn_again.push_back(again.rng.randint(1, 4));
    }
    EXPECT_EQ(drawn, drawn_again);
    const auto item = world.bonus->generate(200, 200);
    EXPECT_EQ(item->rect, Rect(200, 200, 32, 32));
}

}  // namespace
}  // namespace mirelune
