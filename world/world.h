#pragma once
// The game's world below the screens: the map's world model (walls, weapon crates and their buy
// zones, the zombies' grid, where feet may stand, spawn points, extractor spots), the players in
// their slots, the zombies and their director, the bullets in flight, the power-ups, the boss's
// heart, the round, the rules' one random generator and their tick clock. A game screen owns
// one; the rules read the map, draw and keep time through it. Nothing here knows the window, the
// picture, fonts or sound.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actors/bullet.h"
#include "actors/pathfinding.h"
#include "actors/player.h"
#include "actors/round.h"
#include "actors/zombies_global.h"
#include "engine/data_tables.h"
#include "engine/random.h"
#include "engine/rect.h"
#include "engine/sound_cues.h"
#include "engine/sprite.h"
#include "engine/sprite_order.h"
#include "engine/tick_clock.h"
#include "engine/tmx_map.h"
#include "pickups/bonus_global.h"
#include "pickups/perks_utils.h"
#include "pickups/pickup_world.h"
#include "world/link_act.h"
#include "world/player_command.h"
#include "world/shared_view.h"
#include "world/world_event.h"
#include "world/zombie_footing.h"
#include "world/zombie_separation.h"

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

// What the world keeps for one player's slot beside his avatar.
struct Player_slot {
    int weapon_index = 0;       // the slot in hand
    bool dead = false;          // waits for the next round (with two players), or the game is over
    int64_t regen_timer = 0;    // the last regeneration
    int64_t prev_health = 100;  // as the last hit test saw it
    // The crate prompt: a weapon to buy, its ammunition to restock ("ammo"), a full one
    // ("full") or a slot to replace ("replace"); set while the feet stand in a crate's zone.
    bool show_buy_prompt = false;
    std::string buy_prompt_weapon;
    int buy_prompt_price = 0;
    std::string buy_prompt_mode = "buy";
    bool show_tool_prompt = false;   // near the extractor: interact takes it
    bool show_perks_prompt = false;  // near the heart: interact extracts it
    // He plays on another machine, which moves him, buys, picks up, extracts and regenerates
    // for him: here the zombies hunt and strike him, and he dies and comes back with the round.
    bool remote = false;
    // The command of the last tick that read one, and the player's centre when it came: the
    // weapon turns (after the tick) toward the command's aim as seen from where he stood.
    PlayerCommand command;
    Vec2 aim_from;
};

// What a game's world is built for, beside its map and tables: the seed of its generator (a
// replay gives the file's), its rules, its player slots and the players' drawing scale.
struct World_setup {
    uint64_t seed = 0;
    World_mode mode = World_mode::solo;
    int slots = 2;
    double sprite_scale = 1.0;
    std::string map_code;  // named by the game-over event
};

class World final : public Pickup_world {
  public:
    // A game's world as it begins: the model of `map` (read from `map_path`, named in errors,
    // which must hold a "player" and a "tool" object), slot 0's player at the "player" object
    // buying from the tables' weapons, the extractor's hidden spot drawn from the generator,
    // and the zombie and power-up directors with the heart.
    World(const TmxMap& map, const std::string& map_path,
          const std::shared_ptr<const Data_tables>& tables, const World_setup& setup);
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
    // His sounds come out as the tick's events. He joins the world's objects.
    Player& make_player(int slot, Vec2 start, double sprite_scale,
                        std::shared_ptr<const Weapons_table> weapons);
    // The co-op partner in `slot` at `at`, as his own machine reports him: not one of the
    // objects this world moves or draws (the screen shows him as he is reported).
    Player& make_remote_player(int slot, Vec2 at);
    // Where the co-op partner stands as the game begins: beside slot 0's player.
    Vec2 partner_start() const;
    // What the partner's machine did, into slot 1 and the world (the co-op host's mapper of
    // his messages, and a replay of that host's game).
    void apply_link_act(const Link_act& act);
    // A second player comes into `slot`: at the first player's start point when it is free,
    // else beside the first player (inside the shared view), with 100 health, the starting
    // weapon and 0 points.
    Player& join_player(int slot);
    // The slot's player leaves the map (the zombies stop hunting him) and the slot is empty;
    // with every player left dead, the game is over.
    void remove_player(int slot);
    // The zombie director on the map's spawn points and grid, the power-up director (serving
    // the player of slot 0 first) and the heart.
    void make_directors(const Data_tables& tables, double sprite_scale);
    Player& player(int slot = 0) const { return *players[static_cast<size_t>(slot)]; }
    bool has_player(int slot) const {
        return slot >= 0 && slot < slot_count() && players[static_cast<size_t>(slot)] != nullptr;
    }
    // The slot's player plays on this machine.
    bool plays_here(int slot) const { return has_player(slot) && !this->slot(slot).remote; }
    int slot_count() const { return static_cast<int>(players.size()); }
    int player_count() const;  // the slots that hold a player
    Player_slot& slot(int i) { return slots[static_cast<size_t>(i)]; }
    const Player_slot& slot(int i) const { return slots[static_cast<size_t>(i)]; }
    // The two-player rules hold (the zombies hunt the nearest living player, a dead player
    // waits for the next round, no resurrection): in co-op, or with a second player in a slot.
    bool shared_rules() const { return mode == World_mode::coop || player_count() > 1; }
    // What the zombies hunt: the living players, or every player when nobody lives (in co-op,
    // both players, whatever becomes of them).
    std::vector<Zombie_target> zombie_targets() const;
    void retarget_zombies();

