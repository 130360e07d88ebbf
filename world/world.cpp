#include "world/world.h"

#include <algorithm>
#include <cmath>

#include "actors/perks.h"
#include "actors/weapon.h"
#include "engine/errors.h"
#include "engine/tmx_values.h"
#include "pickups/bonus.h"
#include "world/second_player.h"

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
      players(static_cast<size_t>(std::max(1, player_slots))),
      slots(players.size()) {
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

// ---------------------------------------------------------------- the players' slots

Player& World::make_player(int slot_index, Vec2 start, double sprite_scale,
                           std::shared_ptr<const Weapons_table> weapons) {
    auto& at = players.at(static_cast<size_t>(slot_index));
    if (at) sprites.remove(at.get());
    weapons_ = weapons;
    sprite_scale_ = sprite_scale;
    if (slot_index == 0) start_point_ = start;
    at = std::make_shared<Player>(start.x, start.y, cues_, sprite_scale, std::move(weapons));
    at->inventory->clock = &clock;
    Player_slot& s = slot(slot_index);
    s = Player_slot{};
    s.prev_health = at->health;
    s.regen_timer = slot_index == 0 ? 0 : now_ms();
    sprites.add(at);
    return *at;
}

Player& World::make_remote_player(int slot_index, Vec2 at) {
    Player& p = make_player(slot_index, at, sprite_scale_, weapons_);
    sprites.remove(&p);
    slot(slot_index).remote = true;
    return p;
}

void World::apply_link_act(const Link_act& act) {
    using K = Link_act_kind;
    switch (act.kind) {
        case K::place:
            if (!has_player(1)) return;
            player(1).position = Vec2{act.x, act.y};
            player(1).facing = act.value == 1 ? 1 : -1;
            player(1).sync_rect();
            return;
        case K::shot: {
            Bullet b(act.x, act.y, act.angle, static_cast<int>(act.value));
            b._from_client = true;
            bullets.push_back(b);
            return;
        }
        case K::tool:
            player(0).inventory->extractor_tool = true;
            tool_is_recup = true;
            return;
        case K::bonus: {
            std::shared_ptr<Bonus> item;
            for (const auto& b : bonus->bonus_active)
                if (b->id == act.value) item = b;
            if (!item) return;  // already gone here
            if (act.effect) item->execute();
            del_bonus(*item);
            bonus->kill(*item);
            return;
        }
        case K::heart:
            sprites.remove(perks_utils.get());
            perks_on_map = false;
            return;
        case K::back: {
            if (!has_player(1)) return;
            Player& p = player(1);
            if (act.at) {
                p.position = Vec2{act.x, act.y};
                p.save_location();
                p.sync_rect();
            }
            p.health = std::max<int64_t>(0, act.value);
            slot(1).dead = p.health <= 0;
            return;
        }
        case K::end:
            end_game();
            return;
    }
}

Player& World::join_player(int slot_index) {
    const Player& first = player(0);
    const Vec2 at =
        second_player_spawn(start_point_, first.rect, first.rect.w, first.rect.h, sprite_scale_,
                            walls, buy_zone_collid, bounds, shared_view ? &*shared_view : nullptr);
    Player& p = make_player(slot_index, at, sprite_scale_, weapons_);
    p.inventory->points = 0;
    emit(World_event_kind::player_joined, slot_index);
    return p;
}

void World::remove_player(int slot_index) {
    if (!has_player(slot_index)) return;
    const Player* gone = players[static_cast<size_t>(slot_index)].get();
    sprites.remove(gone);
    if (zombies)
        for (const auto& z : zombies->zombies)
            std::erase_if(z->players, [&](const Zombie_target& t) { return t.sprite == gone; });
    // His invincibility ends with him: it would give its health back to nobody.
    if (bonus)
        std::erase_if(bonus->active_effects,
                      [&](const ActiveEffect& e) { return e.target == gone; });
    players[static_cast<size_t>(slot_index)].reset();
    slot(slot_index) = Player_slot{};
    emit(World_event_kind::player_left, slot_index);
    // A player left waiting for the next round: with nobody standing, the game is over.
    bool all_dead = true;
    for (int i = 0; i < slot_count(); ++i)
        if (has_player(i)) all_dead &= slot(i).dead;
    if (all_dead && player_count() > 0 && mode == World_mode::solo) end_game();
}

void World::end_game() {
    if (game_over) return;
    game_over = true;
    World_event e;
    e.kind = World_event_kind::game_over;
    e.name = map_code;
    e.mode = mode;
    e.value = round.round;
    e.kills = kill_counter;
    e.duration_ms = now_ms();
    events.push_back(e);
}

int World::player_count() const {
    int n = 0;
    for (const auto& p : players) n += p != nullptr;
    return n;
}

std::vector<Zombie_target> World::zombie_targets() const {
    std::vector<Zombie_target> targets;
    // Over a network both players stay the zombies' targets, dead or gone (a body may be struck).
    if (mode == World_mode::coop) {
        for (int i = 0; i < slot_count(); ++i)
            if (has_player(i)) targets.push_back({&player(i), &player(i).health});
        return targets;
    }
    for (int i = 0; i < slot_count(); ++i)
        if (has_player(i) && !slot(i).dead) targets.push_back({&player(i), &player(i).health});
    if (targets.empty())
        for (int i = 0; i < slot_count(); ++i)
            if (has_player(i)) targets.push_back({&player(i), &player(i).health});
    return targets;
}

void World::retarget_zombies() {
    const std::vector<Zombie_target> targets = zombie_targets();
    for (const auto& z : zombies->zombies) z->players = targets;
}

void World::make_directors(const Data_tables& tables, double sprite_scale) {
    zombies = std::make_unique<Zombies_global>(&cues_);
    zombies->clock = &clock;
    zombies->spawners = spawners;
    zombies->update_spawner_number();
    zombies->set_nav_data(nav);
    zombies->set_sprite_scale(sprite_scale);
    bonus = std::make_unique<Bonus_global>(*zombies, player(0), *this, tables.bonus, cues_, rng,
                                           sprite_scale);
    perks_utils = std::make_shared<Perks_utils>(tables.perks, 0, 0, sprite_scale);
}

// ---------------------------------------------------------------- events

void World::emit(World_event_kind kind, int slot_index) {
    World_event e;
    e.kind = kind;
    e.slot = slot_index;
    events.push_back(std::move(e));
}

void World::Event_cues::play_purchase() {
    world_.emit(World_event_kind::purchase);
}
void World::Event_cues::play_error() {
    world_.emit(World_event_kind::refused);
}
void World::Event_cues::play_zombie_attack() {
    world_.emit(World_event_kind::zombie_strike);
}
void World::Event_cues::play_bonus() {
    world_.emit(World_event_kind::bonus_jingle);
}
void World::Event_cues::stop_bonus() {
    world_.emit(World_event_kind::bonus_jingle_stop);
}

// ---------------------------------------------------------------- the tick

std::vector<World_event> World::step(const std::vector<PlayerCommand>& commands) {
    begin_tick();
    if (!game_over) {
        // A slot's presence follows its command: that is how a replay brings a second player
        // in and out on the tick he came and went.
        for (int i = 1; i < slot_count() && i < static_cast<int>(commands.size()); ++i) {
            if (commands[size_t(i)].absent && has_player(i))
                remove_player(i);
            else if (!commands[size_t(i)].absent && !has_player(i))
                join_player(i);
        }
    }
    // Over a network the world goes on after the game's end, under both players' eyes.
    if (!game_over || mode == World_mode::coop) {
        for (const auto& p : players)
            if (p) p->save_location();
        update_round();
        const bool shared = shared_rules();
        if (shared) retarget_zombies();
        for (int i = 0; i < slot_count(); ++i) {
            if (!plays_here(i) || slot(i).dead) continue;
            apply_command(
                i, i < static_cast<int>(commands.size()) ? commands[size_t(i)] : PlayerCommand{});
        }
        keep_in_view();
        update();
        check_bullet_hits();
        if (shared) retarget_zombies();
    }
    end_tick();
    return take_events();
}

void World::begin_tick() {
    clock.advance();
    // A spent bullet was drawn once where it stopped: it goes before the next tick.
    std::erase_if(bullets, [](const Bullet& b) { return !b.is_alive(); });
}

void World::apply_command(int i, const PlayerCommand& command) {
    Player_slot& s = slot(i);
    Player& p = player(i);
    s.command = command.sanitized();
    s.aim_from = Vec2{static_cast<double>(p.rect.centerx()), static_cast<double>(p.rect.centery())};
    begin_command(s.command, i);
    if (s.command.interact) interact(i);
    fire(s.command, i);
}

void World::keep_in_view() {
    if (!shared_view || player_count() < 2) return;
    // Each player's step is held where it would take him out of the view the two share.
    for (int i = 0; i < slot_count(); ++i) {
        if (!plays_here(i)) continue;
        for (int j = 0; j < slot_count(); ++j) {
            if (j == i || !has_player(j)) continue;
            Player& mover = player(i);
            const Vec2 from = mover.old_position();
            if (from == mover.position) continue;
            const Rect at_from(static_cast<int>(from.x), static_cast<int>(from.y), mover.rect.w,
                               mover.rect.h);
            mover.position = shared_view->limit_step(from, mover.position, at_from, player(j).rect);
            mover.sync_rect();
        }
    }
}

void World::update() {
    for (Player_slot& s : slots) {
        s.show_buy_prompt = false;
        s.buy_prompt_weapon.clear();
        s.buy_prompt_price = 0;
    }

    zombies->start_tick();  // the searches that waited their turn come first
    sprites.update();

    // Collisions in order; a copy, since nothing here may change the list.
    const auto order = sprites.sprites();
    for (const auto& s : order) {
        const Vec2 step{s->position.x - s->old_position().x, s->position.y - s->old_position().y};
        bool held = false;
        if (footing.overlaps(s->feet, Zombie_footing::WALLS)) {
            s->move_back();
            held = true;
        }
        for (const BuyZone& z : buy_zone) {
            if (s->feet.colliderect(z.rect)) {
                for (int i = 0; i < slot_count(); ++i)
                    if (plays_here(i)) update_buy_prompt(i);
                break;
            }
        }
        if (footing.overlaps(s->feet, Zombie_footing::CRATES)) {
            s->move_back();
            held = true;
        }
        // A zombie keeps the part of its step along a wall or crate: steered past a corner (or
        // back to its grid from beside a crate) it would otherwise lose every step for good.
        if (held && dynamic_cast<Zombie_entity*>(s.get())) {
            footing.push(*s, step.x, step.y);
            s->sync_rect();
        }
    }

    separate_zombies();
    unstick_zombies();
    pickups();
    for (int i = 0; i < slot_count(); ++i) {
        if (!plays_here(i)) continue;
        check_tool_recuperation(i);
        check_perks_proximity(i);
        update_extraction(i);
        end_resurrection(i);
        check_hit(i);
        regen_health(i);
    }
    check_deaths();
}

void World::pickups() {
    for (int i = 0; i < slot_count(); ++i) {
        if (!plays_here(i) || slot(i).dead) continue;
        for (const auto& taken : bonus->check_recuperation(player(i))) {
            World_event e;
            e.kind = World_event_kind::pickup;
            e.slot = i;
            e.name = taken->type();
            e.x = taken->position.x;
            e.y = taken->position.y;
            events.push_back(std::move(e));
        }
    }
    for (const ActiveEffect& ended : bonus->check_effects()) {
        World_event e;
        e.kind = World_event_kind::effect_end;
        e.name = ended.type;
        events.push_back(std::move(e));
    }
    const auto expired = bonus->expired();
    for (const auto& b : expired) del_bonus(*b);
    bonus->is_finished();
}

void World::end_tick() {
    number_zombies();
    update_bullets();
    if (!game_over)
        for (int i = 0; i < slot_count(); ++i)
            if (plays_here(i) && !slot(i).dead) aim_weapon(i);
    for (int i = 0; i < slot_count(); ++i)
        if (plays_here(i)) check_tool_recuperation(i);
}

void World::aim_weapon(int i) {
    const Player_slot& s = slot(i);
    if (Weapon* weapon = player(i).weapon)
        weapon->update(s.aim_from, Vec2{s.command.aim_x, s.command.aim_y});
}

void World::separate_zombies() {
    separation_.separate(zombies->zombies, footing);
}

void World::unstick_zombies() {
    for (const auto& z : zombies->zombies) {
        if (footing.is_free_at(*z, z->position)) continue;
        const std::optional<Vec2> to = footing.nearest_free_position(*z);
        if (!to) continue;
        ++unstuck_count;
        z->position = *to;
        z->save_location();
        z->sync_rect();
        z->_path.clear();
    }
}

// ---------------------------------------------------------------- rounds

void World::start(const std::vector<Zombie_target>& targets) {
    if (started) return;
    started = true;
    zombies->generate_zombies(mode == World_mode::coop ? COOP_FIRST_WAVE : zombies->number,
                              targets);
    spawn_zombies();
}

void World::spawn_zombies() {
    for (const auto& z : zombies->zombies)
        if (!sprites.has(z.get())) sprites.add(z);
    number_zombies();
}

void World::number_zombies() {
    // Over a network each zombie has its number, which the client follows it by.
    if (mode != World_mode::coop) return;
    for (const auto& z : zombies->zombies)
        if (z->net_id == 0) z->net_id = ++next_net_id;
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
        emit(World_event_kind::wave_cleared);
    }
    if (now - last_couldown_time < couldown_round) return step;
    const Round_values v = round.next_round(zombies->number, zombies->hp, zombies->speed);
    zombies->number = v.npc;
    zombies->hp = v.hp;
    zombies->speed = v.speed;
    zombies->generate_zombies(zombies->number, targets);
    step.new_round = true;
    World_event started_event;
    started_event.kind = World_event_kind::round_start;
    started_event.value = round.round;
    events.push_back(started_event);
    if (round.round % boss_every() == 0) {
        zombies->generate_boss(targets);
        step.boss = true;
        emit(World_event_kind::boss);
    }
    round_ended = false;
    spawn_zombies();
    // A new round brings the dead back where they fell (alone, a death is the game's end).
    if (shared_rules()) {
        for (int i = 0; i < slot_count(); ++i) {
            Player_slot& s = slot(i);
            if (!has_player(i) || !s.dead) continue;
            player(i).health = 100;
            s.dead = false;
            s.prev_health = 100;
            emit(World_event_kind::revival, i);
        }
    }
    return step;
}

