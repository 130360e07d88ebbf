// The client's own part of the co-op game: its share of the frame, the host's messages, and the
// zombies, power-ups and heart it shows after the host's "state".
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "engine/clock.h"
#include "engine/errors.h"
#include "engine/log.h"
#include "game/game_multiplayer.h"
#include "net/drop_log.h"

namespace mirelune {

// One client step: moves the own player, rebuilds the buy prompt, advances the avatar and the
// zombies by a frame, then handles pickups, health and the extraction. The death check comes last,
// so it sees the health all of these leave behind.
void GameMultiplayer::_client_update() {
    if (!player_dead) {
        player->update();
        // The feet are tested after the move, so a collision undoes a step already taken. Walls
        // and buy zones are separate lists, each with its own test.
        if (player->feet.collidelist(world->walls) != -1) player->move_back();
        if (player->feet.collidelist(world->buy_zone_collid) != -1) player->move_back();
    }
    // The prompt is cleared in each step and filled again only while the feet touch a zone, so
    // walking away removes it.
    show_buy_prompt = false;
    buy_prompt_weapon.clear();
    buy_prompt_price = 0;
    for (const BuyZone& z : world->buy_zone) {
        if (player->feet.colliderect(z.rect)) {
            update_buy_prompt();
            break;
        }
    }
    if (_remote_player_active) remote_player->update();
    for (const auto& z : _visual_zombies) z->update();
    check_tool_recuperation();
    check_perks_proximity();
    _check_client_bonus_recuperation();
    bonus->check_effects();
    _regen_health();
    _decay_damage_flash();
    if (const auto done = _finish_extraction()) {
        if (group->has(perks_utils.get())) {
            group->remove(perks_utils.get());
            // These are the coordinates _sync_heart copied from the host's message, so its exact
            // comparison of doubles can recognise the same heart. If a state has already taken the
            // heart off, nothing is remembered, but the host is still told and the perk still
            // handled.
            _extracted_heart =
                std::make_tuple(perks_utils->position.x, perks_utils->position.y, perks_utils->id);
        }
        perks_on_map = false;
        _send(PerksExtractMsg{}.to_json());
        _on_perk_extracted(done->perk_id, done->added);
    }
    check_player_death();
}

void GameMultiplayer::_handle_client_message(const Message& m) {
    const std::string type = message_type(m);
    if (type == StateMsg::TYPE) {
        const StateMsg s = StateMsg::from_json(m, tables);
        // The host's first word after a return: the partner is on the map again.
        if (!_remote_player_active && _rejoin.started() && net_connected())
            _partner_back(s.host_pos);
        if (s.dropped_entries > 0)
            log_line("[GAME] state msg : " + std::to_string(s.dropped_entries) +
                     " entree(s) invalide(s) ignoree(s)");
        _handle_state(s);
    } else if (type == GameOverMsg::TYPE) {
        // A repeated message is ignored, so the round and kills of the first one stay on screen.
        if (game_over) return;
        const GameOverMsg g = GameOverMsg::from_json(m);
        game_over = true;
        if (g.round) round.round = *g.round;
        if (g.kills) kill_counter = *g.kills;
        sound->stop();
    } else if (type == ToolPickupMsg::TYPE) {
        player->inventory->extractor_tool = true;
        tool_is_recup = true;
    } else if (type == RespawnMsg::TYPE) {
        // A living player keeps his health. A state with a higher round may already have revived
        // him, and then this changes nothing.
        if (player_dead) {
            player->health = 100;
            player_dead = false;
        }
    } else if (type == PointsAwardMsg::TYPE) {
        // A peer repeating awards must not overflow the points.
        Inventory& inv = *player->inventory;
        // Caps the award at the room left below the largest int: with 2147483600 points, an award
        // of 100 adds 47. Negative points count as 0 here, because subtracting them would itself
        // overflow.
        inv.update_points(std::min(PointsAwardMsg::from_json(m).amount,
                                   std::numeric_limits<int>::max() - std::max(inv.points, 0)));
    }
    // "boss_spawned", "boss_killed", "bonus_appeared" and anything else: nothing to do.
}

// Applies one snapshot of the host's world. Fields the message may omit fall back to what the
// client has now: the avatar stays where it stands and the player's own health is passed back
// unchanged.
void GameMultiplayer::_handle_state(const StateMsg& s) {
    // The stamp is recorded before the entries are applied, since the zombie sprites hold a
    // pointer to this timeline.
    _state_timeline.on_message(s.host_time, now_ms());
    const auto pos = s.host_pos.value_or(
        std::array<double, 2>{remote_player->position.x, remote_player->position.y});
    remote_player->update_state(pos[0], pos[1], s.host_direction, s.host_weapon_angle,
                                s.host_weapon.category, s.host_weapon.id, s.host_anim_frame);
    remote_player->health = s.host_health;
    _update_health_from_network(s.client_health.value_or(player->health));
    if (s.kill_counter) kill_counter = *s.kill_counter;
    _sync_visual_zombies(s.zombies);
    _start_death_animations(s.zombie_deaths);
    _sync_client_bonuses(s.bonuses);
    _sync_heart(s);
    if (s.round) {
        // Compared before the round is overwritten: going from 4 to 5 revives a dead player, while
        // further states saying 5 do not. This runs after the health from the message was applied,
        // so the 100 below is what remains.
        const bool higher = *s.round > round.round;
        round.round = *s.round;
        // The new round brings a dead player back (the host says so with "respawn" too).
        if (higher && player_dead) {
            player->health = 100;
            player_dead = false;
        }
    }
    if (s.host_shot && !s.host_shot->empty()) sound->play_shoot(*s.host_shot);
}

void GameMultiplayer::_start_death_animations(const std::vector<DeathEntry>& deaths) {
    const int zoom = map_renderer->zoom();
    for (const DeathEntry& d : deaths) {
        const auto strip = _death_sheets.find(d.type);
        // An unknown type skips only its own entry, whereas a full list ends the loop, as no later
        // entry could fit either.
        if (strip == _death_sheets.end()) continue;
        if (_death_anims.size() >= MAX_DEATH_ANIMS) {
            log_drop("death_anims",
                     "[NET] morts de zombies au-dela de ce que le jeu peut "
                     "produire : animations ignorees");
            break;
        }
        _death_anims.emplace_back(strip->second, d.x, d.y, zoom, d.ss);
    }
}

// Brings the single heart object in line with the host: shown, removed or moved. Whether it is on
// the map now is read from the sprite group, not from perks_on_map.
void GameMultiplayer::_sync_heart(const StateMsg& s) {
    if (_extracted_heart) {
        // Until the host's states stop listing the heart used up here, they are older than our
        // "perks_extract". A heart elsewhere or with another perk is a new boss's.
        if (s.perks_on_map &&
            *_extracted_heart == std::make_tuple(s.perks_x, s.perks_y, s.perks_id))
            return;
        // The same message then goes on below, so a new boss's heart appears at once instead of
        // waiting for the next state.
        _extracted_heart.reset();
    }
    Perks_utils& heart = *perks_utils;
    const bool shown = group->has(&heart);
    if (s.perks_on_map && !shown) {
        // The id is set before set_info(), which takes no argument and so has only the heart's own
        // fields to go by.
        heart.id = s.perks_id;
        heart.position = {s.perks_x, s.perks_y};
        heart.set_info();
        group->show(perks_utils);
        perks_on_map = true;
    } else if (!s.perks_on_map && shown) {
        group->remove(&heart);
        perks_on_map = false;
    } else if (s.perks_on_map) {
        heart.position = {s.perks_x, s.perks_y};
        if (s.perks_id != heart.id) {
            heart.id = s.perks_id;
            heart.set_info();
        }
        heart.sync_rect();
    }
}

// Returns the frames for a type at the current sprite scale, loading them once per pair of the
// two. The result is null when the assets could not be loaded, so callers test it before use.
std::shared_ptr<const Zombie_frames> GameMultiplayer::_get_visual_zombie_frames(
    const std::string& type) {
    const auto key = std::make_pair(type, info.sprite_scale);
    if (auto it = _zombie_frames_cache.find(key); it != _zombie_frames_cache.end())
        return it->second;
    std::shared_ptr<const Zombie_frames> frames;
    try {
        frames = zombie_frames(type, info.sprite_scale);
    } catch (const AssetError& e) {
        log_line(std::string("[WARN] ") + e.what());
    }
    _zombie_frames_cache.emplace(key, frames);  // absent frames are not tried again
    return frames;
}

// The caller has to add the sprite to _visual_zombies and, when matching by id, set its net_id.
// Without frames the width and height keep their defaults.
std::shared_ptr<VisualZombie> GameMultiplayer::_new_visual_zombie(const ZombieEntry& e) {
    auto z = std::make_shared<VisualZombie>();
    z->sprite_scale = info.sprite_scale;
    z->timeline = &_state_timeline;
    z->zombie_type = e.type;
    z->frames = _get_visual_zombie_frames(e.type);
    z->shown_frame = -1;
    if (z->frames) {
        z->width = (*z->frames)[0].width();
        z->height = (*z->frames)[0].height();
    }
    z->place(e.x, e.y);
    group->show(z);
    return z;
}

void GameMultiplayer::_show_zombie_entry(VisualZombie& z, const ZombieEntry& e, bool glide) {
    // Matching by place can hand a sprite an entry of another type, so frames and size are
    // exchanged here. If the new type has no frames, the old size stays.
    if (e.type != z.zombie_type) {
        z.zombie_type = e.type;
        z.frames = _get_visual_zombie_frames(e.type);
        if (z.frames) {
            z.width = (*z.frames)[0].width();
            z.height = (*z.frames)[0].height();
        }
    }
    z.shown_frame = frame_index(e.frame);
    if (glide)
        z.update_position(e.x, e.y);
    else
        z.place(e.x, e.y);
}

// Makes the sprites match the host's list, in the host's order. With sprites 1, 2, 3 and entries
// 2, 3, 4, sprites 2 and 3 glide on, 4 is created and 1 is removed.
void GameMultiplayer::_sync_visual_zombies(const std::vector<ZombieEntry>& entries) {
    // With an id on every entry each sprite follows its own zombie and glides; without (an
    // older host) or with an id given twice, sprites are matched by place in the list and
    // jump to their entry, since a glide could carry one zombie's sprite to another's place.
    std::unordered_set<int64_t> ids;
    ids.reserve(entries.size());
    bool by_id = true;
    for (const ZombieEntry& e : entries)
        if (!e.id || !ids.insert(*e.id).second) {
            by_id = false;
            break;
        }
    if (!by_id) {
        // Surplus sprites leave from the back: with five sprites and three entries, the last two
        // go.
        while (_visual_zombies.size() > entries.size()) {
            group->remove(_visual_zombies.back().get());
            _visual_zombies.pop_back();
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i == _visual_zombies.size())
                _visual_zombies.push_back(_new_visual_zombie(entries[i]));
            // A sprite matched by place belongs to no particular zombie. Without an id, the next
            // message that matches by id discards it instead of gliding it to a stranger's
            // position.
            _visual_zombies[i]->net_id.reset();
            _show_zombie_entry(*_visual_zombies[i], entries[i], false);
        }
        return;
    }
    std::unordered_map<int64_t, std::shared_ptr<VisualZombie>> previous;
    previous.reserve(_visual_zombies.size());
    // Sprites that cannot be found by id leave the group now, because clearing the vector below
    // loses track of them.
    for (const auto& z : _visual_zombies)
        if (!z->net_id || !previous.try_emplace(z->net_id.value_or(0), z).second)
            group->remove(z.get());
    _visual_zombies.clear();
    _visual_zombies.reserve(entries.size());
    for (const ZombieEntry& e : entries) {
        const auto it = previous.find(e.id.value_or(0));  // every entry has one (by_id)
        if (it == previous.end()) {
            // A new id appears where the host put it.
            auto z = _new_visual_zombie(e);
            z->net_id = e.id;
            _show_zombie_entry(*z, e, false);
            _visual_zombies.push_back(std::move(z));
            continue;
        }
        _show_zombie_entry(*it->second, e, true);
        _visual_zombies.push_back(std::move(it->second));
        // Erasing each matched sprite leaves in the map only those the host no longer lists, which
        // the last loop takes off.
        previous.erase(it);
    }
    for (const auto& [id, z] : previous) group->remove(z.get());  // zombies gone on the host
}

