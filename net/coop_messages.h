#pragma once
// The messages of co-op play (the lobby's "hello" and "start" live in net/messages.h). Each
// struct's members are its fields and their initialisers the defaults; each message's keys and
// accepted values are its table in the source, from which both writing and reading are derived.
// Building a message is `X{...}.to_json()`, reading one is `X::from_json(m, tables)`. A reader
// never throws: an absent or mistyped field takes its default, and a value that names something
// the game does not have takes its fallback. Numbers are clamped to ranges the game can hold, so
// that no value a peer sends can overflow a conversion later.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_tables.h"
#include "engine/json_file.h"
#include "net/messages.h"
#include "net/wire.h"

namespace mirelune {

// What the readers check names against: the weapons, shot sounds and perks of data/.
struct CoopTables {
    std::set<std::pair<std::string, int>> weapons;  // (category, id) pairs
    std::set<std::string> shot_sounds;              // "sound" values
    std::set<int> perk_ids;                         // keys of the perk table

    static CoopTables from(const Weapons_table& weapons_table, const Perks_table& perks_table);
    bool has_weapon(const std::string& category, int id) const;
    bool has_sound(const std::string& file) const;
};

inline constexpr const char* DEFAULT_WEAPON_CAT = "handgun";
inline constexpr int DEFAULT_WEAPON_ID = 1;
// World coordinates beyond this are clamped: no map is that large, and integer rects stay valid.
inline constexpr double MAX_COORD = 1.0e6;
// Entries past this in one list of "state" are dropped: more than a round-100 wave, and it keeps
// a hostile peer from making the client build sprites by the thousand.
inline constexpr size_t MAX_STATE_ENTRIES = MAX_CONTAINER_ITEMS;
// What the game itself can produce for the numbers the HUD shows: health goes from the blows a
// dead body takes until the next round up to the invincibility power-up's 999,999,999,999;
// rounds and kills count up by one from a game's start.
inline constexpr int64_t MIN_HEALTH = -999999;
inline constexpr int64_t MAX_HEALTH = 999999999999;
inline constexpr int MAX_ROUND = 9999;
inline constexpr int MAX_KILLS = 999999999;
// A game clock in milliseconds: ten thousand years is far enough.
inline constexpr int64_t MAX_CLOCK_MS = 315360000000000;

// A weapon named by category and id; a pair that the weapon table lacks reads as handgun 1.
struct WeaponRef {
    std::string category = DEFAULT_WEAPON_CAT;
    int id = DEFAULT_WEAPON_ID;
    bool operator==(const WeaponRef&) const = default;
};

// One zombie of "state". "x" and "y" are required: an entry without them is dropped.
struct ZombieEntry {
    double x = 0, y = 0;
    int64_t hp = 0;
    int frame = 0;
    std::string type = "german";  // "german" or "boss", otherwise "german"
    // The host's name for this zombie, the same in every "state" while it lives, so that the
    // client can follow each one. Absent from a peer that does not send it.
    std::optional<int64_t> id;
};

// One death of "state"; "x" and "y" are required.
struct DeathEntry {
    double x = 0, y = 0;
    std::string type = "german";  // "german" or "boss", otherwise "german"
    double ss = 1.0;              // sprite scale: 1.0 or 2.0, otherwise 1.0
};

// One power-up on the ground of "state"; "id", "x" and "y" are required.
struct BonusEntry {
    int id = 0;
    double x = 0, y = 0;
    std::string btype;
    std::string bkey = "1";
};

// host -> client, every third frame.
struct StateMsg {
    static constexpr const char* TYPE = "state";
    std::optional<std::array<double, 2>> host_pos;  // absent: the avatar stays where it is
    std::string host_direction = "right";           // "right" or "left"
    int host_anim_frame = 0;
    double host_weapon_angle = 0.0;
    WeaponRef host_weapon;
    int64_t host_health = 100;
    std::optional<int64_t> client_health;  // absent: the client keeps its own
    std::vector<ZombieEntry> zombies;
    std::optional<int> round;  // absent: the client keeps its own
    std::vector<DeathEntry> zombie_deaths;
    std::vector<BonusEntry> bonuses;
    bool perks_on_map = false;
    double perks_x = 0, perks_y = 0;
    int perks_id = 1;                      // a key of the perk table, otherwise 1
    std::optional<int> kill_counter;       // absent: the client keeps its own
    std::optional<std::string> host_shot;  // a shot sound of the weapon table, otherwise absent
    // The host's clock when it built the message, in ms (0 .. MAX_CLOCK_MS): lets the client
    // tell a late message from a slow host. Absent from a host that does not send it.
    std::optional<int64_t> host_time;
    // Entries dropped while reading, for one log line.
    int dropped_entries = 0;