    // One tick of 1/60 s on one command per slot (missing ones stand still; an empty slot's
    // and a dead player's are not read), and what happened in it (with what the world did
    // outside a tick since the events were last taken).
    std::vector<World_event> step(const std::vector<PlayerCommand>& commands);
    // The tick's parts, in the order step runs them (the co-op screen runs them itself).
    void begin_tick();
    void apply_command(int slot, const PlayerCommand& command);
    // The world moves on: the sprites walk and collide, the zombies part and are put back on
    // free ground, then each player's pick-ups, prompts, extraction, hits, regeneration and death.
    void update();
    void check_bullet_hits();
    // Zombies standing too close push apart.
    void separate_zombies();
    // Safety net: a zombie whose feet are inside a wall or crate, however it got there, is put
    // on the nearest free spot (counted in `unstuck_count`).
    void unstick_zombies();
    // After the hit test: bullets fly on, the weapons turn, the extractor's prompt.
    void end_tick();
    // The events not taken yet; the screen takes them after each part of a tick it runs.
    std::vector<World_event> events;
    std::vector<World_event> take_events() { return std::exchange(events, {}); }
    // Keeps every player in one view of this size around their midpoint (two on one screen).
    std::optional<Shared_view> shared_view;

    // The round's rules, hunting `targets`.
    static constexpr int SOLO_BOSS_EVERY = 3, COOP_BOSS_EVERY = 6;
    static constexpr int COOP_FIRST_WAVE = 8;
    static constexpr int KILL_POINTS = 100;
    int boss_every() const { return mode == World_mode::coop ? COOP_BOSS_EVERY : SOLO_BOSS_EVERY; }
    // The first wave, once: the director's count (eight in co-op).
    void start(const std::vector<Zombie_target>& targets);
    void start() { start(zombie_targets()); }
    // What a tick of the round did: the last zombie of a wave died (the pause begins), a new
    // round's wave came, with a boss.
    struct Round_step {
        bool wave_cleared = false;
        bool new_round = false;
        bool boss = false;
    };
    // Once a wave is dead, the next round's wave comes `couldown_round` milliseconds later,
    // with a boss every boss_every() rounds; with the two-player rules a new round brings the
    // dead back with 100 health.
    Round_step update_round(const std::vector<Zombie_target>& targets);
    Round_step update_round() { return update_round(zombie_targets()); }
    // The wave's zombies join the world's objects.
    void spawn_zombies();
    // Co-op: every zombie without a number gets the next one (each tick ends with all numbered).
    void number_zombies();

    // A player: every 2000 ms, alive and below his maximum, he gets 25 back.
    void regen_health(int slot = 0);
    // A player: the resurrection's extra health ends at its time (back to at most 100).
    void end_resurrection(int slot = 0);
    // The slot in hand moves by `direction` over the slot count, wrapping; the hand takes that
    // slot's weapon when it holds one.
    void switch_weapon(int direction, int slot = 0);
    // The weapon of the slot in hand (the index brought back into range first), or none.
    Weapon* get_active_weapon(int slot = 0);
    // Every bullet in flight moves on.
    void update_bullets();
    // The weapon in hand turns toward the last command's aim.
    void aim_weapon(int slot = 0);

