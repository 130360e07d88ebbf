/*
 * Defines, for each co-op message, one table that ties its JSON keys to struct members and to the
 * readers that check incoming values. to_json and from_json both go through that table, so a key
 * added there is written and read alike. Readers that check names need the sets of CoopTables,
 * built from the weapon and perk data and passed along in the Context. A value that fails its
 * check leaves the member's default in place; only BulletMsg passes a failed read on to its
 * caller.
 */
#include "net/coop_messages.h"

#include <climits>

#include "net/message_fields.h"

namespace mirelune {

// The sets drop duplicates, so a sound shared by several weapons is kept once.
CoopTables CoopTables::from(const Weapons_table& weapons_table, const Perks_table& perks_table) {
    CoopTables t;
    for (const WeaponRow& row : weapons_table.rows) {
        t.weapons.emplace(row.category, row.id);
        t.shot_sounds.insert(row.sound);
    }
    for (const auto& [id, row] : perks_table.rows) t.perk_ids.insert(id);
    return t;
}

// Looks the pair up as a whole: a known category with an id that belongs only to another category
// is not a weapon.
bool CoopTables::has_weapon(const std::string& category, int id) const {
    return weapons.count({category, id}) != 0;
}

bool CoopTables::has_sound(const std::string& file) const {
    return shot_sounds.count(file) != 0;
}

namespace msg_fields {
namespace {

// The readers that check a name against the game's tables.

// A shot sound of the weapon table.
struct Sound {
    // Text that is not in the weapon table becomes absent, like a missing field. The tables
    // pointer is used without a test, so a message with such a field must be read with a Context
    // that has tables.
    std::optional<std::string> operator()(const Message* v, const Context& c) const {
        auto s = Text{}(v, c);
        if (s && !c.tables->has_sound(*s)) s.reset();
        return s;
    }
};

// A key of the perk table.
struct PerkId {
    // An unknown perk is reported as absent, which leaves StateMsg::perks_id at its default of 1.
    std::optional<int> operator()(const Message* v, const Context& c) const {
        auto i = any_int(v, c);
        if (i && c.tables->perk_ids.count(*i) == 0) i.reset();
        return i;
    }
};

// A weapon named by two fields, its category and its id; a pair that the weapon table lacks
// reads as the default weapon.
template <class Msg>
struct WeaponFields {
    // Offers the same write and read steps as a one-key field, so it can stand in a message's
    // table although it covers two keys.
    const char* category_key;
    const char* id_key;
    WeaponRef Msg::*member;

