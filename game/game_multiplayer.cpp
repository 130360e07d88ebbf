// The co-op game: construction, the frame loop, input, the death rules, the HUD additions and
// the perk notice, shared by both roles.
#include "game/game_multiplayer.h"

#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "engine/frame_stats.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/window.h"
#include "net/network_host.h"
#include "ui/palette.h"
#include "ui/text_draw.h"
#include "ui/translation.h"

namespace mirelune {
namespace {
const Color PARTNER_BLUE(100, 160, 255);
const Color ONLINE_GREEN(50, 220, 80);
const Color OFFLINE_RED(220, 50, 50);
const Color GONE_TITLE(255, 110, 90);
const Color GONE_TEXT(235, 235, 235);
constexpr int HUD_RIGHT_MARGIN = 20;
}  // namespace

GameMultiplayer::GameMultiplayer(int screen_w, int screen_h, std::shared_ptr<NetworkManager> net,
                                 bool role, const std::optional<std::string>& requested_map)
    : Game(screen_w, screen_h, requested_map, new_world_seed(), World_mode::coop) {
    network = std::move(net);
    is_host = role;
    next_screen = 6;
    // A co-op game shows no tutorial.
    tutorial._finished = true;
    tables = CoopTables::from(data_tables->weapons, data_tables->perks);

    // Both machines agree on who is who: the host wears player 1's sheet, the joiner player 2's.
    pictures.player_look =
        player_frames(player_sheet_path(own_player_number(host())), info.sprite_scale);
    const Vec2 partner_at = world->partner_start();
    remote_player = std::make_shared<RemotePlayer>(partner_at.x, partner_at.y, info.sprite_scale,
                                                   partner_player_number(host()));
    group->show(remote_player);
    if (!host()) remote_player->timeline = &_state_timeline;
    // On the host the partner is the world's slot 1, where his machine says he stands: the
    // zombies hunt and strike him there, and his death and return are the world's rules.
    if (host()) world->make_remote_player(1, remote_player->position);
    _coop_hud_font = Font::default_font(28);
    _gone_title_font = Font::default_font(30);
    _gone_text_font = Font::default_font(24);
    // The game has begun with the partner connected now: nobody else may take his place.
    if (auto* lobby = dynamic_cast<NetworkHost*>(network.get())) lobby->close_lobby();
}

GameMultiplayer::~GameMultiplayer() = default;

void GameMultiplayer::start_coop() {
    if (started_) return;
    // Game::start must not add the single-player wave; the client's zombies are the host's.
    if (!host()) {
        started_ = true;
        return;
    }
    world->start(zombie_targets());
    spawn_zombies();
}

void GameMultiplayer::_begin_frame() {
    frame_stats_tick("coop");
    start_coop();
}

int GameMultiplayer::_ticks_due() {
    // The ticks the real time made due, and at least one a frame: a slow machine catches up as
    // any game does, and frames come no faster than 60 a second.
    return std::max(1, Game::_ticks_due());
}

void GameMultiplayer::step_tick() {
    ++_tick;
    stepped_ = false;
    // The host's world moves its clock on as it steps; the client's begins its tick here (the
    // clock, the bullets spent in the last one).
    if (!host()) world->begin_tick();

    if (_remote_player_active && !net_connected()) {
        // He leaves the picture; the world keeps his body where he last stood, a target the
        // zombies may still strike until it counts as dead.
        group->remove(remote_player.get());
        _remote_player_active = false;
        _partner_lost_at = now_ms();
        log_line("[GAME] connexion perdue avec l'autre joueur");
    }
    _rejoin_step();
    // The partner's messages: on the host, where his slot stands and his shots.
    if (host()) _refill_client_shots();
    _process_messages();

    PlayerCommand own;  // a dead player waits for his partner's round
    if (!player_dead) {
        _screen_input();
        own = _tick_command();
        own.give_weapons = false;  // no debug weapons in co-op
    } else {
        for (const InputEvent& e : frame_input.events) {
            if (e.type == EventType::Quit) {
                running = false;
                next_screen = -1;
            }
        }
        // Only the partner can end the round that brings a dead player back: once the
        // connection is gone he would wait for good, so he may leave.
        if (!_remote_player_active && _leave_held(frame_input)) _leave_to_menu();
    }

    if (host()) {
        // The host steps the world on his command; it goes on after the game's end, and so do
        // the growls and the flash's fading.
        _command = own.sanitized();
        _commands = {_command};
        for (const World_event& e : world->step(_commands)) _on_event(e);
        stepped_ = true;
        _handle_events();
        // The partner as shown glides on (the world does not hold him).
        if (group->has(remote_player.get())) remote_player->update();
        _growl();
        _decay_damage_flash();
    } else {
        // The client moves its own player and shows the host's world.
        player->save_location();
        if (!player_dead) apply_command(own);
        _client_update();
        _update_bullets();
    }

    group->center(player->rect.centerx(), player->rect.centery());
    _update_death_animations();
    weapon_shown_ = !player_dead;
    if (!host()) {
        if (weapon_shown_) _aim_weapon();
        check_player_death();
    }
    _check_partner_gone();
    _expire_perk_notification();
    _handle_events();  // what the steps above left (the client's own rules among them)
    if (host() && world->has_player(1)) remote_player->health = world->player(1).health;
    if (_tick % SYNC_INTERVAL == 0) _send_state();
}

void GameMultiplayer::_draw_partner_weapon(Canvas& canvas, const Rect& view, int zoom) const {
    if (_remote_player_active) remote_player->draw_weapon(canvas, view, zoom);
}

bool GameMultiplayer::_start_ring_shown() const {
    // A dead player waits for his partner's round; only once alone may he leave.
    return !player_dead || !_remote_player_active;
}

void GameMultiplayer::draw_overlays() const {
    if (player_dead && !game_over) _draw_waiting_for_teammate();
    if (game_over) draw_game_over();
    // Last, so that it reads over every overlay.
    if (!_remote_player_active) _draw_partner_gone();
}

void GameMultiplayer::_on_leave() {
    if (network) network->stop();
}

void GameMultiplayer::apply_command(const PlayerCommand& command) {
    PlayerCommand own = command;
    own.give_weapons = false;  // no debug weapons in co-op
    Game::apply_command(own);
}

void GameMultiplayer::_on_event(const World_event& e) {
    Game::_on_event(e);
    using K = World_event_kind;
    switch (e.kind) {
        case K::shot:
            if (host())
                _host_shot_cat = e.name;
            else
                _send(BulletMsg{e.x, e.y, e.angle, e.damage, e.name}.to_json());
            break;
        case K::tool_picked:
            _send(ToolPickupMsg{}.to_json());
            break;
        case K::boss:
            _send(BossSpawnedMsg{}.to_json());
            break;
        case K::kill:
            if (e.name == "boss") _send(BossKilledMsg{}.to_json());
            // The partner's kill: his points are his machine's.
            if (e.slot == 1 && !world->plays_here(1)) _send(PointsAwardMsg{}.to_json());
            break;
        case K::revival:
            if (host() && e.slot == 1) {
                remote_player->health = world->player(1).health;
                _send(RespawnMsg{}.to_json());
            }
            break;
        case K::game_over:
            if (host()) _send(GameOverMsg{round.round, kill_counter}.to_json());
            break;
        case K::bonus_dropped:
            _send(BonusAppearedMsg{}.to_json());
            break;
        default:
            break;
    }
}

void GameMultiplayer::_check_partner_gone() {
    const bool stranded = !_remote_player_active && (!host() || player_dead) && !_rejoin_possible();
    if (!stranded || game_over) {
        _stranded_since = -1;
        return;
    }
    // On the world's clock: a game that stalls (a window dragged) does not end while it stands.
    const int64_t now = world_ms();
    if (_stranded_since < 0) _stranded_since = now;
    if (now - _stranded_since < PARTNER_GONE_GAME_OVER_MS) return;
    if (host()) {
        _link(Link_act{Link_act_kind::end});  // the world's end, as a replay will see it
    } else {
        game_over = true;
        sound->stop();
    }
    log_line("[GAME] plus personne ne peut jouer : partie terminee (round " +
             std::to_string(round.round) + ", " + std::to_string(kill_counter) + " kills)");
}

std::vector<std::string> GameMultiplayer::_partner_gone_lines() const {
    std::vector<std::string> lines;
    if (_rejoin_possible()) {
        if (host() && now_ms() - _partner_lost_at >= PARTNER_PANEL_FULL_MS) {
            lines.push_back(frame_input.pad_active
                                ? tr("Player 2 lost the connection (hold Start: menu)")
                                : tr("Player 2 lost the connection (Escape: menu)"));
            return lines;
        }
        if (host()) {
            lines.push_back(tr("Player 2 lost the connection"));
            lines.push_back(tr("He can come back for a while: you play on"));
        } else {
            lines.push_back(tr("Connexion perdue — reconnexion…"));
            lines.push_back(tr_fill("Trying again every {every} s ({left} s left)",
                                    {{"every", std::to_string(REJOIN_RETRY_MS / 1000)},
                                     {"left", std::to_string(_rejoin.seconds_left(now_ms()))}}));
        }
        lines.push_back(frame_input.pad_active ? tr("Hold Start for 1 s to return to the menu")
                                               : tr("Press Escape to return to the menu"));
        return lines;
    }
    const bool playing_on = _stranded_since < 0 && !game_over;
    if (playing_on && now_ms() - _partner_lost_at >= PARTNER_PANEL_FULL_MS) {
        lines.push_back(frame_input.pad_active ? tr("Player 2 has left (hold Start: menu)")
                                               : tr("Player 2 has left (Escape: menu)"));
        return lines;
    }
    lines.push_back(host() ? tr("Player 2 has left the game") : tr("The host has left the game"));
    if (_stranded_since >= 0 && !game_over) {
        const int64_t left = PARTNER_GONE_GAME_OVER_MS - (world_ms() - _stranded_since);
        const std::string seconds = std::to_string(std::max<int64_t>(1, (left + 999) / 1000));
        lines.push_back(host() ? tr_fill("Nobody is left to play: game over in {seconds} s",
                                         {{"seconds", seconds}})
                               : tr_fill("Nobody runs the world any more: game over in {seconds} s",
                                         {{"seconds", seconds}}));
    } else if (!game_over) {
        lines.push_back(tr("You play on alone"));
    }
    // Start held for a second stands for Escape (game_gamepad.cpp).
    lines.push_back(frame_input.pad_active ? tr("Hold Start for 1 s to return to the menu")
                                           : tr("Press Escape to return to the menu"));
    return lines;
}

Rect GameMultiplayer::_partner_gone_panel() const {
    constexpr int PAD_X = 24, PAD_Y = 14, GAP = 8;
    const std::vector<std::string> lines = _partner_gone_lines();
    int w = 0, h = 2 * PAD_Y + GAP * (static_cast<int>(lines.size()) - 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Image& img = i == 0 ? text_cache_.get(_gone_title_font, lines[i], GONE_TITLE)
                                  : text_cache_.get(_gone_text_font, lines[i], GONE_TEXT);
        w = std::max(w, img.width());
        h += img.height();
    }
    w += 2 * PAD_X;
    // Top centre: under the Start ring, above the game-over title and the waiting texts.
    return Rect(screen_width / 2 - w / 2, 96, w, h);
}

void GameMultiplayer::_draw_partner_gone() const {
    Canvas& canvas = Window::instance().canvas();
    const Rect box = _partner_gone_panel();
    canvas.draw_rect(box, Color(12, 12, 12, 235), 0, 8);
    canvas.draw_rect(box, OFFLINE_RED, 2, 8);
    const std::vector<std::string> lines = _partner_gone_lines();
    int y = box.y + 14;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Image& img = i == 0 ? text_cache_.get(_gone_title_font, lines[i], GONE_TITLE)
                                  : text_cache_.get(_gone_text_font, lines[i], GONE_TEXT);
        canvas.blit(img, screen_width / 2 - img.width() / 2, y);
        y += img.height() + 8;
    }
}

