#pragma once
// The game's world below the screens: the map's world model (walls, weapon crates and their buy
// zones, the zombies' grid, where feet may stand, spawn points, extractor spots), the players in
// their slots, the zombies and their director, the bullets in flight, the power-ups, the boss's
// heart, the round, the rules' one random generator and their tick clock. A game screen owns
// one; the rules read the map, draw and keep time through it. Nothing here knows the window, the
// picture, fonts or sound.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actors/bullet.h"
#include "actors/pathfinding.h"
#include "actors/player.h"
#include "actors/round.h"
#include "actors/zombies_global.h"
#include "engine/clock.h"
#include "engine/data_tables.h"
#include "engine/random.h"
#include "engine/rect.h"
#include "engine/sprite.h"
#include "engine/sprite_order.h"
#include "engine/tmx.h"
#include "pickups/bonus_global.h"
#include "pickups/perks_utils.h"
#include "world/player_command.h"
#include "world/zombie_footing.h"

namespace mirelune {

struct BuyZone {
    Rect rect;  // the crate grown by 2 on the left and top, 4 on the right and bottom
    TmxProperties properties;
    std::optional<int> weapon_id() const;  // the integer "weapons" property
};

// Walls and weapon crates, read from the map objects in file order.
struct MapObstacles {
    std::vector<Rect> walls;
    std::vector<BuyZone> buy_zone;
    std::vector<Rect> buy_zone_collid;
};
MapObstacles collect_map_obstacles(const std::vector<TmxObject>& objects);

// Grid of the map for zombie path-finding: a wall blocks every cell that
// overlaps it grown by one cell on every side.
Nav_grid build_game_nav_grid(const TmxMap& map, const std::vector<Rect>& walls);

class Pickup_world;
class Sound_cues;

// Single player, or two over the network: co-op's rounds differ (a first wave of eight, a boss
// every sixth round).
enum class World_mode { solo, coop };

class World {
  public:
    // The world model of `map` (read from `map_path`, named in errors: AssetError without a
    // "tool" object), its generator seeded with `world_seed`, `player_slots` empty player slots.
    World(const TmxMap& map, const std::string& map_path, uint64_t world_seed,
          int player_slots = 1);
    World(const World&) = delete;  // the footing points into the grid
    World& operator=(const World&) = delete;
    ~World();

    // The world's time in milliseconds: tick * 1000 / 60.
    int64_t now_ms() const { return clock.ticks_ms(); }

    // The player of `slot` at `start`, drawn at `sprite_scale`, buying from `weapons`; his
    // inventory keeps time on the world's clock.
    Player& make_player(int slot, Vec2 start, Sound_cues& sound, double sprite_scale,
                        std::shared_ptr<const Weapons_table> weapons);
    // The zombie director on the map's spawn points and grid, the power-up director (whose
    // effects reach the game through `pickups`, for the player of slot 0) and the heart.
    void make_directors(Sound_cues& sound, Pickup_world& pickups, const Data_tables& tables,
                        double sprite_scale);
    Player& player(int slot = 0) const { return *players[static_cast<size_t>(slot)]; }
    int player_count() const { return static_cast<int>(players.size()); }

    // The round's rules, hunting `targets`.
    static constexpr int SOLO_BOSS_EVERY = 3, COOP_BOSS_EVERY = 6;
    static constexpr int COOP_FIRST_WAVE = 8;
    int boss_every() const { return mode == World_mode::coop ? COOP_BOSS_EVERY : SOLO_BOSS_EVERY; }
    // The first wave, once: the director's count (eight in co-op).
    void start(const std::vector<Zombie_target>& targets);
    // What a tick of the round did: the last zombie of a wave died (the pause begins), a new
    // round's wave came, with a boss.
    struct Round_step {
        bool wave_cleared = false;
        bool new_round = false;
        bool boss = false;
    };
    // Once a wave is dead, the next round's wave comes `couldown_round` milliseconds later,
    // with a boss every boss_every() rounds.
    Round_step update_round(const std::vector<Zombie_target>& targets);

    // Slot 0's player: every 2000 ms, alive and below his maximum, he gets 25 back.
    void regen_health();
    // Slot 0's player: the resurrection's extra health ends at its time (back to at most 100).
    void end_resurrection();
    // Slot 0's player: the slot in hand moves by `direction` over the slot count, wrapping;
    // the hand takes that slot's weapon when it holds one.
    void switch_weapon(int direction);
    // The weapon of the slot in hand (the index brought back into range first), or none.
    Weapon* get_active_weapon();
    // Every bullet in flight moves on.
    void update_bullets();

    // Slot 0's command, before any interaction: the walk, the debug weapons, the slot change,
    // the reload.
    void begin_command(const PlayerCommand& command);
    // Slot 0's player within `threshold` world pixels of (x, y) on both axes (top-left corners).
    bool near_object(double x, double y, double threshold = 30) const;
    // When the running extraction ends in this call: the perk it gave (the one the heart held
    // when it began) and whether the perk slots took it.
    struct Extraction_result {
        int perk_id = 0;
        bool added = false;
    };
    std::optional<Extraction_result> finish_extraction();
    bool holds_perk(int perk_id) const;
    // The resurrection perk, when held, saves a player at 0 health: it is used up, another perk
    // held is lost (drawn from the world's generator), and he stands 5000 ms at 999999.
    bool try_resurrection();
    // After a weapon slot is lost: the selected slot in range, the hand on a held weapon.
    void reseat_weapon_in_hand();

    // Then its shot, when the weapon in hand fires now: it joins the bullets in flight (the
    // pointer is to it there, until the bullets change).
    const Bullet* fire(const PlayerCommand& command);

    Rect bounds;  // the map's pixels
    std::vector<Rect> walls;
    std::vector<BuyZone> buy_zone;
    std::vector<Rect> buy_zone_collid;  // the crates themselves
    Nav_grid nav;
    Zombie_footing footing;
    std::vector<Vec2> spawners;           // "spawners" objects, in map order
    std::vector<TmxObject> tool_spawner;  // "tool" objects: where the extractor may lie
    uint64_t seed = 0;  // the generator's, as the world began (a replay records it)
    Rng rng;
    Tick_clock clock;
    World_mode mode = World_mode::solo;

    // The world's objects in the order they came: the order they move and collide in (and are
    // drawn in). The co-op partner and the client's shown zombies are among them for now.
    Sprite_order sprites;
    // Indexed slots: one in single player; slot 0 is this machine's player.
    std::vector<std::shared_ptr<Player>> players;
    std::unique_ptr<Zombies_global> zombies;
    std::vector<Bullet> bullets;
    std::unique_ptr<Bonus_global> bonus;
    std::shared_ptr<Perks_utils> perks_utils;  // the heart a boss leaves
    Round round;
    // The pause between rounds: from the last kill of a wave, the next wave comes after
    // `couldown_round` milliseconds.
    int64_t couldown_round = 3000;
    int64_t last_couldown_time = 0;
    bool round_ended = false;

    int kill_counter = 0;
    int64_t _regen_timer = 0;   // the last regeneration
    int64_t unstuck_count = 0;  // zombies the safety net moved out of walls and crates
    bool player_dead = false;
    bool game_over = false;
    bool started = false;          // the first wave has come
    int current_weapon_index = 0;  // the slot in hand of slot 0's player
    TmxObject tool_position;       // where the extractor lies
    bool tool_is_recup = false;    // the extractor has been picked up
    bool perks_on_map = false;     // a boss's heart lies on the map
};

}  // namespace mirelune
