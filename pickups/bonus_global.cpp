/*
 * Keeps the items in play and the timed effects still running. generate() only builds an item;
 * add_bonus() puts it in play, and it leaves through kill(), whether picked up or expired, so the
 * count and the jingle follow the list. check_effects() compares the records with the world's
 * clock and undoes those that are due.
 */
#include "pickups/bonus_global.h"

#include <algorithm>
#include <cmath>

#include "actors/player.h"
#include "actors/zombies_global.h"
#include "engine/random.h"
#include "engine/sound_cues.h"

namespace mirelune {

Bonus_global::Bonus_global(Zombies_global& zg, Player& p, Pickup_world& g, const Bonus_table& table,
                           Sound_cues& s, Rng& r, double scale)
    : data(&table),
      zombies_global(&zg),
      player(&p),
      game(&g),
      sound(&s),
      rng(&r),
      sprite_scale(scale) {}

std::shared_ptr<Bonus> Bonus_global::generate(double x, double y) {
    // The table holds the keys "1" to "4" (checked when it was loaded).
    const BonusRow& row = *data->find(std::to_string(rng->randint(1, 4)));
    ++bonus_id;
    return std::make_shared<Bonus>(*zombies_global, *player, *game, bonus_id, row, x, y,
                                   sprite_scale);
}

void Bonus_global::add_bonus(const std::shared_ptr<Bonus>& b) {
    // One jingle at a time: a second start would leave the first channel looping
    // with nobody left to stop it.
    if (!bonus_active.empty()) sound->stop_bonus();
    bonus_active.push_back(b);
    ++nb_active_bonus;
    sound->play_bonus();
}

std::vector<std::shared_ptr<Bonus>> Bonus_global::check_recuperation(Player& who) {
    std::vector<std::shared_ptr<Bonus>> taken;
    // kill() erases from bonus_active during the loop, so it walks a copy, whose shared pointers
    // also keep each item alive for del_bonus().
    const auto snapshot = bonus_active;
    for (const auto& b : snapshot) {
        // A square test, not a distance: offsets of 5 and 5 count, 6 and 0 do not.
        if (std::abs(who.position.x - b->position.x) <= 5 &&
            std::abs(who.position.y - b->position.y) <= 5) {
            // Set before execute(), so ammo and invincibility go to whoever took the item.
            b->player = &who;
            b->execute();
            kill(*b);
            game->del_bonus(*b);
            taken.push_back(b);
        }
    }
    return taken;
}

std::vector<ActiveEffect> Bonus_global::check_effects() {
    std::vector<ActiveEffect> ended;
    const auto snapshot = active_effects;
    const int64_t now = game->world_ms();
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const ActiveEffect& e = snapshot[i];
        // An end time equal to now is already over: a carnage started at 10000 ends at 40000.
        if (e.end_time > now) continue;
        if (e.type == "carnage") {
            // Zombies that joined the list during the effect get this value too.
            for (const auto& z : zombies_global->zombies) z->hp = zombies_global->hp;
        } else if (e.type == "invicible") {
            (e.target ? e.target : player)->health = e.original_health;
        }
        ended.push_back(e);
        // Remove this very record (equal records may be running side by side).
        auto it =
            std::find_if(active_effects.begin(), active_effects.end(), [&](const ActiveEffect& a) {
                return a.type == e.type && a.end_time == e.end_time &&
                       a.original_health == e.original_health;
            });
        if (it != active_effects.end()) active_effects.erase(it);
    }
    return ended;
}

std::vector<std::shared_ptr<Bonus>> Bonus_global::expired() const {
    std::vector<std::shared_ptr<Bonus>> out;
    for (const auto& b : bonus_active)
        if (b->duration <= 0) out.push_back(b);
    return out;
}

void Bonus_global::is_finished() {
    // expired() returns its own list, so kill() can erase from bonus_active meanwhile.
    for (const auto& b : expired()) kill(*b);
}

void Bonus_global::kill(const Bonus& b) {
    auto it = std::find_if(bonus_active.begin(), bonus_active.end(),
                           [&](const auto& p) { return p.get() == &b; });
    // An item already gone leaves the count and the jingle untouched, so killing it twice is
    // harmless.
    if (it == bonus_active.end()) return;
    // This may release the item's last owner, so b is not read afterwards.
    bonus_active.erase(it);
    --nb_active_bonus;
    sound->stop_bonus();
    // Another item may still lie on the ground: keep its jingle going.
    if (!bonus_active.empty()) sound->play_bonus();
}

}  // namespace mirelune
