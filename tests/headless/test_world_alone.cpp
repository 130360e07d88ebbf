// The world on its own: built, peopled and stepped in a program that links only the rules'
// libraries (no window, picture, sound, input or SDL at all: the link of this file proves it).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/paths.h"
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

int count(const std::vector<World_event>& events, World_event_kind kind, int slot = -2) {
    int n = 0;
    for (const World_event& e : events) n += e.kind == kind && (slot == -2 || e.slot == slot);
    return n;
}

class WorldAlone : public ::testing::Test {
  protected:
    void SetUp() override {
        set_game_dir(MIRELUNE_GAME_DIR);
        tables.weapons = load_weapons_table(game_path("data/weapons.json"));
        tables.bonus = load_bonus_table(game_path("data/bonus.json"));
        tables.perks = load_perks_table(game_path("data/perks.json"));
        people(world);
    }
    void people(World& w) {
        w.make_player(0, Vec2{100, 100}, 1.0, weapons());
        w.make_directors(tables, 1.0);
    }
    std::shared_ptr<const Weapons_table> weapons() {
        return std::make_shared<const Weapons_table>(tables.weapons);
    }
    // A zombie of `hp` standing still at (x, y), hunting the world's players.
    Zombie_entity& zombie_at(World& w, double x, double y, int64_t hp) {
        w.zombies->speed = 0;
        w.zombies->generate_zombies(1, w.zombie_targets());
        Zombie_entity& z = *w.zombies->zombies.back();
        z.position = {x, y};
        z.hp = hp;
        z.save_location();
        z.sync_rect();
        w.spawn_zombies();
        return z;
    }

    Data_tables tables;
    World world{open_map(), "open.tmx", 11, 2};
};

TEST_F(WorldAlone, HoldsThePlayerInSlotZeroWithHisSizeFromTheRules) {
    ASSERT_EQ(world.player_count(), 1);
    const Player& p = world.player(0);
    EXPECT_EQ(p.rect, Rect(100, 100, 32, 32));
    EXPECT_EQ(p.feet, Rect(108, 120, 16, 12));
    ASSERT_NE(p.weapon, nullptr);
    EXPECT_EQ(p.weapon->name, "Glock 17");
    EXPECT_EQ(&p.inventory->clock, &world.clock);
}

// A wave walks from its spawn point to the player along the grid and strikes him on the
// world's clock: 25 a strike, no more than one each half second of ticks; the strike and the hit
// come out as the tick's events.
TEST_F(WorldAlone, AWaveComesAndStrikesOnTheWorldsClock) {
    world.zombies->speed = 2.0;
    world.zombies->generate_zombies(1, world.zombie_targets());
    world.spawn_zombies();
    ASSERT_EQ(world.zombies->zombies.size(), 1u);
    EXPECT_EQ(world.zombies->zombies[0]->rect, Rect(560, 100, 32, 32));
    int first_strike = -1, strikes = 0;
    for (int t = 1; t <= 60 * 20 && first_strike < 0; ++t) {
        const std::vector<World_event>& ev = world.step({});
        strikes += count(ev, World_event_kind::zombie_strike);
        if (strikes > 0) {
            first_strike = t;
            EXPECT_EQ(count(ev, World_event_kind::player_hit, 0), 1);
        }
    }
    ASSERT_GT(first_strike, 0) << "the zombie never reached the player";
    EXPECT_EQ(world.player().health, 75);
    for (int t = 0; t < 29; ++t) strikes += count(world.step({}), World_event_kind::zombie_strike);
    EXPECT_EQ(strikes, 1) << "within the half second's cooldown";
    for (int t = 0; t < 2; ++t) strikes += count(world.step({}), World_event_kind::zombie_strike);
    EXPECT_EQ(strikes, 2);
}

