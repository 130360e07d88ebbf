/*
 * Folds the rules state of a running game into a single 64-bit number, so that two runs can be
 * compared tick by tick. world_hash creates one hasher and passes it by reference through the
 * helpers for players, weapons, zombies and vectors, and each value fed mixes into the same
 * running state. The result therefore depends on the order of the calls as much as on the values:
 * moving, adding or dropping a single feed changes the hashes, and numbers from before and after
 * such an edit no longer compare.
 */
#include "world/world_hash.h"

#include <bit>
#include <cstdio>

#include "world/world.h"

namespace mirelune {

void State_hasher::u64(uint64_t v) {
    // Shifting rather than reading memory gives the same bytes on any processor. 0x0102 feeds
    // 0x02, 0x01, then six zeros, and those zeros still count, since each one multiplies the
    // state.
    for (int i = 0; i < 8; ++i) {
        h_ ^= (v >> (8 * i)) & 0xffu;
        h_ *= 0x100000001b3ull;  // the FNV-1a prime
    }
}

void State_hasher::f64(double v) {
    // Bits, not values, are compared: 0.0 and -0.0 are equal as doubles but hash differently.
    u64(std::bit_cast<uint64_t>(v));
}

void State_hasher::str(const std::string& s) {
    // The length keeps neighbours apart: without it "ab" then "c" would feed the same bytes as "a"
    // then "bc".
    u64(s.size());
    // Unsigned, because a negative char would widen with its high bits set and flip more than the
    // low byte of the state.
    for (unsigned char c : s) {
        h_ ^= c;
        h_ *= 0x100000001b3ull;
    }
}

namespace {
void vec(State_hasher& h, Vec2 v) {
    h.f64(v.x);
    h.f64(v.y);
}

void weapon(State_hasher& h, const Weapon& w) {
    h.str(w.name);
    h.i64(w.id);
    h.i64(w.damage);
    h.i64(w.magazine_size);
    h.flag(w.automatic);
    h.i64(w.price);
    h.i64(w.current_ammo);
    h.i64(w.magazine);
    h.flag(w.reloading);
    h.i64(w.reload_timer);
    h.i64(w.fire_rate);
    h.i64(w._fire_timer);
    h.i64(w._burst_remaining);
    h.i64(w._burst_timer);
    h.f64(w.angle);
}

void player(State_hasher& h, const Player& p) {
    vec(h, p.position);
    vec(h, p.old_position());
    h.i64(p.facing);
    h.i64(p.direction);
    h.i64(p.direction_counter);
    h.f64(p.speed);
    h.i64(p.health);
    h.i64(p.max_health);
    h.i64(p._resurrection_end);
    const Inventory& inv = *p.inventory;
    h.i64(inv.points);
    h.i64(inv.weapon_size);
    h.flag(inv.extractor_tool);
    h.flag(inv._extracting);
    h.i64(inv._extract_perks_id);
    h.i64(inv._extract_start);
    h.u64(inv.weapons_inventory.size());
    int in_hand = -1;
    for (size_t i = 0; i < inv.weapons_inventory.size(); ++i) {
        const Weapon* w = inv.weapons_inventory[i].get();
        // Fed before the skip, so that an empty slot followed by a weapon differs from the weapon
        // followed by an empty slot.
        h.flag(w != nullptr);
        if (!w) continue;
        weapon(h, *w);
        // The weapon in hand is a pointer, and addresses vary between runs, so its slot number is
        // hashed instead.
        if (w == p.weapon) in_hand = static_cast<int>(i);
    }
    h.i64(in_hand);
    h.u64(inv.perks_inventory.size());
    for (const auto& perk : inv.perks_inventory) {
        h.flag(perk != nullptr);
        if (perk) h.i64(perk->id);
    }
}

void zombie(State_hasher& h, const Zombie_entity& z) {
    vec(h, z.position);
    vec(h, z.old_position());
    h.i64(z.hp);
    h.f64(z.speed);
    h.str(z.type);
    h.i64(z.direction);
    h.i64(z.direction_counter);
    h.i64(z.last_attack);
    h.flag(z.has_attacked);
    h.i64(z.net_id);
    h.i64(z._path.timer);
    h.u64(z._path.size());
    for (const Cell& c : z._path) {
        h.i64(c.col);
        h.i64(c.row);
    }
    const Path_follower::Hold hold = z._path.hold();
    h.f64(hold.mark);
    h.i64(hold.held);
    h.flag(hold.passed_valid);
    h.i64(hold.passed.col);
    h.i64(hold.passed.row);
}
}  // namespace

uint64_t world_hash(const World& g) {
    State_hasher h;
    h.i64(g.clock.tick);
    h.i64(g.round.round);
    h.i64(g.couldown_round);
    h.i64(g.last_couldown_time);
    h.flag(g.round_ended);
    const Zombies_global& director = *g.zombies;
    h.i64(director.number);
    h.i64(director.hp);
    h.f64(director.speed);
    h.i64(director.to_enter);
    h.i64(director.entered);
    h.u64(director.spawners.size());
    for (const Vec2& s : director.spawners) vec(h, s);
    h.i64(g.kill_counter);
    h.i64(g.slot(0).regen_timer);
    h.i64(g.unstuck_count);
    h.flag(g.slot(0).dead);
    h.flag(g.game_over);
    h.flag(g.started);
    h.i64(g.slot(0).weapon_index);
    h.u64(g.rng.state());
    // Solo hashes leave this counter out, though each zombie's own net_id is fed in both modes.
    if (g.mode == World_mode::coop) h.i64(g.next_net_id);

    for (int i = 0; i < g.slot_count(); ++i) {
        if (!g.has_player(i)) continue;
        player(h, g.player(i));
        if (i == 0) continue;  // slot 0's own fields came first
        h.i64(g.slot(i).weapon_index);
        h.flag(g.slot(i).dead);
        h.i64(g.slot(i).regen_timer);
    }

    h.u64(director.zombies.size());
    for (const auto& z : director.zombies) zombie(h, *z);

    h.u64(g.bullets.size());
    for (const Bullet& b : g.bullets) {
        vec(h, b.world_pos);
        vec(h, b.velocity);
        h.i64(b.damage);
        h.i64(b.lifetime);
        h.flag(b.alive);
        h.flag(b._from_client);
    }

    const Bonus_global& bonus = *g.bonus;
    h.i64(bonus.nb_active_bonus);
    h.i64(bonus.bonus_id);
    h.u64(bonus.bonus_active.size());
    for (const auto& b : bonus.bonus_active) {
        h.i64(b->id);
        h.str(b->type());
        vec(h, b->position);
        h.i64(b->duration);
    }
    h.u64(bonus.active_effects.size());
    for (const ActiveEffect& e : bonus.active_effects) {
        h.str(e.type);
        h.i64(e.end_time);
        h.i64(e.original_health);
    }

    h.f64(g.tool_position.x);
    h.f64(g.tool_position.y);
    h.flag(g.tool_is_recup);
    h.flag(g.perks_on_map);
    // Read even when perks_on_map is false, so perks_utils must never be null here.
    h.i64(g.perks_utils->id);
    vec(h, g.perks_utils->position);
    return h.value();
}

std::string hash_text(uint64_t hash) {
    // Sixteen digits and the terminating zero. Leading zeros are kept: 0xff becomes
    // 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace mirelune
