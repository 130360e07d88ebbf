/*
 * Converts the co-op messages to and from JSON, with the checking done on the reading side. The
 * readers pull values through small helpers: field() finds one, number_value() or integer() tests
 * its type and bounds it, and wrappers such as round_of() add the range of one kind of value.
 * These report absence as nullopt, and the caller decides whether that means a default, an empty
 * optional or a dropped entry. Names are looked up in the caller's CoopTables. Writers check no
 * ranges and leave out empty optionals, so that absence survives the trip.
 */
#include "net/coop_messages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirelune {
namespace {

// Returns a pointer into `m`, valid only while `m` lives unchanged. A key holding JSON null gives
// a non-null pointer, which the type tests of the callers then turn away.
const Message* field(const Message& m, const char* key) {
    if (!m.is_object()) return nullptr;
    const auto it = m.find(key);
    return it == m.end() ? nullptr : &*it;
}

// A finite number clamped to [lo, hi]; nullopt when absent or not a number. JSON cannot carry
// NaN or infinities, but a huge literal parses to a double beyond any integer type.
std::optional<double> number_value(const Message* v, double lo, double hi) {
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return std::clamp(d, lo, hi);
}

std::optional<double> number(const Message& m, const char* key, double lo, double hi) {
    return number_value(field(m, key), lo, hi);
}

std::optional<double> coord(const Message& m, const char* key) {
    return number(m, key, -MAX_COORD, MAX_COORD);
}

// Whole numbers; a fractional value is truncated toward zero.
template <class Int>
std::optional<Int> integer(const Message& m, const char* key) {
    const Message* v = field(m, key);
    if (!v || !v->is_number()) return std::nullopt;
    constexpr Int lo = std::numeric_limits<Int>::min(), hi = std::numeric_limits<Int>::max();
    // is_number_integer() is true for unsigned values too, hence the second test. Signed values
    // are clamped as int64_t before the cast, so -5000000000 read as int gives -2147483648 instead
    // of wrapping.
    if (v->is_number_integer() && !v->is_number_unsigned()) {
        const int64_t i = v->get<int64_t>();
        return static_cast<Int>(std::clamp<int64_t>(i, lo, hi));
    }
    if (v->is_number_unsigned()) {
        const uint64_t u = v->get<uint64_t>();
        // Compared as unsigned, because a value above INT64_MAX would turn negative if it went
        // through int64_t first. Read as int, 3000000000 gives 2147483647.
        return u > static_cast<uint64_t>(hi) ? hi : static_cast<Int>(u);
    }
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    // The bounds are tested before the cast because converting an out-of-range double to an
    // integer is undefined. The upper test needs >=: INT64_MAX has no exact double and rounds up
    // to 2^63, which int64_t cannot hold.
    if (d <= static_cast<double>(lo)) return lo;
    if (d >= static_cast<double>(hi)) return hi;
    return static_cast<Int>(d);
}

template <class Int>
std::optional<Int> clamped(const Message& m, const char* key, Int lo, Int hi) {
    // The value is first saturated to Int, then narrowed to lo..hi, so a round of 0 reads as 1 and
    // one of 20000 as 9999. Absence stays nullopt and is never replaced by a bound.
    const auto v = integer<Int>(m, key);
    if (!v) return v;
    return std::clamp(*v, lo, hi);
}

std::optional<int64_t> health_of(const Message& m, const char* key) {
    return clamped<int64_t>(m, key, MIN_HEALTH, MAX_HEALTH);
}

std::optional<int> round_of(const Message& m, const char* key) {
    return clamped<int>(m, key, 1, MAX_ROUND);
}

std::optional<int> kills_of(const Message& m, const char* key) {
    return clamped<int>(m, key, 0, MAX_KILLS);
}

std::optional<std::string> text(const Message& m, const char* key) {
    const Message* v = field(m, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> boolean(const Message& m, const char* key) {
    const Message* v = field(m, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

// The players send "right" or "left": absent faces right, anything but "right" faces left.
std::string facing(const Message& m, const char* key) {
    const std::string d = text(m, key).value_or("right");
    return d == "right" ? "right" : "left";
}

std::string zombie_type(const Message& m) {
    const std::string t = text(m, "type").value_or("german");
    return t == "boss" ? "boss" : "german";
}

// Angles are only ever fed to cos/sin and rotations: keep them in one turn.
double angle_of(const Message& m, const char* key) {
    // The limits span every finite double, so number() clamps nothing here and only rejects what
    // is absent or not a number. std::remainder() rounds to the nearest turn, so the result lies
    // in -180..180: 270 becomes -90 and 450 becomes 90.
    const auto a =
        number(m, key, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    return a ? std::remainder(*a, 360.0) : 0.0;
}

WeaponRef weapon_of(const Message& m, const char* cat_key, const char* id_key,
                    const CoopTables& tables) {
    const auto cat = text(m, cat_key);
    const auto id = integer<int>(m, id_key);
    // Each half takes its own default, but the pair is checked as a whole. A message with only id
    // 3 is tried as handgun 3, and falls back to handgun 1 if the table lacks that pair. The
    // fallback itself is not looked up.
    WeaponRef w{cat.value_or(DEFAULT_WEAPON_CAT), id.value_or(DEFAULT_WEAPON_ID)};
    if (!tables.has_weapon(w.category, w.id)) w = WeaponRef{};
    return w;
}

std::optional<std::string> sound_of(const Message& m, const char* key, const CoopTables& tables) {
    auto s = text(m, key);
    if (s && !tables.has_sound(*s)) s.reset();
    return s;
}

// Reads a list through `read`, which returns nullopt to refuse an entry. `dropped` is added to and
// never reset, so several lists can share one counter. An absent list counts as no drop, a value
// that is not an array as one.
template <class Entry, class Read>
std::vector<Entry> entries(const Message& m, const char* key, int& dropped, Read read) {
    std::vector<Entry> out;
    const Message* list = field(m, key);
    if (!list) return out;
    if (!list->is_array()) {
        ++dropped;
        return out;
    }
    out.reserve(std::min(list->size(), MAX_STATE_ENTRIES));
    for (const Message& e : *list) {
        // The limit applies to accepted entries, not to positions in the list: refused ones use up
        // no room. The loop goes on after the limit so that the surplus is counted too.
        if (out.size() == MAX_STATE_ENTRIES) {
            ++dropped;
            continue;
        }
        std::optional<Entry> entry = e.is_object() ? read(e) : std::nullopt;
        if (entry)
            out.push_back(std::move(*entry));
        else
            ++dropped;
    }
    return out;
}

}  // namespace

CoopTables CoopTables::from(const Weapons_table& weapons_table, const Perks_table& perks_table) {
    CoopTables t;
    // The sets merge repeats, so weapons that share a sound leave a single entry in shot_sounds.
    for (const WeaponRow& row : weapons_table.rows) {
        t.weapons.emplace(row.category, row.id);
        t.shot_sounds.insert(row.sound);
    }
    for (const auto& [id, row] : perks_table.rows) t.perk_ids.insert(id);
    return t;
}

bool CoopTables::has_weapon(const std::string& category, int id) const {
    return weapons.count({category, id}) != 0;
}

bool CoopTables::has_sound(const std::string& file) const {
    return shot_sounds.count(file) != 0;
}

// ---- state ----

Message StateMsg::to_json() const {
    Message zs = Message::array();
    for (const ZombieEntry& z : zombies) {
        zs.push_back({{"x", z.x}, {"y", z.y}, {"hp", z.hp}, {"frame", z.frame}, {"type", z.type}});
        // Written only when set, since the reader takes a missing id as "not sent" and any number
        // as a real id.
        if (z.id) zs.back()["id"] = *z.id;
    }
    Message ds = Message::array();
    for (const DeathEntry& d : zombie_deaths)
        ds.push_back({{"x", d.x}, {"y", d.y}, {"type", d.type}, {"ss", d.ss}});
    Message bs = Message::array();
    for (const BonusEntry& b : bonuses)
        bs.push_back({{"id", b.id}, {"x", b.x}, {"y", b.y}, {"btype", b.btype}, {"bkey", b.bkey}});
    Message m{{"type", TYPE}};
    // Two numbers in braces become a JSON array, the [x, y] form that from_json() requires. The
    // pairs above, which start with a string, become an object instead.
    if (host_pos) m["host_pos"] = {(*host_pos)[0], (*host_pos)[1]};
    m["host_direction"] = host_direction;
    m["host_anim_frame"] = host_anim_frame;
    m["host_weapon_angle"] = host_weapon_angle;
    m["host_weapon_cat"] = host_weapon.category;
    m["host_weapon_id"] = host_weapon.id;
    m["host_health"] = host_health;
    if (client_health) m["client_health"] = *client_health;
    m["zombies"] = std::move(zs);
    if (round) m["round"] = *round;
    m["zombie_deaths"] = std::move(ds);
    m["bonuses"] = std::move(bs);
    m["perks_on_map"] = perks_on_map;
    m["perks_x"] = perks_x;
    m["perks_y"] = perks_y;
    m["perks_id"] = perks_id;
    if (kill_counter) m["kill_counter"] = *kill_counter;
    if (host_shot) m["host_shot"] = *host_shot;
    if (host_time) m["host_time"] = *host_time;
    return m;
}

namespace {
// Only the position is essential. A missing hp or frame reads as 0, while a missing id stays empty
// so that it cannot be confused with id 0.
std::optional<ZombieEntry> zombie_entry(const Message& e) {
    const auto x = coord(e, "x"), y = coord(e, "y");
    if (!x || !y) return std::nullopt;
    ZombieEntry z;
    z.x = *x;
    z.y = *y;
    z.hp = integer<int64_t>(e, "hp").value_or(0);
    z.frame = integer<int>(e, "frame").value_or(0);
    z.type = zombie_type(e);
    z.id = integer<int64_t>(e, "id");
    return z;
}
}  // namespace

StateMsg StateMsg::from_json(const Message& m, const CoopTables& tables) {
    StateMsg s;
    // The position is taken whole or not at all: an array of another length, or with one element
    // that is not a number, leaves host_pos empty. [2000000, 5] is accepted and becomes [1000000,
    // 5].
    if (const Message* p = field(m, "host_pos"); p && p->is_array() && p->size() == 2) {
        const auto x = number_value(&(*p)[0], -MAX_COORD, MAX_COORD);
        const auto y = number_value(&(*p)[1], -MAX_COORD, MAX_COORD);
        if (x && y) s.host_pos = std::array<double, 2>{*x, *y};
    }
    s.host_direction = facing(m, "host_direction");
    s.host_anim_frame = integer<int>(m, "host_anim_frame").value_or(0);
    s.host_weapon_angle = angle_of(m, "host_weapon_angle");
    s.host_weapon = weapon_of(m, "host_weapon_cat", "host_weapon_id", tables);
    // The two healths differ on absence: the host's becomes 100, while the client's stays empty so
    // that the receiver can tell it was not sent.
    s.host_health = health_of(m, "host_health").value_or(100);
    s.client_health = health_of(m, "client_health");
    s.zombies = entries<ZombieEntry>(m, "zombies", s.dropped_entries, zombie_entry);
    s.round = round_of(m, "round");
    // Passing the counter's address adds these drops to those of the zombies read above; the
    // bonuses below add theirs to the same total.
    s.zombie_deaths = deaths_of(m, &s.dropped_entries);
    s.bonuses = entries<BonusEntry>(
        m, "bonuses", s.dropped_entries, [](const Message& e) -> std::optional<BonusEntry> {
            const auto id = integer<int>(e, "id");
            const auto x = coord(e, "x"), y = coord(e, "y");
            // The id is required here, unlike a zombie's, because BonusCollectMsg refers to a
            // power-up by its id.
            if (!id || !x || !y) return std::nullopt;
            return BonusEntry{*id, *x, *y, text(e, "btype").value_or(""),
                              text(e, "bkey").value_or("1")};
        });
    s.perks_on_map = boolean(m, "perks_on_map").value_or(false);
    s.perks_x = coord(m, "perks_x").value_or(0);
    s.perks_y = coord(m, "perks_y").value_or(0);
    const int perk = integer<int>(m, "perks_id").value_or(1);
    s.perks_id = tables.perk_ids.count(perk) ? perk : 1;
    s.kill_counter = kills_of(m, "kill_counter");
    s.host_shot = sound_of(m, "host_shot", tables);
    s.host_time = time_of(m);
    return s;
}

std::optional<int64_t> StateMsg::time_of(const Message& m) {
    // A negative time reads as 0, not as absent.
    return clamped<int64_t>(m, "host_time", 0, MAX_CLOCK_MS);
}

std::vector<DeathEntry> StateMsg::deaths_of(const Message& m, int* dropped) {
    // entries() needs an int to count into, so a caller that passes no counter gets this throwaway
    // one.
    int ignored = 0;
    return entries<DeathEntry>(m, "zombie_deaths", dropped ? *dropped : ignored,
                               [](const Message& e) -> std::optional<DeathEntry> {
                                   const auto x = coord(e, "x"), y = coord(e, "y");
                                   if (!x || !y) return std::nullopt;
                                   // The value is bounded first, then only an exact 2 keeps the
                                   // double scale: 1.9 and 3 both end up as 1.0.
                                   const double ss = number(e, "ss", 0, 10).value_or(1.0);
                                   return DeathEntry{*x, *y, zombie_type(e), ss == 2.0 ? 2.0 : 1.0};
                               });
}

// ---- input ----

Message InputMsg::to_json() const {
    Message m{{"type", TYPE}};
    if (x) m["x"] = *x;
    if (y) m["y"] = *y;
    m["direction"] = direction;
    m["client_anim_frame"] = client_anim_frame;
    m["weapon_angle"] = weapon_angle;
    m["weapon_cat"] = weapon.category;
    m["weapon_id"] = weapon.id;
    if (health) m["health"] = *health;
    return m;
}

InputMsg InputMsg::from_json(const Message& m, const CoopTables& tables) {
    InputMsg i;
    // Unlike host_pos in StateMsg, the two coordinates are independent: one can be present while
    // the other is absent.
    i.x = coord(m, "x");
    i.y = coord(m, "y");
    i.direction = facing(m, "direction");
    i.client_anim_frame = integer<int>(m, "client_anim_frame").value_or(0);
    i.weapon_angle = angle_of(m, "weapon_angle");
    i.weapon = weapon_of(m, "weapon_cat", "weapon_id", tables);
    i.health = health_of(m, "health");
    return i;
}

// ---- bullet ----

Message BulletMsg::to_json() const {
    Message m{{"type", TYPE}, {"wx", wx}, {"wy", wy}, {"angle", angle}, {"damage", damage}};
    if (cat) m["cat"] = *cat;
    return m;
}

std::optional<BulletMsg> BulletMsg::from_json(const Message& m, const CoopTables& tables,
                                              std::string* error) {
    // The required fields are checked before anything is read, because the code below dereferences
    // their optionals without testing them. The loop stops at the first bad field, so `error`
    // names just one: a "wx" sent as a string gives "champ non numerique 'wx'".
    for (const char* key : {"wx", "wy", "angle", "damage"}) {
        const Message* v = field(m, key);
        if (!v || !v->is_number()) {
            if (error)
                *error = std::string(v ? "champ non numerique '" : "champ manquant '") + key + "'";
            return std::nullopt;
        }
    }
    BulletMsg b;
    b.wx = *coord(m, "wx");
    b.wy = *coord(m, "wy");
    b.angle = angle_of(m, "angle");
    // A negative damage would heal the zombie it hits.
    b.damage = std::max(0, *integer<int>(m, "damage"));
    // An unknown sound only leaves `cat` empty; the bullet itself is still accepted.
    b.cat = sound_of(m, "cat", tables);
    return b;
}

// ---- events ----

Message PointsAwardMsg::to_json() const {
    return Message{{"type", TYPE}, {"amount", amount}};
}

PointsAwardMsg PointsAwardMsg::from_json(const Message& m) {
    // The default covers only an absent or mistyped amount. A number out of range is clamped
    // instead: -50 gives 0, not 100.
    const int amount = integer<int>(m, "amount").value_or(100);
    return {std::clamp(amount, 0, MAX_AMOUNT)};
}

Message GameOverMsg::to_json() const {
    Message m{{"type", TYPE}};
    if (round) m["round"] = *round;
    if (kills) m["kills"] = *kills;
    return m;
}

GameOverMsg GameOverMsg::from_json(const Message& m) {
    return {round_of(m, "round"), kills_of(m, "kills")};
}

Message BonusCollectMsg::to_json() const {
    return Message{{"type", TYPE}, {"bonus_id", bonus_id}, {"btype", btype}};
}

BonusCollectMsg BonusCollectMsg::from_json(const Message& m) {
    // A missing id becomes 0, which matches no power-up, so the reader needs no error result.
    return {integer<int>(m, "bonus_id").value_or(0), text(m, "btype").value_or("")};
}

}  // namespace mirelune