// A command walks the player (each direction held one step of his speed) and fires the weapon
// in hand from his centre, along its aim (0 degrees: to the right); a bullet that kills gives
// the shooter his points, and every tenth kill drops a power-up.
TEST_F(WorldAlone, ACommandWalksFiresAndKills) {
    PlayerCommand c;
    c.move_x = 1;
    c.move_y = -1;
    c.aim_x = 1000;  // straight to the right of his centre, (116, 116) as the tick began
    c.aim_y = 116;
    world.step({c});
    EXPECT_EQ(world.player().position, (Vec2{103, 97}));
    c = PlayerCommand{};
    c.fire_held = c.fire_pressed = true;
    c.aim_x = 1000;
    c.aim_y = 113;
    const std::vector<World_event> ev = world.step({c});
    ASSERT_EQ(count(ev, World_event_kind::shot, 0), 1);
    EXPECT_EQ(world.player().weapon->current_ammo, world.player().weapon->magazine_size - 1);
    for (int t = 0; t < 9; ++t) world.step({});
    ASSERT_EQ(world.bullets.size(), 1u);
    EXPECT_DOUBLE_EQ(world.bullets[0].world_pos.x, 119 + 100);
    EXPECT_DOUBLE_EQ(world.bullets[0].world_pos.y, 113);
    c.fire_pressed = false;
    EXPECT_EQ(count(world.step({c}), World_event_kind::shot), 0)
        << "a pistol fires once a press, however long it is held";

    // Kills: a zombie of 1 health stands in the line of fire, ten times over.
    world.kill_counter = 9;
    const int64_t points = world.player().inventory->points;
    world.bullets.clear();
    zombie_at(world, 240, 100, 1);
    std::vector<World_event> seen;
    c.fire_pressed = true;
    for (int t = 0; t < 30 && world.kill_counter == 9; ++t) {
        for (const World_event& e : world.step({t == 0 ? c : PlayerCommand{}})) seen.push_back(e);
    }
    ASSERT_EQ(count(seen, World_event_kind::kill, 0), 1);
    for (const World_event& e : seen) {
        if (e.kind != World_event_kind::kill) continue;
        EXPECT_EQ(e.points, 100);
    }
    EXPECT_EQ(world.player().inventory->points, points + 100);
    EXPECT_EQ(count(seen, World_event_kind::bonus_dropped), 1) << "the tenth kill drops one";

    // A bullet that does not kill is a hit (the weapon turned back to the right first).
    zombie_at(world, 240, 100, 1000);
    PlayerCommand aim = c;
    aim.fire_held = aim.fire_pressed = false;
    world.step({aim});
    world.step({c});
    seen.clear();
    for (int t = 0; t < 30 && seen.empty(); ++t)
        for (const World_event& e : world.step({}))
            if (e.kind == World_event_kind::hit) seen.push_back(e);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].slot, 0);
    EXPECT_EQ(seen[0].damage, world.player().weapon->damage);
    EXPECT_EQ(world.bonus->bonus_active.size(), 1u);
}

// Two worlds from one seed, started and stepped on the same commands, are the same world.
TEST_F(WorldAlone, TheSameSeedAndCommandsGiveTheSameHash) {
    World twin(open_map(), "open.tmx", 11, 2);
    people(twin);
    world.start();
    twin.start();
    for (int t = 0; t < 600; ++t) {
        PlayerCommand c;
        c.move_x = (t / 60) % 2 ? 1.0f : -1.0f;
        c.fire_held = true;
        c.fire_pressed = t % 20 == 0;
        c.aim_x = 560;
        c.aim_y = 100;
        world.step({c});
        twin.step({c});
    }
    EXPECT_EQ(world_hash(twin), world_hash(world));
    ASSERT_FALSE(world.zombies->zombies.empty());
    world.zombies->zombies[0]->position.x += 0.5;
    EXPECT_NE(world_hash(twin), world_hash(world));
}

// With a second player in slot 1: the zombies hunt the living, a dead player waits for the next
// round and comes back with 100 health, and the game is over once both are dead.
TEST_F(WorldAlone, TwoPlayersInSlots) {
    world.make_player(1, Vec2{148, 100}, 1.0, weapons());
    ASSERT_EQ(world.player_count(), 2);
    EXPECT_TRUE(world.shared_rules());
    world.start();
    world.player(1).health = 0;
    const std::vector<World_event> down = world.step({});
    EXPECT_EQ(count(down, World_event_kind::player_down, 1), 1);
    EXPECT_TRUE(world.slot(1).dead);
    EXPECT_FALSE(world.game_over);
    for (const auto& z : world.zombies->zombies) {
        ASSERT_EQ(z->players.size(), 1u) << "the zombies hunt the living only";
        EXPECT_EQ(z->players[0].sprite, &world.player(0));
    }
    // The wave dies as it comes in; the next round brings him back.
    std::vector<World_event> seen;
    for (int t = 0; t < 200 && world.slot(1).dead; ++t) {
        if (world.round.round == 1) world.zombies->zombies.clear();
        for (const World_event& e : world.step({})) seen.push_back(e);
    }
    EXPECT_EQ(count(seen, World_event_kind::revival, 1), 1);
    EXPECT_EQ(world.player(1).health, 100);
    EXPECT_EQ(world.round.round, 2);

    world.map_code = "open";
    world.player(0).health = 0;
    world.player(1).health = 0;
    const std::vector<World_event> over = world.step({});
    EXPECT_EQ(count(over, World_event_kind::player_down), 2);
    ASSERT_EQ(count(over, World_event_kind::game_over), 1);
    for (const World_event& e : over) {
        if (e.kind != World_event_kind::game_over) continue;
        EXPECT_EQ(e.name, "open");
        EXPECT_EQ(e.mode, World_mode::solo);
        EXPECT_EQ(e.value, 2) << "the round";
        EXPECT_EQ(e.duration_ms, world.now_ms());
    }
    EXPECT_TRUE(world.game_over);
    EXPECT_EQ(world.step({}).size(), 0u) << "a world whose game is over stands still";

    world.remove_player(1);
    EXPECT_EQ(world.player_count(), 1);
    EXPECT_FALSE(world.shared_rules());
}