    // A command, before any interaction: the walk, the debug weapons, the slot change, the
    // reload.
    void begin_command(const PlayerCommand& command, int slot = 0);
    // The interact button: buying at every crate the feet stand in, the extractor, the heart.
    void interact(int slot = 0);
    // The crate prompt of the crates the feet stand in.
    void update_buy_prompt(int slot = 0);
    void check_tool_recuperation(int slot = 0);
    void check_perks_proximity(int slot = 0);
    // A finished extraction takes the heart off the map (and says so).
    void update_extraction(int slot = 0);
    // A health below the last one seen is a hit (the event flashes and rumbles).
    void check_hit(int slot = 0);
    // Deaths: alone, the resurrection perk or the game's end; with two players, a dead player
    // waits, and the game is over once every player is (the co-op screen decides that itself).
    void check_deaths();
    // A player within `threshold` world pixels of (x, y) on both axes (top-left corners).
    bool near_object(double x, double y, double threshold = 30, int slot = 0) const;
    // When the running extraction ends in this call: the perk it gave (the one the heart held
    // when it began) and whether the perk slots took it.
    struct Extraction_result {
        int perk_id = 0;
        bool added = false;
    };
    std::optional<Extraction_result> finish_extraction(int slot = 0);
    bool holds_perk(int perk_id, int slot = 0) const;
    // The resurrection perk, when held, saves a player at 0 health: it is used up, another perk
    // held is lost (drawn from the world's generator), and he stands 5000 ms at 999999.
    bool try_resurrection(int slot = 0);
    // After a weapon slot is lost: the selected slot in range, the hand on a held weapon.
    void reseat_weapon_in_hand(int slot = 0);

    // Then its shot, when the weapon in hand fires now: it joins the bullets in flight (the
    // pointer is to it there, until the bullets change). Slot 1's shots score for him.
    const Bullet* fire(const PlayerCommand& command, int slot = 0);

    // What the power-ups do to the world (a zombie wiped out, an item taken off the map, a
    // timed effect) and the clock they keep.
    void del_zombie(const std::shared_ptr<Zombie_entity>& zombie) override;
    void del_bonus(Bonus& bonus) override;
    void add_effect(const ActiveEffect& effect) override;
    int64_t world_ms() const override { return now_ms(); }
    // A power-up dropped where a zombie fell, one kill in ten.
    void spawn_bonus(double x, double y);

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
    std::string map_code;  // the map's, as the game-over event names it

    // The world's objects in the order they came: the order they move and collide in (and are
    // drawn in). A co-op screen adds what it shows as reported (the partner, the client's view of
    // the host's zombies): sprites that the rules leave where they are.
    Sprite_order sprites;
    // Indexed slots: slot 0 is this machine's player; slot 1 the second player on this screen.
    std::vector<std::shared_ptr<Player>> players;
    std::vector<Player_slot> slots;  // beside them, as many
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
    int64_t unstuck_count = 0;  // zombies the safety net moved out of walls and crates
    bool game_over = false;
    bool started = false;        // the first wave has come
    TmxObject tool_position;     // where the extractor lies
    bool tool_is_recup = false;  // the extractor has been picked up
    bool perks_on_map = false;   // a boss's heart lies on the map
    int64_t next_net_id = 0;     // co-op: the last number given to a zombie as it came

  private:
    // The sounds the world's objects ask for, as events.
    class Event_cues : public Sound_cues {
      public:
        explicit Event_cues(World& w) : world_(w) {}
        void play_purchase() override;
        void play_error() override;
        void play_zombie_attack() override;
        void play_bonus() override;
        void stop_bonus() override;

      private:
        World& world_;
    };
    Event_cues cues_{*this};
    void emit(World_event_kind kind, int slot = -1);
    void pickups();
    void keep_in_view();
    // `zombie` is dead: off the wave and the sprites, counted, and a kill event, shot by
    // `shooter` (-1: a power-up), worth `points` to him here. The caller holds the zombie.
    void remove_killed(const Zombie_entity& zombie, int shooter, int points);
    void for_each_crate_weapon(int slot, const std::function<void(const WeaponRow&)>& visit);

    std::shared_ptr<const Weapons_table> weapons_;
    Vec2 start_point_;           // slot 0's, where a second player comes in
    double sprite_scale_ = 1.0;  // the players'
    void end_game();
    // Scratch of the zombies' neighbour and hit grids, kept to reuse their memory.
    Separation_grid separation_;
    Hit_grid hits_;
};

}  // namespace mirelune
