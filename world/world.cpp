/*
 * Builds the world from a parsed map and drives it in fixed ticks. Each tick settles who is
 * present, moves the clock, runs the round, applies the commands, then moves and collides the
 * sprites, tests the bullets and turns the weapons. What happens on the way is appended to one
 * event list, which step() hands out and empties. Zombies and power-up effects hold raw pointers
 * to players, so a slot may be emptied only after those pointers are dropped.
 */
#include "world/world.h"

#include <algorithm>
#include <cmath>

#include "engine/errors.h"
#include "engine/tmx_values.h"
#include "world/second_player.h"

namespace mirelune {

std::optional<int> BuyZone::weapon_id() const {
    // Untyped properties come as text; a whole number still names a weapon.
    return property_as_int(properties, "weapons");
}

// `buy_zone` and `buy_zone_collid` are filled in pairs: entry i of both is the same crate. Objects
// of other types are passed over.
MapObstacles collect_map_obstacles(const std::vector<TmxObject>& objects) {
    MapObstacles out;
    for (const TmxObject& o : objects) {
        if (o.type == "collision") {
            out.walls.push_back(Rect::from_floats(o.x, o.y, o.width, o.height));
        } else if (o.type == "buy_zone") {
            // Truncate the crate first, then grow it: 2 pixels left and top, 4 right and bottom.
            const Rect crate = Rect::from_floats(o.x, o.y, o.width, o.height);
            // A crate at (100, 40) of 16 x 16 gives a zone at (98, 38) of 22 x 22, whose right
            // edge is 120 against the crate's 116. The rim lets feet stand in the zone without
            // touching the crate, which would push them back.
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

// At least one slot is made, even for a count of 0 or less, so slot 0 can be indexed. `slots`
// takes its size from `players`, which works because the class declares `players` first.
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
    // The footing is given the address of the member `nav`, so the grid is built first and has to
    // stay in place as long as the footing is used.
    footing = Zombie_footing(bounds, walls, buy_zone_collid, &nav);
    for (const TmxObject& o : map.objects) {
        if (o.type == "spawners") spawners.push_back(Vec2{o.x, o.y});
        if (o.name == "tool") tool_spawner.push_back(o);
    }
    // Refused here because the game's constructor draws an index from 0 to size - 1, a range that
    // an empty list doesn't have.
    if (tool_spawner.empty()) throw AssetError(map_path, "no object named \"tool\"");
}

// The other constructor runs first, so the obstacles, grid and tool spots are ready here. The
// steps below depend on their order: the directors need slot 0's player, and the search budget
// needs the zombie director.
World::World(const TmxMap& map, const std::string& map_path,
             const std::shared_ptr<const Data_tables>& tables, const World_setup& setup)
    : World(map, map_path, setup.seed, setup.slots) {
    mode = setup.mode;
    map_code = setup.map_code;
    // (The map reader's own search is not in the rules' libraries.)
    const auto start_at = std::find_if(map.objects.begin(), map.objects.end(),
                                       [](const TmxObject& o) { return o.name == "player"; });
    const TmxObject* start = start_at == map.objects.end() ? nullptr : &*start_at;
    if (!start) throw AssetError(map_path, "no object named \"player\"");
    // This pointer leads to the weapons but shares ownership of the whole tables, so they stay
    // alive as long as anyone holds the weapons.
    make_player(0, Vec2{start->x, start->y}, setup.sprite_scale,
                std::shared_ptr<const Weapons_table>(tables, &tables->weapons));
    // With three spots the draw is 0, 1 or 2. It takes from the world's seeded generator, so a
    // draw added before it would change where the same seed puts the tool.
    tool_position = tool_spawner[static_cast<size_t>(
        rng.randint(0, static_cast<int>(tool_spawner.size()) - 1))];
    make_directors(*tables, setup.sprite_scale);
    zombies->_nav->queue().set_budget(Search_queue::TICK_BUDGET);
}

World::~World() = default;

// ---------------------------------------------------------------- the players' slots

Player& World::make_player(int slot_index, Vec2 start, double sprite_scale,
                           std::shared_ptr<const Weapons_table> weapons) {
    // An index out of range throws here, before anything has changed. A player already in the slot
    // leaves the sprites while his pointer is still good, since the assignment below may free him.
    auto& at = players.at(static_cast<size_t>(slot_index));
    if (at) sprites.remove(at.get());
    // Kept for join_player() and make_remote_player(), which build later players from it. The copy
    // must come before `weapons` is moved into the player below.
    weapons_ = weapons;
    sprite_scale_ = sprite_scale;
    if (slot_index == 0) start_point_ = start;
    at = std::make_shared<Player>(start.x, start.y, cues_, clock, sprite_scale, std::move(weapons));
    Player_slot& s = slot(slot_index);
    // The whole slot starts afresh, `dead` and `remote` included, so a caller that wants either
    // set does it after this call.
    s = Player_slot{};
    s.prev_health = at->health;
    // A player who comes in at 60000 ms with a timer of 0 would seem long overdue for
    // regeneration, so later slots count from now.
    s.regen_timer = slot_index == 0 ? 0 : now_ms();
    sprites.add(at);
    return *at;
}

Vec2 World::partner_start() const {
    return Vec2{player(0).position.x + SECOND_PLAYER_OFFSET, player(0).position.y};
}

// make_player() puts him among the sprites and clears the slot, so both are corrected afterwards:
// he is taken out again, and only then marked remote.
Player& World::make_remote_player(int slot_index, Vec2 at) {
    Player& p = make_player(slot_index, at, sprite_scale_, weapons_);
    sprites.remove(&p);
    slot(slot_index).remote = true;
    return p;
}

// Slot 0 must hold a player, as his rect and the remembered start point decide where the new one
// stands. Without a shared view the spawn search gets a null view.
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
    // The zombies' target lists point straight at the player and his health, so they are pruned
    // before the reset below can free him. Before the directors exist there is nothing to prune.
    if (zombies)
        for (const auto& z : zombies->zombies)
            std::erase_if(z->players, [&](const Zombie_target& t) { return t.sprite == gone; });
    // His invincibility ends with him: it would give its health back to nobody.
    if (bonus)
        std::erase_if(bonus->active_effects,
                      [&](const ActiveEffect& e) { return e.target == gone; });
    // From here `gone` may dangle, so everything that compares against it comes earlier.
    players[static_cast<size_t>(slot_index)].reset();
    slot(slot_index) = Player_slot{};
    emit(World_event_kind::player_left, slot_index);
    // A player left waiting for the next round: with nobody standing, the game is over.
    bool all_dead = true;
    for (int i = 0; i < slot_count(); ++i)
        if (has_player(i)) all_dead &= slot(i).dead;
    // If slot 0 is dead and waiting when the living slot 1 leaves, only dead players remain and
    // the game ends. The count guards the case of no players at all, where `all_dead` is still
    // true because nobody was looked at.
    if (all_dead && player_count() > 0 && mode == World_mode::solo) end_game();
}

// Only the first call counts, so the totals are recorded once. In solo, step() then skips the
// round, commands and collisions, while the clock and the bullets go on.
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

// The targets hold addresses inside the players, so a list is good only until a slot is emptied or
// refilled.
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
    // With everyone dead the dead are listed after all, so the list is empty only when no slot
    // holds a player.
    if (targets.empty())
        for (int i = 0; i < slot_count(); ++i)
            if (has_player(i)) targets.push_back({&player(i), &player(i).health});
    return targets;
}

// Each zombie gets its own list, replaced whole. The zombie director must exist.
void World::retarget_zombies() {
    const std::vector<Zombie_target> targets = zombie_targets();
    for (const auto& z : zombies->zombies) z->players = targets;
}

// The power-up director is built on the zombie director and slot 0's player, so both must be there
// first.
void World::make_directors(const Data_tables& tables, double sprite_scale) {
    zombies = std::make_unique<Zombies_global>(&cues_, clock);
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

// These cues carry no slot: the event says what sounded, not for whom.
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
    if (!game_over) {
        // A slot's presence follows its command: that is how a replay brings a second player
        // in and out on the tick he came and went. It comes before the clock moves on, where a
        // screen between ticks brings him in or leaves him out.
        for (int i = 1; i < slot_count() && i < static_cast<int>(commands.size()); ++i) {
            // Slot 0 is outside this loop, so a command neither brings him in nor removes him. A
            // slot beyond the end of `commands` keeps its player, who then gets a default command
            // below.
            if (commands[size_t(i)].absent && has_player(i))
                remove_player(i);
            else if (!commands[size_t(i)].absent && !has_player(i))
                join_player(i);
        }
    }
    begin_tick();
    // Over a network the world goes on after the game's end, under both players' eyes.
    if (!game_over || mode == World_mode::coop) {
        // Saved before anyone walks: keep_in_view() and the collisions measure the tick's step
        // from this position.
        for (const auto& p : players)
            if (p) p->save_location();
        // Comes before the commands, so a player revived by a new round already acts in this tick.
        update_round();
        const bool shared = shared_rules();
        // A lone solo player's zombies keep the targets they were generated with, which is why
        // remove_player() prunes the lists itself.
        if (shared) retarget_zombies();
        for (int i = 0; i < slot_count(); ++i) {
            if (!plays_here(i) || slot(i).dead) continue;
            apply_command(
                i, i < static_cast<int>(commands.size()) ? commands[size_t(i)] : PlayerCommand{});
        }
        keep_in_view();
        update();
        // Bullets fly on only in end_tick(), so a new shot is tested where it was fired before it
        // first moves.
        check_bullet_hits();
        // Repeated because players may have died in update().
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

// The caller makes sure the slot holds a living local player. The centre is noted before the walk
// moves him, and interaction comes before the shot, so a purchase is settled by the time he fires.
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
            // The rect is rebuilt where the step began, since the mover's own rect belongs to the
            // new position.
            const Rect at_from(static_cast<int>(from.x), static_cast<int>(from.y), mover.rect.w,
                               mover.rect.h);
            // Slots are held in turn: slot 0 against slot 1's full step, then slot 1 against slot
            // 0's corrected place. That is why the rect is synced at once.
            mover.position = shared_view->limit_step(from, mover.position, at_from, player(j).rect);
            mover.sync_rect();
        }
    }
}

