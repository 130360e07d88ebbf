// A partner who lost the connection during a game comes back: the client tries the host's
// address again for a while, presenting the game's token; the host (whose transport lets in only
// that token) puts the avatar back where the partner stands, with his health.
#include "engine/clock.h"
#include "engine/log.h"
#include "game/game_multiplayer.h"

namespace mirelune {

bool GameMultiplayer::_rejoin_possible() const {
    if (!network || game_over) return false;
    return host() ? network->awaiting_rejoin() : _rejoin.active(now_ms());
}

void GameMultiplayer::_rejoin_step() {
    if (host() || !network || _remote_player_active) return;
    const int64_t now = now_ms();
    if (!_rejoin.started() && !_rejoin_over) {
        // Only a lost link is worth trying again: a host who left, or a game over, is final.
        if (game_over || network->peer_left() || network->rejoin_token().empty()) {
            _rejoin_over = true;
            return;
        }
        _rejoin.lost(now);
        log_line("[GAME] connexion perdue : nouvelles tentatives toutes les " +
                 std::to_string(REJOIN_RETRY_MS / 1000) + " s pendant " +
                 std::to_string(REJOIN_WINDOW_MS / 1000) + " s");
    }
    if (!_rejoin.started()) return;
    if (_rejoin.expired(now) || game_over) {
        _rejoin.back();
        _rejoin_over = true;
        // The loss counts from now: the partner-gone rules of a lost game take over.
        _partner_lost_at = now;
        if (network->connected()) network->stop();
        log_line("[GAME] le host n'est pas revenu : la partie continue sans lui");
        return;
    }
    if (network->connected()) {
        if (!_rejoin_hello_sent) {
            HelloMsg h;
            h.token = network->rejoin_token();
            h.x = player->position.x;
            h.y = player->position.y;
            h.health = player->health;
            network->send(h.to_json());
            _rejoin_hello_sent = true;
        }
        return;  // back once the host's first "state" arrives
    }
    _rejoin_hello_sent = false;
    if (_rejoin.due(now)) network->reconnect();
}

void GameMultiplayer::_partner_back(std::optional<std::array<double, 2>> at) {
    if (_remote_player_active) return;
    if (at) remote_player->place((*at)[0], (*at)[1]);
    if (!group->has(remote_player.get())) group->show(remote_player);
    _remote_player_active = true;
    _partner_lost_at = -1;
    _stranded_since = -1;
    _rejoin.back();
    _rejoin_hello_sent = false;
    log_line("[GAME] l'autre joueur est revenu");
}

void GameMultiplayer::_on_partner_hello(const HelloMsg& h) {
    if (_remote_player_active) return;  // a greeting meant for the lobby
    std::optional<std::array<double, 2>> at;
    if (h.x && h.y) at = std::array<double, 2>{*h.x, *h.y};
    // He comes back as he stands on his own machine, into the world's slot 1.
    if (h.health) remote_player->health = std::max<int64_t>(0, *h.health);
    Link_act back;
    back.kind = Link_act_kind::back;
    back.at = at.has_value();
    if (at) {
        back.x = (*at)[0];
        back.y = (*at)[1];
    }
    back.value = remote_player->health;
    _link(back);
    _partner_back(at);
    // What happened while he was away stays with the host.
    _pending_deaths.clear();
    // A game that ended meanwhile ends for him too (that message was lost with the link).
    if (game_over) _send(GameOverMsg{round.round, kill_counter}.to_json());
}

}  // namespace mirelune