void GameMultiplayer::_process_messages() {
    if (!network) return;
    // One frame's budget of messages; a flood waits (and past the queue's bound is cut off).
    const std::vector<Message> batch = network->take_messages();
    // Each "state" (client) or "input" (host) replaces the one before: only the newest of the
    // batch is applied, so a burst of them costs one.
    const char* snapshot_type = host() ? InputMsg::TYPE : StateMsg::TYPE;
    size_t newest = batch.size();
    for (size_t i = 0; i < batch.size(); ++i)
        if (message_type(batch[i]) == snapshot_type) newest = i;
    for (size_t i = 0; i < batch.size(); ++i) {
        const Message& m = batch[i];
        if (i != newest && message_type(m) == snapshot_type) {
            // Each death reaches the client once: a replaced "state" still brings its deaths,
            // and its lateness counts in the display delay.
            if (!host()) {
                _state_timeline.on_message(StateMsg::time_of(m), now_ms());
                if (_death_anims.size() < MAX_DEATH_ANIMS)
                    _start_death_animations(StateMsg::deaths_of(m));
            }
            continue;
        }
        if (host())
            _handle_host_message(m);
        else
            _handle_client_message(m);
    }
}

void GameMultiplayer::_send_state() {
    if (!net_connected()) return;  // the host keeps its deaths and last shot for later
    if (host()) {
        network->send(_build_state().to_json());
        _pending_deaths.clear();
        _host_shot_cat.reset();
        return;
    }
    if (!_remote_player_active) return;  // after a loss, the "hello" goes first
    InputMsg in;
    in.x = player->position.x;
    in.y = player->position.y;
    in.direction = player->facing == 1 ? "right" : "left";
    in.client_anim_frame = player->direction;
    if (const Weapon* w = get_active_weapon()) {
        in.weapon_angle = w->angle;
        in.weapon = WeaponRef{w->category, w->id};
    }
    in.health = player->health;
    network->send(in.to_json());
}