void World::update() {
    // A prompt lasts one tick: it is cleared here and raised again below if it still applies.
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
        // Taken before any move_back(), which would wipe out the difference.
        const Vec2 step{s->position.x - s->old_position().x, s->position.y - s->old_position().y};
        bool held = false;
        if (footing.overlaps(s->feet, Zombie_footing::WALLS)) {
            s->move_back();
            held = true;
        }
        for (const BuyZone& z : buy_zone) {
            if (s->feet.colliderect(z.rect)) {
                // Any sprite in a zone, a zombie too, refreshes the prompts of all local players.
                // The refresh isn't given the zone, so the first match is enough.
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

    // Separation moves zombies after their collisions, so the check for free ground follows it.
    separate_zombies();
    unstick_zombies();
    pickups();
    for (int i = 0; i < slot_count(); ++i) {
        if (!plays_here(i)) continue;
        check_tool_recuperation(i);
        check_perks_proximity(i);
        update_extraction(i);
        end_resurrection(i);
        // Hits are looked for before regeneration, which could hide them: from 75, a blow of 20
        // leaves 55, and 25 back makes 80, which no longer looks like a loss.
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
    // Held in a local list because del_bonus() takes items off the map while the loop runs.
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
        // With no free spot to be found, the zombie stays where it is and isn't counted.
        if (!to) continue;
        ++unstuck_count;
        z->position = *to;
        // The saved location moves too, or the next move_back() could return the zombie to the
        // blocked spot. Its path is dropped because it was planned from there.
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

// Zombies already among the sprites are skipped, so a repeated call adds nothing twice and keeps
// their order.
void World::spawn_zombies() {
    for (const auto& z : zombies->zombies)
        if (!sprites.has(z.get())) sprites.add(z);
    number_zombies();
}

void World::number_zombies() {
    // Over a network each zombie has its number, which the client follows it by.
    if (mode != World_mode::coop) return;
    // 0 means not numbered yet. Numbers start at 1 and run on through the waves: after a wave of
    // eight, the next zombie is 9.
    for (const auto& z : zombies->zombies)
        if (z->net_id == 0) z->net_id = ++next_net_id;
}

// Called every tick. If the wave is first found empty at 10000 ms, that call reports it cleared,
// and with a pause of 3000 the call at 13000 ms brings the next wave. The calls between return an
// empty step.
World::Round_step World::update_round(const std::vector<Zombie_target>& targets) {
    Round_step step;
    if (!zombies->zombies.empty()) {
        // Zombies that appear during the pause cancel it, and it starts over once they are gone.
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
    // The new values are stored back in the director, so each round builds on the one before.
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
    // Solo bosses come in rounds 3, 6 and 9, co-op ones in 6 and 12. The boss is generated before
    // spawn_zombies(), which puts the director's new zombies among the sprites.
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
            // Raised with the health: if it stayed at 0, a first blow from 100 to 80 would not be
            // below it and would pass unnoticed.
            s.prev_health = 100;
            emit(World_event_kind::revival, i);
        }
    }
    return step;
}

}  // namespace mirelune