// A co-op partner on another machine: his machine moves him and keeps his points and pick-ups;
// here the zombies hunt him dead or alive, he comes back with the round, and the game is over
// once both are dead.
TEST_F(WorldAlone, ARemotePartnerIsHuntedAndRevivedButPlaysOnHisMachine) {
    world.mode = World_mode::coop;
    Player& partner = world.make_remote_player(1, Vec2{200, 100});
    EXPECT_FALSE(world.sprites.has(&partner)) << "his screen shows him as he is reported";
    EXPECT_FALSE(world.plays_here(1));
    world.start();
    world.spawn_bonus(200, 100);  // right under his feet
    PlayerCommand walk;
    walk.move_x = 1;
    world.step({PlayerCommand{}, walk});
    EXPECT_EQ(partner.position, (Vec2{200, 100})) << "no command of his is read here";
    EXPECT_EQ(world.bonus->bonus_active.size(), 1u) << "his machine picks up what he takes";

    partner.health = 0;
    world.step({});
    EXPECT_TRUE(world.slot(1).dead);
    EXPECT_FALSE(world.game_over);
    for (const auto& z : world.zombies->zombies)
        EXPECT_EQ(z->players.size(), 2u) << "his body stays a target";

    // His bullet's kill is counted, its points are his machine's.
    const int64_t points = world.player(0).inventory->points;
    Zombie_entity& z = zombie_at(world, 400, 400, 1);
    world.bullets.emplace_back(405, 405, 0.0, 10);
    world.bullets.back()._from_client = true;
    const std::vector<World_event> kill = world.step({});
    EXPECT_EQ(count(kill, World_event_kind::kill, 1), 1);
    EXPECT_EQ(world.player(0).inventory->points, points);
    (void)z;

    world.zombies->zombies.clear();
    std::vector<World_event> seen;
    for (int t = 0; t < 200 && world.slot(1).dead; ++t)
        for (const World_event& e : world.step({})) seen.push_back(e);
    EXPECT_EQ(count(seen, World_event_kind::revival, 1), 1);
    EXPECT_EQ(partner.health, 100);

    world.player(0).health = 0;
    partner.health = 0;
    EXPECT_EQ(count(world.step({}), World_event_kind::game_over), 1);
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
        people(w);
        const std::vector<Zombie_target> t = w.zombie_targets();
        w.start(t);
        w.start(t);  // once only
        // The wave comes in three at a time on the one spawn point.
        EXPECT_EQ(w.zombies->zombies.size(), 3u);
        EXPECT_EQ(w.zombies->zombies.size() + size_t(w.zombies->to_enter), c.first_wave);
        std::vector<int> bosses;
        while (w.round.round < 12) {
            // Each zombie of the wave dies as it comes in: the round waits for the last.
            const int wave = w.zombies->to_enter + int(w.zombies->zombies.size());
            int came = 0;
            for (;;) {
                came += int(w.zombies->zombies.size());
                w.zombies->zombies.clear();
                if (w.zombies->to_enter == 0) break;
                const World::Round_step s = w.update_round(t);
                ASSERT_FALSE(s.wave_cleared || s.new_round) << w.zombies->to_enter << " to come";
                ASSERT_FALSE(w.zombies->zombies.empty());
            }
            EXPECT_EQ(came, wave) << "round " << w.round.round;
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