StateMsg GameMultiplayer::_build_state() {
    StateMsg s;
    s.host_pos = std::array<double, 2>{player->position.x, player->position.y};
    s.host_direction = player->facing == 1 ? "right" : "left";
    s.host_anim_frame = player->direction;
    if (const Weapon* w = get_active_weapon()) {
        s.host_weapon_angle = w->angle;
        s.host_weapon = WeaponRef{w->category, w->id};
    }
    s.host_health = player->health;
    s.client_health = world->has_player(1) ? world->player(1).health : remote_player->health;
    s.zombies.reserve(zombies->zombies.size());
    for (const auto& z : zombies->zombies) {
        s.zombies.push_back(
            {z->position.x, z->position.y, z->hp, z->direction, z->type, z->net_id});
    }
    s.round = round.round;
    for (const DeathRecord& d : _pending_deaths)
        s.zombie_deaths.push_back({d.x, d.y, d.type, d.ss});
    for (const auto& b : bonus->bonus_active)
        s.bonuses.push_back({b->id, b->position.x, b->position.y, b->type(), _find_bonus_key(*b)});
    s.perks_on_map = perks_on_map;
    if (perks_on_map) {
        s.perks_x = perks_utils->position.x;
        s.perks_y = perks_utils->position.y;
        s.perks_id = perks_utils->id;
    } else {
        s.perks_id = 0;
    }
    s.kill_counter = kill_counter;
    s.host_shot = _host_shot_cat;
    s.host_time = now_ms();
    return s;
}