// ---------------------------------------------------------------- one player's rules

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

// ---------------------------------------------------------------- combat

void World::check_bullet_hits() {
    bool indexed = false;
    for (Bullet& bullet : bullets) {
        if (!bullet.alive) continue;
        if (!indexed) {
            hits_.build(zombies->zombies);  // zombies stand still while bullets are tested
            indexed = true;
        }
        const double bx = bullet.world_pos.x, by = bullet.world_pos.y;
        const int px = static_cast<int>(bx), py = static_cast<int>(by);
        // The first zombie of the list whose hit box holds the bullet.
        const int32_t zi = hits_.first_hit(px, py);
        if (zi < 0) continue;
        // Held while it is taken off the list.
        const std::shared_ptr<Zombie_entity> zombie = zombies->zombies[size_t(zi)];
        zombie->loose_hp(bullet.damage);
        bullet.alive = false;
        const int shooter = bullet._from_client ? 1 : 0;
        if (zombie->hp > 0) {
            World_event e;
            e.kind = World_event_kind::hit;
            e.slot = shooter;
            e.x = bx;
            e.y = by;
            e.damage = bullet.damage;
            events.push_back(std::move(e));
            continue;
        }
        if (zombie->type == "boss") {
            perks_utils->position = {bx, by};
            perks_utils->generate_perks(rng);
            perks_utils->set_info();
            sprites.add(perks_utils);
            perks_on_map = true;
        }
        hits_.remove(zi);
        zombies->kill_zombie(zombie.get());
        sprites.remove(zombie.get());
        ++kill_counter;
        // Points for the kill: the shooter's (a partner on another machine counts his there).
        const int points = plays_here(shooter) ? KILL_POINTS : 0;
        count_kill(*zombie, shooter, points);
        if (kill_counter % 10 == 0) spawn_bonus(bx, by);
        if (points > 0) player(shooter).inventory->update_points(points);
    }
}

