// One player's rules in the world: his walk and weapons, the crates, the extractor and the heart,
// regeneration, hits taken, death and the resurrection perk.
#include <algorithm>
#include <cmath>

#include "actors/perks.h"
#include "actors/weapon.h"
#include "world/world.h"

namespace mirelune {
namespace {

// The held weapon of that name has a full magazine and every spare: a restock would add nothing.
bool ammo_full(const Inventory& inv, const std::string& name) {
    for (const auto& w : inv.weapons_inventory)
        if (w && w->name == name)
            return w->current_ammo >= w->magazine_size && w->magazine >= Weapon::SPARE_MAGAZINES;
    return false;
}

}  // namespace

void World::regen_health(int i) {
    const int64_t now = now_ms();
    Player_slot& s = slot(i);
    if (now - s.regen_timer >= 2000) {
        s.regen_timer = now;
        Player& p = player(i);
        if (p.health > 0 && p.health < p.max_health)
            p.health = std::min<int64_t>(p.health + 25, p.max_health);
    }
}

void World::end_resurrection(int i) {
    Player& p = player(i);
    if (p._resurrection_end > 0 && now_ms() >= p._resurrection_end) {
        p.health = std::min<int64_t>(p.health, 100);
        p._resurrection_end = 0;
    }
}

void World::check_hit(int i) {
    Player_slot& s = slot(i);
    const int64_t health = player(i).health;
    if (health < s.prev_health) emit(World_event_kind::player_hit, i);
    s.prev_health = health;
}

void World::check_deaths() {
    if (!shared_rules()) {
        Player& p = player(0);
        Player_slot& s = slot(0);
        if (s.dead || p.health > 0) return;
        if (try_resurrection(0)) {
            emit(World_event_kind::resurrected, 0);
            return;
        }
        s.dead = true;
        emit(World_event_kind::player_down, 0);
        end_game();
        return;
    }
    // Two players' rules: no resurrection perk, a dead player waits for the next round.
    bool all_dead = true;
    for (int i = 0; i < slot_count(); ++i) {
        if (!has_player(i)) continue;
        Player_slot& s = slot(i);
        Player& p = player(i);
        if (!s.dead && p.health <= 0) {
            p.health = 0;
            s.dead = true;
            emit(World_event_kind::player_down, i);
        }
        all_dead &= s.dead;
    }
    // Over a network, a player alone after his partner left ends his game on the screen's
    // terms (the partner may come back for a while).
    if (all_dead && (mode == World_mode::solo || player_count() > 1)) end_game();
}

void World::switch_weapon(int direction, int i) {
    Player& p = player(i);
    int& index = slot(i).weapon_index;
    const int count = p.inventory->weapon_size;
    index = ((index + direction) % count + count) % count;
    if (Weapon* w = get_active_weapon(i)) p.weapon = w;
}

Weapon* World::get_active_weapon(int i) {
    Inventory& inv = *player(i).inventory;
    int& index = slot(i).weapon_index;
    if (index >= static_cast<int>(inv.weapons_inventory.size())) {
        index = std::max(0, static_cast<int>(inv.weapons_inventory.size()) - 1);
    }
    if (inv.weapons_inventory.empty()) return nullptr;
    return inv.weapons_inventory[index].get();
}

void World::update_bullets() {
    for (Bullet& b : bullets) b.update();
}

void World::begin_command(const PlayerCommand& c, int i) {
    Player& p = player(i);
    // Each direction held steps once, in the player's fixed order.
    p.handle_movement(Movement_keys{c.move_y<0, c.move_x<0, c.move_y> 0, c.move_x> 0});
    if (c.give_weapons) {
        p.inventory->add_weapon("AK-47", p);
        p.inventory->add_weapon("SPAS-12", p);
    }
    if (c.slot_change != 0) switch_weapon(c.slot_change, i);
    if (c.reload && p.weapon) p.weapon->reload();
}

const Bullet* World::fire(const PlayerCommand& c, int i) {
    Weapon* weapon = player(i).weapon;
    if (!weapon) return nullptr;
    std::optional<Bullet> shot = weapon->try_fire(c.fire_held, c.fire_pressed);
    if (!shot) return nullptr;
    // The second player's kills are his points.
    if (i > 0) shot->_from_client = true;
    bullets.push_back(*shot);
    World_event e;
    e.kind = World_event_kind::shot;
    e.slot = i;
    e.x = shot->world_pos.x;
    e.y = shot->world_pos.y;
    e.angle = weapon->angle;
    e.damage = shot->damage;
    e.name = weapon->sound;
    events.push_back(std::move(e));
    return &bullets.back();
}

bool World::near_object(double x, double y, double threshold, int i) const {
    const Player& p = player(i);
    return std::abs(p.position.x - x) <= threshold && std::abs(p.position.y - y) <= threshold;
}

void World::for_each_crate_weapon(int i, const std::function<void(const WeaponRow&)>& visit) {
    // Every crate the feet stand in, every table row with its id, in map and table order.
    const Player& p = player(i);
    for (const BuyZone& zone : buy_zone) {
        if (!p.feet.colliderect(zone.rect)) continue;
        const auto id = zone.weapon_id();
        if (!id || !weapons_) continue;
        for (const WeaponRow& row : weapons_->rows)
            if (row.id == *id) visit(row);
    }
}

void World::update_buy_prompt(int i) {
    Player_slot& s = slot(i);
    const Inventory& inv = *player(i).inventory;
    for_each_crate_weapon(i, [&](const WeaponRow& row) {
        const std::string& name = row.name;
        s.show_buy_prompt = true;
        s.buy_prompt_weapon = name;
        s.buy_prompt_price = row.price;
        bool held = false, all_full = true;
        for (const auto& w : inv.weapons_inventory) {
            if (w && w->name == name) held = true;
            if (!w) all_full = false;
        }
        if (held && ammo_full(inv, name)) {
            s.buy_prompt_mode = "full";
            s.buy_prompt_price = 0;
        } else if (held) {
            s.buy_prompt_mode = "ammo";
            s.buy_prompt_price = 500;
        } else if (all_full) {
            s.buy_prompt_mode = "replace";
        } else {
            s.buy_prompt_mode = "buy";
        }
    });
}

void World::check_tool_recuperation(int i) {
    slot(i).show_tool_prompt =
        !tool_is_recup && near_object(tool_position.x, tool_position.y, 30, i);
}

void World::check_perks_proximity(int i) {
    slot(i).show_perks_prompt =
        perks_on_map && near_object(perks_utils->position.x, perks_utils->position.y, 30, i);
}

void World::interact(int i) {
    Player& p = player(i);
    Player_slot& s = slot(i);
    Inventory& inv = *p.inventory;
    // Buy at every crate the feet stand in.
    for_each_crate_weapon(i, [&](const WeaponRow& row) {
        const std::string& name = row.name;
        // A restock that would add nothing takes nothing.
        if (ammo_full(inv, name)) {
            emit(World_event_kind::refused, i);
            return;
        }
        if (p.buy_weapon(name) != Purchase::full) return;
        get_active_weapon(i);  // brings the index back into range
        if (inv.replace_weapon(s.weapon_index, name, p)) {
            p.weapon = inv.weapons_inventory[size_t(s.weapon_index)].get();
            emit(World_event_kind::purchase, i);
        } else {
            emit(World_event_kind::refused, i);
        }
    });
    emit(World_event_kind::interacted, i);
    // The extractor.
    if (s.show_tool_prompt) {
        inv.extractor_tool = true;
        tool_is_recup = true;
        emit(World_event_kind::tool_picked, i);
    }
    // The heart.
    if (s.show_perks_prompt && inv.extractor_tool && !inv._extracting) inv.extract(perks_utils->id);
}

void World::update_extraction(int i) {
    const auto done = finish_extraction(i);
    if (!done) return;
    sprites.remove(perks_utils.get());
    perks_on_map = false;
    World_event e;
    e.kind = World_event_kind::perk_gained;
    e.slot = i;
    e.value = done->perk_id;
    e.added = done->added;
    events.push_back(e);
}

std::optional<World::Extraction_result> World::finish_extraction(int i) {
    Inventory& inv = *player(i).inventory;
    if (!inv._extracting) return std::nullopt;
    // A boss killed meanwhile may have changed the heart: the slots get the perk recorded at the
    // start, and the slots refuse a perk already held.
    const int perk_id = inv._extract_perks_id;
    const bool held_before = holds_perk(perk_id, i);
    if (!inv.check_extract()) return std::nullopt;
    return Extraction_result{perk_id, !held_before && holds_perk(perk_id, i)};
}

bool World::holds_perk(int perk_id, int i) const {
    for (const auto& p : player(i).inventory->perks_inventory)
        if (p && p->id == perk_id) return true;
    return false;
}

void World::reseat_weapon_in_hand(int i) {
    // Losing the fourth slot may have taken the selected slot or the weapon in
    // hand: bring the index back into range and, when the hand is empty-handed
    // by it, take the selected slot's weapon or else the first one held.
    Player& p = player(i);
    Inventory& inv = *p.inventory;
    Weapon* selected = get_active_weapon(i);
    if (inv.holds(p.weapon)) return;
    if (selected) {
        p.weapon = selected;
        return;
    }
    p.weapon = nullptr;
    for (size_t k = 0; k < inv.weapons_inventory.size(); ++k) {
        if (!inv.weapons_inventory[k]) continue;
        slot(i).weapon_index = static_cast<int>(k);
        p.weapon = inv.weapons_inventory[k].get();
        return;
    }
}

bool World::try_resurrection(int i) {
    Player& p = player(i);
    Inventory& inv = *p.inventory;
    auto& perk_slots = inv.perks_inventory;
    int res = -1;
    for (size_t k = 0; k < perk_slots.size(); ++k)
        if (perk_slots[k] && perk_slots[k]->id == 1) {
            res = static_cast<int>(k);
            break;
        }
    if (res < 0) return false;
    perk_slots[size_t(res)].reset();
    std::vector<int> others;
    for (size_t k = 0; k < perk_slots.size(); ++k)
        if (perk_slots[k]) others.push_back(static_cast<int>(k));
    if (!others.empty()) {
        const int lost = others[size_t(rng.randint(0, static_cast<int>(others.size()) - 1))];
        perk_slots[size_t(lost)]->stop_perks();
        perk_slots[size_t(lost)].reset();
        reseat_weapon_in_hand(i);
    }
    p.health = 999999;
    p._resurrection_end = now_ms() + 5000;
    return true;
}

}  // namespace mirelune