std::string GameMultiplayer::_find_bonus_key(const Bonus& item) const {
    const BonusRow* row = bonus_data->find_type(item.type());
    return row ? row->key : "1";
}

std::string GameMultiplayer::partner_panel_text(int64_t partner_health) const {
    // The panel is about the partner: his role beside his health.
    const std::string role = host() ? tr("Player 2") : tr("Player 1 (host)");
    return role + tr("  HP : ") + std::to_string(std::max<int64_t>(0, partner_health));
}

Rect GameMultiplayer::partner_panel(bool left) const {
    const WorldText label(text_cache_, _coop_hud_font, partner_panel_text(remote_player->health),
                          PARTNER_BLUE);
    const bool online = net_connected() && (host() || _remote_player_active);
    const Image& link = text_cache_.get(_coop_hud_font, online ? tr("Online") : tr("Disconnected"),
                                        online ? ONLINE_GREEN : OFFLINE_RED);
    const int w = std::max(label.width(), link.width());
    const int h = std::max(16 + label.height(), 48 + link.height()) - 16;
    return Rect(left ? HUD_RIGHT_MARGIN : screen_width - HUD_RIGHT_MARGIN - w, 16, w, h);
}

bool GameMultiplayer::partner_panel_left() const {
    // In its corner the panel would hide the partner: it goes to the other one.
    const Rect view = map_renderer->view();
    const int zoom = map_renderer->zoom();
    const Rect& r = remote_player->rect;
    const Rect seen((r.x - view.left()) * zoom, (r.y - view.top()) * zoom, r.w * zoom, r.h * zoom);
    const Rect right = partner_panel(false);
    constexpr int CLEAR = 12;
    return seen.colliderect(
        Rect(right.x - CLEAR, right.y - CLEAR, right.w + 2 * CLEAR, right.h + 2 * CLEAR));
}