void World::count_kill(const Zombie_entity& zombie, int shooter, int points) {
    World_event e;
    e.points = points;
    e.kind = World_event_kind::kill;
    e.slot = shooter;
    e.x = zombie.position.x;
    e.y = zombie.position.y;
    e.name = zombie.type;
    e.scale = zombie.sprite_scale;
    e.value = kill_counter;
    events.push_back(std::move(e));
}

void World::spawn_bonus(double x, double y) {
    auto item = bonus->generate(x, y);
    bonus->add_bonus(item);
    for (const auto& b : bonus->bonus_active)
        if (!sprites.has(b.get())) sprites.add(b);
    World_event e;
    e.kind = World_event_kind::bonus_dropped;
    e.x = x;
    e.y = y;
    e.name = item->type();
    events.push_back(std::move(e));
}

void World::del_zombie(const std::shared_ptr<Zombie_entity>& zombie) {
    zombies->kill_zombie(zombie.get());
    sprites.remove(zombie.get());
    ++kill_counter;
    count_kill(*zombie, -1, 0);
}

void World::del_bonus(Bonus& b) {
    sprites.remove(&b);
}

void World::add_effect(const ActiveEffect& effect) {
    bonus->active_effects.push_back(effect);
    World_event e;
    e.kind = World_event_kind::effect_start;
    e.name = effect.type;
    events.push_back(std::move(e));
}

}  // namespace mirelune
