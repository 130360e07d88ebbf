// The host's own part of the co-op game: rounds with two targets, and the client's messages.
#include <algorithm>

#include "actors/weapon.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "game/game_multiplayer.h"
#include "net/drop_log.h"

namespace mirelune {

void GameMultiplayer::update_round() {
    // The client's rounds are the host's; on the host the pause's sound, the boss's message
    // and the dead brought back come as events.
    if (host()) Game::update_round();
}

void GameMultiplayer::_refill_client_shots() {
    ClientFire& f = _client_fire;
    const std::pair<std::string, int> weapon{remote_player->weapon_category,
                                             remote_player->weapon_id};
    if (f.tokens < 0 || f.weapon != weapon) {
        // The avatar's weapon is always one of the table's (the reader's fallback is handgun 1).
        int magazine = 1, interval = 1;
        for (const WeaponRow& row : weapons_data->rows) {
            if (row.category != weapon.first || row.id != weapon.second) continue;
            magazine = std::max(1, row.magazine_size);
            // One trigger pull a frame for a semi-automatic weapon, bursts spaced, automatic
            // fire at its rate.
            if (weapon.second == Weapon::BURST_ID)
                interval = Weapon::BURST_SPACING;
            else if (row.automatic)
                interval = Weapon::FIRE_RATE;
            break;
        }
        f.weapon = weapon;
        f.capacity = magazine;
        f.per_frame = 1.0 / interval;
        // A weapon taken up keeps the shots left, up to its own magazine.
        f.tokens = f.tokens < 0 ? f.capacity : std::min(f.tokens, f.capacity);
    }
    f.tokens = std::min(f.capacity, f.tokens + f.per_frame);
}

bool GameMultiplayer::_take_client_shot() {
    if (_client_fire.tokens < 0) _refill_client_shots();
    if (_client_fire.tokens < 1.0) return false;
    _client_fire.tokens -= 1.0;
    return true;
}

void GameMultiplayer::_link(const Link_act& given) {
    Link_act act = given;
    act.after = stepped_;
    world->apply_link_act(act);
    if (recorder && !recorder->finished()) _link_acts.push_back(act);
}

void GameMultiplayer::_handle_host_message(const Message& m) {
    const std::string type = message_type(m);
    if (type == InputMsg::TYPE) {
        const InputMsg in = InputMsg::from_json(m, tables);
        remote_player->update_state(
            in.x.value_or(remote_player->position.x), in.y.value_or(remote_player->position.y),
            in.direction, in.weapon_angle, in.weapon.category, in.weapon.id, in.client_anim_frame);
        // His machine moves him: the world's slot stands where it says.
        Link_act place;
        place.kind = Link_act_kind::place;
        place.x = remote_player->position.x;
        place.y = remote_player->position.y;
        place.value = remote_player->direction == "right" ? 1 : 0;
        _link(place);
    } else if (type == BulletMsg::TYPE) {
        std::string error;
        const auto b = BulletMsg::from_json(m, tables, &error);
        if (!b) {
            log_line("[GAME] bullet msg invalide : " + error);
            return;
        }
        if (!_take_client_shot()) {
            log_drop("client_bullets",
                     "[NET] balles du client au-dela de ce que son arme peut tirer : ignorees");
            return;
        }
        Link_act shot;
        shot.kind = Link_act_kind::shot;
        shot.x = b->wx;
        shot.y = b->wy;
        shot.angle = b->angle;
        shot.value = b->damage;
        _link(shot);
        if (b->cat) sound->play_shoot(*b->cat);
    } else if (type == ToolPickupMsg::TYPE) {
        _link(Link_act{Link_act_kind::tool});
    } else if (type == BonusCollectMsg::TYPE) {
        const BonusCollectMsg c = BonusCollectMsg::from_json(m);
        std::shared_ptr<Bonus> item;
        for (const auto& b : bonus->bonus_active)
            if (b->id == c.bonus_id) {
                item = b;
                break;
            }
        if (!item) return;  // already gone on the host
        // Only the world-wide effects run here; the client keeps ammunition and invincibility
        // for itself. Checking the item's own type too keeps a wrong "btype" from applying a
        // personal effect to the host's player.
        const auto world_effect = [](const std::string& t) {
            return t == "carnage" || t == "annihilation";
        };
        Link_act taken;
        taken.kind = Link_act_kind::bonus;
        taken.value = c.bonus_id;
        taken.effect = world_effect(c.btype) && world_effect(item->type());
        _link(taken);
    } else if (type == HelloMsg::TYPE) {
        _on_partner_hello(HelloMsg::from_json(m));
    } else if (type == PerksExtractMsg::TYPE) {
        _link(Link_act{Link_act_kind::heart});
    }
    // Anything else (a "state" echoed back, unknown types, no type) is not for the host.
}

}  // namespace mirelune