void GameMultiplayer::draw_hud() const {
    Game::draw_hud();
    Canvas& canvas = Window::instance().canvas();
    const WorldText label(text_cache_, _coop_hud_font, partner_panel_text(remote_player->health),
                          PARTNER_BLUE);
    // The client is back only once the host has answered its return.
    const bool online = net_connected() && (host() || _remote_player_active);
    const Image& link = text_cache_.get(_coop_hud_font, online ? tr("Online") : tr("Disconnected"),
                                        online ? ONLINE_GREEN : OFFLINE_RED);
    const Rect panel = partner_panel(partner_panel_left());
    const bool left = panel.x == HUD_RIGHT_MARGIN;
    label.draw(canvas, left ? panel.x : panel.right() - label.width(), 16);
    canvas.blit(link, left ? panel.x : panel.right() - link.width(), 48);
    _draw_perk_notification();
}

std::vector<std::string> GameMultiplayer::_debug_lines(std::pair<int, int> c) const {
    std::vector<std::string> lines = Game::_debug_lines(c);
    if (host()) return lines;
    for (std::string& l : lines)
        if (l.rfind("[ZOMBIES]", 0) == 0)
            l = "[ZOMBIES] alive    : " + std::to_string(_visual_zombies.size());
    lines.push_back("[NET]     delay    : +" +
                    std::to_string(_state_timeline.shown_delay_ms(now_ms())) + " ms  (jitter " +
                    std::to_string(_state_timeline.jitter_ms()) + " ms)");
    return lines;
}

void GameMultiplayer::_on_perk_extracted(int perks_id, bool added) {
    // The notice says the perk was added: a refused one (already held, no free slot) gets none.
    if (added) _show_perk_notification(perks_id);
}

void GameMultiplayer::_show_perk_notification(int perks_id) {
    const PerkRow* row = data_tables->perks.find(perks_id);
    const std::string name = row && row->name ? *row->name : "unknown";
    _perk_notif_text =
        tr_fill("Perk \"{name}\" has been added to your inventory!", {{"name", name}});
    _perk_notif_timer = now_ms();
}

void GameMultiplayer::_expire_perk_notification() {
    if (!_perk_notif_text.empty() && now_ms() - _perk_notif_timer >= PERK_NOTICE_MS)
        _perk_notif_text.clear();
}

void GameMultiplayer::_draw_perk_notification() const {
    if (_perk_notif_text.empty()) return;
    if (!_perk_notif_font) {
        _perk_notif_font = Font::try_load(game_path("assets/font/rubik.ttf"), 26);
        if (!_perk_notif_font) _perk_notif_font = Font::default_font(28);
    }
    Canvas& canvas = Window::instance().canvas();
    const Image& txt = text_cache_.get(_perk_notif_font, _perk_notif_text, COPPER);
    const int w = txt.width() + 32, h = txt.height() + 16;
    const Rect box(screen_width / 2 - w / 2, screen_height - 168, w, h);
    canvas.draw_rect(box, Color(20, 20, 20, 190));
    canvas.draw_rect(box, COPPER, 2, 6);
    canvas.blit(txt, box.x + 16, box.y + 8);
}

}  // namespace mirelune
