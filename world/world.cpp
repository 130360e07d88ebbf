#include "world/world.h"

#include <algorithm>
#include <cmath>

#include "actors/perks.h"
#include "actors/weapon.h"
#include "engine/errors.h"
#include "engine/sound_cues.h"
#include "engine/tmx_values.h"
#include "pickups/pickup_world.h"

namespace mirelune {

std::optional<int> BuyZone::weapon_id() const {
    // Untyped properties come as text; a whole number still names a weapon.
    return property_as_int(properties, "weapons");
}

MapObstacles collect_map_obstacles(const std::vector<TmxObject>& objects) {
    MapObstacles out;
    for (const TmxObject& o : objects) {
        if (o.type == "collision") {
            out.walls.push_back(Rect::from_floats(o.x, o.y, o.width, o.height));
        } else if (o.type == "buy_zone") {
            // Truncate the crate first, then grow it: 2 pixels left and top, 4 right and bottom.
            const Rect crate = Rect::from_floats(o.x, o.y, o.width, o.height);
            out.buy_zone.push_back(
                BuyZone{Rect(crate.x - 2, crate.y - 2, crate.w + 6, crate.h + 6), o.properties});
            out.buy_zone_collid.push_back(crate);
        }
    }
    return out;
}

Nav_grid build_game_nav_grid(const TmxMap& map, const std::vector<Rect>& walls) {
    return build_nav_grid(map.width, map.height, map.tilewidth, map.tileheight, walls);
}

World::World(const TmxMap& map, const std::string& map_path, uint64_t world_seed, int player_slots)
    : bounds(map.x0 * map.tilewidth, map.y0 * map.tileheight, map.width * map.tilewidth,
             map.height * map.tileheight),
      seed(world_seed),
      rng(world_seed),
      players(static_cast<size_t>(std::max(1, player_slots))) {
    MapObstacles obstacles = collect_map_obstacles(map.objects);
    walls = std::move(obstacles.walls);
    buy_zone = std::move(obstacles.buy_zone);
    buy_zone_collid = std::move(obstacles.buy_zone_collid);
    nav = build_game_nav_grid(map, walls);
    footing = Zombie_footing(bounds, walls, buy_zone_collid, &nav);
    for (const TmxObject& o : map.objects) {
        if (o.type == "spawners") spawners.push_back(Vec2{o.x, o.y});
        if (o.name == "tool") tool_spawner.push_back(o);
    }
    if (tool_spawner.empty()) throw AssetError(map_path, "no object named \"tool\"");
}

World::~World() = default;

Player& World::make_player(int slot, Vec2 start, Sound_cues& sound, double sprite_scale,
                           std::shared_ptr<const Weapons_table> weapons) {
    auto& at = players.at(static_cast<size_t>(slot));
    at = std::make_shared<Player>(start.x, start.y, sound, sprite_scale, std::move(weapons));
    at->inventory->clock = &clock;
    return *at;
}

void World::make_directors(Sound_cues& sound, Pickup_world& pickups, const Data_tables& tables,
                           double sprite_scale) {
    zombies = std::make_unique<Zombies_global>(&sound);
    zombies->clock = &clock;
    zombies->spawners = spawners;
    zombies->update_spawner_number();
    zombies->set_nav_data(nav);
    zombies->set_sprite_scale(sprite_scale);
    bonus = std::make_unique<Bonus_global>(*zombies, player(0), pickups, tables.bonus, sound, rng,
                                           sprite_scale);
    perks_utils = std::make_shared<Perks_utils>(tables.perks, 0, 0, sprite_scale);
}

void World::start(const std::vector<Zombie_target>& targets) {
    if (started) return;
    started = true;
    zombies->generate_zombies(mode == World_mode::coop ? COOP_FIRST_WAVE : zombies->number,
                              targets);
}

World::Round_step World::update_round(const std::vector<Zombie_target>& targets) {
    Round_step step;
    if (!zombies->zombies.empty()) {
        round_ended = false;
        return step;
    }
    const int64_t now = now_ms();
    if (!round_ended) {
        step.wave_cleared = true;
        round_ended = true;
        last_couldown_time = now;
    }
    if (now - last_couldown_time < couldown_round) return step;
    const Round_values v = round.next_round(zombies->number, zombies->hp, zombies->speed);
    zombies->number = v.npc;
    zombies->hp = v.hp;
    zombies->speed = v.speed;
    zombies->generate_zombies(zombies->number, targets);
    step.new_round = true;
    if (round.round % boss_every() == 0) {
        zombies->generate_boss(targets);
        step.boss = true;
    }
    round_ended = false;
    return step;
}

void World::regen_health() {
    const int64_t now = now_ms();
    if (now - _regen_timer >= 2000) {
        _regen_timer = now;
        Player& p = player(0);
        if (p.health > 0 && p.health < p.max_health)
            p.health = std::min<int64_t>(p.health + 25, p.max_health);
    }
}

void World::end_resurrection() {
    Player& p = player(0);
    if (p._resurrection_end > 0 && now_ms() >= p._resurrection_end) {
        p.health = std::min<int64_t>(p.health, 100);
        p._resurrection_end = 0;
    }
}

void World::switch_weapon(int direction) {
    Player& p = player(0);
    const int count = p.inventory->weapon_size;
    current_weapon_index = ((current_weapon_index + direction) % count + count) % count;
    if (Weapon* w = get_active_weapon()) p.weapon = w;
}

Weapon* World::get_active_weapon() {
    Inventory& inv = *player(0).inventory;
    if (current_weapon_index >= static_cast<int>(inv.weapons_inventory.size())) {
        current_weapon_index = std::max(0, static_cast<int>(inv.weapons_inventory.size()) - 1);
    }
    if (inv.weapons_inventory.empty()) return nullptr;
    return inv.weapons_inventory[current_weapon_index].get();
}

void World::update_bullets() {
    for (Bullet& b : bullets) b.update();
}

void World::begin_command(const PlayerCommand& c) {
    Player& p = player(0);
    // Each direction held steps once, in the player's fixed order.
    p.handle_movement(Movement_keys{c.move_y<0, c.move_x<0, c.move_y> 0, c.move_x> 0});
    if (c.give_weapons) {
        p.inventory->add_weapon("AK-47", p);
        p.inventory->add_weapon("SPAS-12", p);
    }
    if (c.slot_change != 0) switch_weapon(c.slot_change);
    if (c.reload && p.weapon) p.weapon->reload();
}

const Bullet* World::fire(const PlayerCommand& c) {
    Weapon* weapon = player(0).weapon;
    if (!weapon) return nullptr;
    std::optional<Bullet> shot = weapon->try_fire(c.fire_held, c.fire_pressed);
    if (!shot) return nullptr;
    bullets.push_back(*shot);
    return &bullets.back();
}

bool World::near_object(double x, double y, double threshold) const {
    const Player& p = player(0);
    return std::abs(p.position.x - x) <= threshold && std::abs(p.position.y - y) <= threshold;
}

std::optional<World::Extraction_result> World::finish_extraction() {
    Inventory& inv = *player(0).inventory;
    if (!inv._extracting) return std::nullopt;
    // A boss killed meanwhile may have changed the heart: the slots get the perk recorded at the
    // start, and the slots refuse a perk already held.
    const int perk_id = inv._extract_perks_id;
    const bool held_before = holds_perk(perk_id);
    if (!inv.check_extract()) return std::nullopt;
    return Extraction_result{perk_id, !held_before && holds_perk(perk_id)};
}

bool World::holds_perk(int perk_id) const {
    for (const auto& p : player(0).inventory->perks_inventory)
        if (p && p->id == perk_id) return true;
    return false;
}

void World::reseat_weapon_in_hand() {
    // Losing the fourth slot may have taken the selected slot or the weapon in
    // hand: bring the index back into range and, when the hand is empty-handed
    // by it, take the selected slot's weapon or else the first one held.
    Player& p = player(0);
    Inventory& inv = *p.inventory;
    Weapon* selected = get_active_weapon();
    if (inv.holds(p.weapon)) return;
    if (selected) {
        p.weapon = selected;
        return;
    }
    p.weapon = nullptr;
    for (size_t i = 0; i < inv.weapons_inventory.size(); ++i) {
        if (!inv.weapons_inventory[i]) continue;
        current_weapon_index = static_cast<int>(i);
        p.weapon = inv.weapons_inventory[i].get();
        return;
    }
}

bool World::try_resurrection() {
    Player& p = player(0);
    Inventory& inv = *p.inventory;
    auto& slots = inv.perks_inventory;
    int res = -1;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] && slots[i]->id == 1) {
            res = static_cast<int>(i);
            break;
        }
    if (res < 0) return false;
    slots[res].reset();
    std::vector<int> others;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i]) others.push_back(static_cast<int>(i));
    if (!others.empty()) {
        const int lost = others[rng.randint(0, static_cast<int>(others.size()) - 1)];
        slots[lost]->stop_perks();
        slots[lost].reset();
        reseat_weapon_in_hand();
    }
    p.health = 999999;
    p._resurrection_end = now_ms() + 5000;
    return true;
}

}  // namespace mirelune