    // Writes two flat keys next to the message's other fields, not a nested object.
    void write(const Msg& msg, Message& out) const {
        out[category_key] = (msg.*member).category;
        out[id_key] = (msg.*member).id;
    }
    // Both halves start from the default weapon, so a message with only a category is checked as
    // that category with id 1. If the pair is unknown both halves are replaced, and a received
    // category is never left with a substituted id. Returning true means that a bad weapon does
    // not fail the whole message.
    bool read(Msg& msg, const Message& m, const Context& c, std::string* /*error*/) const {
        WeaponRef w;
        if (auto category = Text{}(find(m, category_key), c)) w.category = std::move(*category);
        if (const auto id = any_int(find(m, id_key), c)) w.id = *id;
        msg.*member = c.tables->has_weapon(w.category, w.id) ? std::move(w) : WeaponRef{};
        return true;
    }
};

// Deduces the message type from the member pointer, so the tables below need not spell it out.
template <class Msg>
constexpr WeaponFields<Msg> weapon_fields(const char* category_key, const char* id_key,
                                          WeaponRef Msg::*member) {
    return {category_key, id_key, member};
}

constexpr TextIn<2> zombie_type{{"german", "boss"}};
constexpr NumberIn<2> sprite_scale{{1.0, 2.0}};

// The two fields of "state" that are also read on their own.
constexpr auto STATE_DEATHS = field("zombie_deaths", &StateMsg::zombie_deaths, List<DeathEntry>{});
constexpr auto STATE_TIME = field("host_time", &StateMsg::host_time, clock_ms);

}  // namespace

// A specialisation must be declared before anything instantiates Table for its type. The entry
// tables therefore come before StateMsg's, which lists them, and all of them before the to_json
// and from_json bodies.
template <>
struct Table<ZombieEntry> {
    // Only the position is required: a zombie without a place cannot be shown, while one without
    // hp, frame, type or id still can.
    static constexpr auto fields = std::tuple{required("x", &ZombieEntry::x, shown_coord),
                                              required("y", &ZombieEntry::y, shown_coord),
                                              field("hp", &ZombieEntry::hp, any_int64),
                                              field("frame", &ZombieEntry::frame, any_int),
                                              field("type", &ZombieEntry::type, zombie_type),
                                              field("id", &ZombieEntry::id, any_int64)};
};

template <>
struct Table<DeathEntry> {
    static constexpr auto fields = std::tuple{
        required("x", &DeathEntry::x, shown_coord), required("y", &DeathEntry::y, shown_coord),
        field("type", &DeathEntry::type, zombie_type), field("ss", &DeathEntry::ss, sprite_scale)};
};

template <>
struct Table<BonusEntry> {
    // The id is required here, unlike a zombie's: it is the number a client can send back as
    // "bonus_id" when it collects the power-up.
    static constexpr auto fields =
        std::tuple{required("id", &BonusEntry::id, any_int), required("x", &BonusEntry::x, coord),
                   required("y", &BonusEntry::y, coord), field("btype", &BonusEntry::btype, Text{}),
                   field("bkey", &BonusEntry::bkey, Text{})};
};

template <>
struct Table<StateMsg> {
    // No row here is required, so any "state" gives a usable StateMsg. dropped_entries has no row
    // because it is a count made while reading, and so it is never sent.
    static constexpr auto fields = std::tuple{
        field("host_pos", &StateMsg::host_pos, Point{}),
        field("host_direction", &StateMsg::host_direction, Facing{}),
        field("host_anim_frame", &StateMsg::host_anim_frame, any_int),
        field("host_weapon_angle", &StateMsg::host_weapon_angle, Angle{}),
        weapon_fields("host_weapon_cat", "host_weapon_id", &StateMsg::host_weapon),
        field("host_health", &StateMsg::host_health, health),
        field("client_health", &StateMsg::client_health, health),
        field("zombies", &StateMsg::zombies, List<ZombieEntry>{}),
        field("round", &StateMsg::round, round_number),
        STATE_DEATHS,
        field("bonuses", &StateMsg::bonuses, List<BonusEntry>{}),
        field("perks_on_map", &StateMsg::perks_on_map, Boolean{}),
        field("perks_x", &StateMsg::perks_x, coord),
        field("perks_y", &StateMsg::perks_y, coord),
        field("perks_id", &StateMsg::perks_id, PerkId{}),
        field("kill_counter", &StateMsg::kill_counter, kill_count),
        field("host_shot", &StateMsg::host_shot, Sound{}),
        STATE_TIME,
    };
};

template <>
struct Table<InputMsg> {
    // "x" and "y" are separate optional fields: a message may set one and leave the other absent.
    static constexpr auto fields = std::tuple{
        field("x", &InputMsg::x, coord),
        field("y", &InputMsg::y, coord),
        field("direction", &InputMsg::direction, Facing{}),
        field("client_anim_frame", &InputMsg::client_anim_frame, any_int),
        field("weapon_angle", &InputMsg::weapon_angle, Angle{}),
        weapon_fields("weapon_cat", "weapon_id", &InputMsg::weapon),
        field("health", &InputMsg::health, health),
    };
};

template <>
struct Table<BulletMsg> {
    // Without a position, an angle or a damage there is no shot to carry out, so these fail the
    // read. "cat" does not: an unknown sound leaves a valid bullet with no sound name.
    static constexpr auto fields = std::tuple{
        required("wx", &BulletMsg::wx, coord),
        required("wy", &BulletMsg::wy, coord),
        required("angle", &BulletMsg::angle, Angle{}),
        // A negative damage would heal the zombie it hits.
        required("damage", &BulletMsg::damage, Integer<int>{0, INT_MAX}),
        field("cat", &BulletMsg::cat, Sound{}),
    };
};

template <>
struct Table<PointsAwardMsg> {
    // An absent amount keeps the default of 100, while a number out of range is clamped: -5
    // becomes 0 and 5000000 becomes 1000000.
    static constexpr auto fields = std::tuple{
        field("amount", &PointsAwardMsg::amount, Integer<int>{0, PointsAwardMsg::MAX_AMOUNT})};
};

template <>
struct Table<GameOverMsg> {
    static constexpr auto fields = std::tuple{field("round", &GameOverMsg::round, round_number),
                                              field("kills", &GameOverMsg::kills, kill_count)};
};

template <>
struct Table<BonusCollectMsg> {
    static constexpr auto fields =
        std::tuple{field("bonus_id", &BonusCollectMsg::bonus_id, any_int),
                   field("btype", &BonusCollectMsg::btype, Text{})};
};

}  // namespace msg_fields

Message StateMsg::to_json() const {
    return msg_fields::write(*this);
}

// The counter handed to the readers is the result's own member, so the caller gets the number of
// dropped entries with the message. The outcome of the read is ignored, as no top-level field is
// required.
StateMsg StateMsg::from_json(const Message& m, const CoopTables& tables) {
    StateMsg s;
    msg_fields::read_fields(s, m, {&tables, &s.dropped_entries}, nullptr);
    return s;
}

// Runs the same row object as the full table, so both ways of reading accept the same deaths. The
// tables may be null because no row of DeathEntry checks a name against them. A missing list gives
// an empty vector.
std::vector<DeathEntry> StateMsg::deaths_of(const Message& m, int* dropped) {
    return msg_fields::STATE_DEATHS.value(m, {nullptr, dropped})
        .value_or(std::vector<DeathEntry>{});
}

// Keeps an absent time apart from a clock that reads 0: the first is nullopt.
std::optional<int64_t> StateMsg::time_of(const Message& m) {
    return msg_fields::STATE_TIME.value(m, {});
}

Message InputMsg::to_json() const {
    return msg_fields::write(*this);
}

InputMsg InputMsg::from_json(const Message& m, const CoopTables& tables) {
    return msg_fields::read<InputMsg>(m, {&tables});
}

Message BulletMsg::to_json() const {
    return msg_fields::write(*this);
}

// A half-filled bullet never leaves this function: when a required field fails, `b` is discarded
// and `error`, if given, has the reason.
std::optional<BulletMsg> BulletMsg::from_json(const Message& m, const CoopTables& tables,
                                              std::string* error) {
    BulletMsg b;
    if (!msg_fields::read_fields(b, m, {&tables}, error)) return std::nullopt;
    return b;
}

Message PointsAwardMsg::to_json() const {
    return msg_fields::write(*this);
}

// Needs no tables, since an amount names nothing in the game's data.
PointsAwardMsg PointsAwardMsg::from_json(const Message& m) {
    return msg_fields::read<PointsAwardMsg>(m);
}

Message GameOverMsg::to_json() const {
    return msg_fields::write(*this);
}

GameOverMsg GameOverMsg::from_json(const Message& m) {
    return msg_fields::read<GameOverMsg>(m);
}

Message BonusCollectMsg::to_json() const {
    return msg_fields::write(*this);
}

// "btype" is taken as any text and "bonus_id" as any int; neither is checked here against the
// power-ups that exist.
BonusCollectMsg BonusCollectMsg::from_json(const Message& m) {
    return msg_fields::read<BonusCollectMsg>(m);
}

}  // namespace mirelune
