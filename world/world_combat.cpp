// Bullets against zombies, kills and what they drop, the power-ups' doings, and what the co-op
// partner's machine did to the host's world.
#include <algorithm>

#include "pickups/bonus.h"
#include "world/world.h"

namespace mirelune {

// Each live bullet hits at most one zombie, and a kill updates the hit grid, the zombie list, the
// sprites, the counter and the events within the same pass, so the next bullet is tested against
// what remains.
void World::check_bullet_hits() {
    bool indexed = false;
    for (Bullet& bullet : bullets) {
        if (!bullet.alive) continue;
        // Built at the first live bullet, so a tick without one skips the work.
        if (!indexed) {
            hits_.build(zombies->zombies);  // zombies stand still while bullets are tested
            indexed = true;
        }
        const double bx = bullet.world_pos.x, by = bullet.world_pos.y;
        // The cast drops the fraction: a bullet at 120.9 is tested at pixel 120.
        const int px = static_cast<int>(bx), py = static_cast<int>(by);
        // The first zombie of the list whose hit box holds the bullet.
        const int32_t zi = hits_.first_hit(px, py);
        if (zi < 0) continue;
        // Held while it is taken off the list.
        const std::shared_ptr<Zombie_entity> zombie = zombies->zombies[size_t(zi)];
        zombie->loose_hp(bullet.damage);
        // A spent bullet is only marked here; erasing it would upset the loop over the vector.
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
        // The grid's answers index straight into the zombie list, so a kill must leave both before
        // the next bullet is tested.
        hits_.remove(zi);
        // Points for the kill: the shooter's (a partner on another machine counts his there).
        const int points = plays_here(shooter) ? KILL_POINTS : 0;
        remove_killed(*zombie, shooter, points);
        // remove_killed has already counted this kill, so the 10th and 20th drop an item. Power-up
        // kills count too but never reach this test: a wipe taking the counter from 8 to 13 drops
        // nothing, and the next drop comes at 20.
        if (kill_counter % 10 == 0) spawn_bonus(bx, by);
        // Points above zero imply plays_here(shooter), so the slot does hold a player.
        if (points > 0) player(shooter).inventory->update_points(points);
    }
}

void World::remove_killed(const Zombie_entity& zombie, int shooter, int points) {
    zombies->kill_zombie(&zombie);
    sprites.remove(&zombie);
    ++kill_counter;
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

// Shooter -1 and no points: a power-up's kill advances the counter but pays nobody.
void World::del_zombie(const std::shared_ptr<Zombie_entity>& zombie) {
    remove_killed(*zombie, -1, 0);
}

// Takes away the picture only; the bonus list keeps the item until its kill is called, as the
// partner's pick-up does below.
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
            // The mark makes check_bullet_hits name slot 1 as the shooter.
            b._from_client = true;
            bullets.push_back(b);
            return;
        }
        case K::tool:
            player(0).inventory->extractor_tool = true;
            tool_is_recup = true;
            return;
        case K::bonus: {
            // This pointer keeps the item alive through its effect and its removal from both
            // lists.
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
            // Without a reported place he keeps his position, and only health and the dead flag
            // change.
            if (act.at) {
                p.position = Vec2{act.x, act.y};
                p.save_location();
                p.sync_rect();
            }
            // A negative report is stored as 0: -20 leaves him dead, 30 brings him back.
            p.health = std::max<int64_t>(0, act.value);
            slot(1).dead = p.health <= 0;
            return;
        }
        case K::end:
            end_game();
            return;
    }
}

}  // namespace mirelune