void GameMultiplayer::_take_off_client_bonus(const std::shared_ptr<Bonus>& item) {
    group->remove(item.get());
    auto& active = bonus->bonus_active;
    const auto it = std::find(active.begin(), active.end(), item);
    // The counter goes down only if the item was really in the active list, so a second call for
    // the same item does not count twice.
    if (it != active.end()) {
        active.erase(it);
        bonus->nb_active_bonus = std::max(0, bonus->nb_active_bonus - 1);
    }
}

// Drops the power-ups the host no longer lists, then moves the known ones and creates the new
// ones. Removal comes first, which frees room under MAX_SHOWN_BONUSES for new entries in the same
// message.
void GameMultiplayer::_sync_client_bonuses(const std::vector<BonusEntry>& entries) {
    std::set<int> listed;
    for (const BonusEntry& e : entries) listed.insert(e.id);
    for (auto it = _client_bonus_sprites.begin(); it != _client_bonus_sprites.end();) {
        if (listed.count(it->first)) {
            ++it;
            continue;
        }
        // The call receives a reference into the map, so the map entry may be erased only
        // afterwards.
        _take_off_client_bonus(it->second);
        it = _client_bonus_sprites.erase(it);
    }
    // A collected id is remembered as long as the host lists it, so states built before he heard
    // of the pickup cannot bring it back. Once it is gone from the list, the id is forgotten.
    std::erase_if(_collected_bonus_ids, [&](int id) { return !listed.count(id); });

    for (const BonusEntry& e : entries) {
        if (_collected_bonus_ids.count(e.id)) continue;
        auto have = _client_bonus_sprites.find(e.id);
        if (have != _client_bonus_sprites.end()) {
            Bonus& item = *have->second;
            item.position = {e.x, e.y};
            item.sync_rect();
            continue;
        }
        if (_client_bonus_sprites.size() >= MAX_SHOWN_BONUSES) {
            log_drop("bonuses", "[NET] power-ups au-dela de ce que le jeu peut produire : ignores");
            continue;
        }
        const BonusRow* row = bonus_data->find(e.bkey);
        if (!row) row = bonus_data->find_type(e.btype);
        if (!row) continue;  // a power-up this game does not have: not shown
        std::shared_ptr<Bonus> item;
        try {
            item = std::make_shared<Bonus>(*zombies, *player, *world, e.id, *row, e.x, e.y,
                                           info.sprite_scale);
        } catch (const AssetError& err) {
            // Nothing is remembered about the failure, so the next state listing this power-up
            // tries to create it again, unlike the cached zombie frames.
            log_line(std::string("[WARN] ") + err.what());
            continue;
        }
        // The map, the sprite group and the active list with its counter must agree.
        // _take_off_client_bonus undoes all but the map, which its callers handle.
        _client_bonus_sprites[e.id] = item;
        group->show(item);
        bonus->bonus_active.push_back(item);
        ++bonus->nb_active_bonus;
    }
}

void GameMultiplayer::_check_client_bonus_recuperation() {
    // A copy, because taking an item off erases it from bonus_active. Its shared pointers also
    // keep the item alive after the map and the list have let go of it.
    const auto snapshot = bonus->bonus_active;
    for (const auto& item : snapshot) {
        // The reach is a square: an offset of 5 on both axes still collects, 5.1 on either does
        // not.
        if (std::abs(player->position.x - item->position.x) > 5 ||
            std::abs(player->position.y - item->position.y) > 5)
            continue;
        const std::string type = item->type();
        // Only these two types take effect here; the others are just reported to the host and
        // taken off the map.
        if (type == "full_ammo")
            item->full_ammo();
        else if (type == "invicible")
            item->invicible();
        _send(BonusCollectMsg{item->id, type}.to_json());
        _collected_bonus_ids.insert(item->id);
        _client_bonus_sprites.erase(item->id);
        _take_off_client_bonus(item);
        return;  // at most one per frame
    }
}

}  // namespace mirelune