    Message to_json() const;
    static StateMsg from_json(const Message& m, const CoopTables& tables);
    // Only the "zombie_deaths" of a "state": a newer one replaces everything else of it.
    static std::vector<DeathEntry> deaths_of(const Message& m, int* dropped = nullptr);
    // Only the "host_time" of a "state".
    static std::optional<int64_t> time_of(const Message& m);
};

// client -> host, every third frame.
struct InputMsg {
    static constexpr const char* TYPE = "input";
    std::optional<double> x, y;       // absent: the avatar stays where it is
    std::string direction = "right";  // "right" or "left"
    int client_anim_frame = 0;
    double weapon_angle = 0.0;
    WeaponRef weapon;
    std::optional<int64_t> health;  // sent for information; the host does not use it

    Message to_json() const;
    static InputMsg from_json(const Message& m, const CoopTables& tables);
};

// client -> host, one per shot. "wx", "wy", "angle" and "damage" are required numbers.
struct BulletMsg {
    static constexpr const char* TYPE = "bullet";
    double wx = 0, wy = 0;
    double angle = 0;
    int damage = 0;                  // a negative value reads as 0
    std::optional<std::string> cat;  // a shot sound of the weapon table, otherwise absent

    Message to_json() const;
    // nullopt when a required field is missing or not a number; `error` then says which.
    static std::optional<BulletMsg> from_json(const Message& m, const CoopTables& tables,
                                              std::string* error = nullptr);
};

// host -> client: a bullet of the client killed a zombie.
struct PointsAwardMsg {
    static constexpr const char* TYPE = "points_award";
    static constexpr int MAX_AMOUNT = 1000000;
    int amount = 100;  // 0 .. MAX_AMOUNT

    Message to_json() const;
    static PointsAwardMsg from_json(const Message& m);
};

// host -> client, once: both players are dead.
struct GameOverMsg {
    static constexpr const char* TYPE = "game_over";
    std::optional<int> round;  // absent: the client keeps its own
    std::optional<int> kills;

    Message to_json() const;
    static GameOverMsg from_json(const Message& m);
};

// client -> host: the client's player walked onto a power-up.
struct BonusCollectMsg {
    static constexpr const char* TYPE = "bonus_collect";
    int bonus_id = 0;  // 0 names no power-up (ids count from 1)
    std::string btype;

    Message to_json() const;
    static BonusCollectMsg from_json(const Message& m);
};

// The notices without fields.
template <const char* Type>
struct NoticeMsg {
    static constexpr const char* TYPE = Type;
    Message to_json() const { return new_message(TYPE); }
    static NoticeMsg from_json(const Message&) { return {}; }
};
inline constexpr char RESPAWN_TYPE[] = "respawn";
inline constexpr char TOOL_PICKUP_TYPE[] = "tool_pickup";
inline constexpr char PERKS_EXTRACT_TYPE[] = "perks_extract";
inline constexpr char BOSS_SPAWNED_TYPE[] = "boss_spawned";
inline constexpr char BOSS_KILLED_TYPE[] = "boss_killed";
inline constexpr char BONUS_APPEARED_TYPE[] = "bonus_appeared";
using RespawnMsg = NoticeMsg<RESPAWN_TYPE>;               // host -> client: a round started
using ToolPickupMsg = NoticeMsg<TOOL_PICKUP_TYPE>;        // either way: extractor picked up
using PerksExtractMsg = NoticeMsg<PERKS_EXTRACT_TYPE>;    // client -> host: heart used up
using BossSpawnedMsg = NoticeMsg<BOSS_SPAWNED_TYPE>;      // host -> client
using BossKilledMsg = NoticeMsg<BOSS_KILLED_TYPE>;        // host -> client
using BonusAppearedMsg = NoticeMsg<BONUS_APPEARED_TYPE>;  // host -> client

}  // namespace mirelune
