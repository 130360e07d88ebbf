// The frame loop of a single-player game and the per-frame world update.
#include <cmath>

#include "engine/clock.h"
#include "engine/gamepad.h"
#include "engine/window.h"
#include "game/command_mappers.h"
#include "game/game.h"
#include "ui/palette.h"

namespace mirelune {

void Game::start() {
    if (started_) return;
    world->start(zombie_targets());
}

void Game::run_game() {
    run();
}

std::vector<Zombie_target> Game::zombie_targets() {
    return world->zombie_targets();
}

void Game::_begin_frame() {
    start();
}

int Game::_ticks_due() {
    return _pacer.due(now_ms());
}

void Game::frame() {
    _begin_frame();
    if (_frames_drawn > 0 && _overlays_ready < 3 && draw_enabled) _prepare_overlays();
    // Input waits in its source for a frame that steps: a frame with no tick due polls nothing.
    const int ticks = _ticks_due();
    bool leave = false, replay = false;
    for (int i = 0; i < ticks && running && !leave && !replay; ++i) {
        if (paused) {
            // Paused, the world is not stepped: only the overlay reads the input.
            frame_input = input().poll();
            _read_pad();
            _paused_input();
            continue;
        }
        if (before_tick) before_tick();
        frame_input = input().poll();
        _read_pad();
        std::vector<std::pair<int, int>> presses;
        if (game_over) {
            _over_focus.move(_over_focus.read(frame_input).step(), offers_replay() ? 2 : 1);
            for (const InputEvent& e : frame_input.events) {
                if (e.type == EventType::Quit) {
                    running = false;
                    next_screen = -1;
                }
            }
            presses = _game_over_presses(frame_input);
        }
        const bool was_over = game_over;
        // What a tick left spent (bullets, finished death animations) is drawn once, where it
        // stopped: it goes after the picture, or before the next tick of the same frame.
        if (i > 0) _drop_spent();
        // A game that ended between ticks (player 2 left out while player 1 waits dead) still
        // records the tick that carries it, and the file's end after it.
        const bool recording = recorder && !recorder->finished();
        step_tick();
        if (recording) _record_tick();
        _record_if_over();
        leave = was_over && game_over_button_pressed(presses);
        replay = was_over && replay_button_pressed(presses);
        if (after_tick) after_tick();
        // The tick that asked for the pause has run; the next ones wait for the resume. A game
        // over the network does not pause: the partner plays on.
        if (!network && _pause_asked(frame_input) && running && !game_over) pause();
    }
    bool present = draw_enabled;
    if (draw_enabled && paused && !game_over) {
        present = _draw_paused_picture();
    } else if (draw_enabled) {
        draw_frame();
        draw_overlays();
    }
    if (draw_enabled) _show_pointer(_pointer_shown());
    _drop_spent();
    _pad_feedback();
    if (leave) _leave_to_menu();
    if (replay && !leave) _play_again();
    if (present) {
        Window::instance().present();
        ++_frames_drawn;
    }
}

void Game::step_tick() {
    std::vector<PlayerCommand> commands;
    const bool was_over = game_over;
    if (!game_over) {
        _screen_input();
        commands = _tick_commands();
        for (PlayerCommand& c : commands) c = c.sanitized();
        if (!commands.empty()) _command = commands.front();
        _commands = commands;
    }
    for (const World_event& e : world->step(commands)) _on_event(e);
    _handle_events();  // what the handlers' own rules added
    if (!was_over) {
        _growl();
        _decay_damage_flash();
    }
    _after_tick();
}

void Game::_handle_events() {
    // An event's handler may run rules of its own (a co-op message): they add to the list.
    for (const World_event& e : world->take_events()) _on_event(e);
}

void Game::_on_event(const World_event& e) {
    using K = World_event_kind;
    const bool tutoring = tutorial.is_active();
    switch (e.kind) {
        case K::shot:
            sound->play_shoot(e.name);
            break;
        case K::kill:
            if (e.slot >= 0) {
                // Only the next "state" reads them: single play and a host whose partner has
                // gone never send one, so the oldest go beyond what any state can carry.
                if (_pending_deaths.size() >= MAX_PENDING_DEATHS)
                    _pending_deaths.erase(_pending_deaths.begin(),
                                          _pending_deaths.begin() + MAX_PENDING_DEATHS / 2);
                _pending_deaths.push_back({e.x, e.y, e.name, e.scale});
                auto strip = _death_sheets.find(e.name);
                if (strip != _death_sheets.end())
                    _death_anims.emplace_back(strip->second, e.x, e.y, map_renderer->zoom(),
                                              e.scale);
            }
            if (tutoring) {
                tutorial.notify_kill(static_cast<int>(e.value));
                if (e.name == "boss") tutorial.notify_boss_killed();
            }
            break;
        case K::pickup:
            if (tutoring) tutorial.notify_bonus_collected();
            break;
        case K::purchase:
            sound->play_purchase();
            break;
        case K::refused:
            sound->play_error();
            break;
        case K::zombie_strike:
            sound->play_zombie_attack();
            break;
        case K::bonus_jingle:
            sound->play_bonus();
            break;
        case K::bonus_jingle_stop:
            sound->stop_bonus();
            break;
        case K::interacted:
            if (tutoring && e.slot == 0) tutorial.notify_uzi_bought(*player->inventory);
            break;
        case K::tool_picked:
            if (tutoring) tutorial.notify_tool_picked();
            break;
        case K::perk_gained:
            if (tutoring) tutorial.notify_blood_extracted();
            if (e.slot == 0) _on_perk_extracted(static_cast<int>(e.value), e.added);
            break;
        case K::wave_cleared:
            sound->play_next_round();
            break;
        case K::boss:
            if (tutoring) tutorial.notify_boss_spawned();
            break;
        case K::player_hit:
            if (e.slot == 0) _damage_flash_alpha = 220;
            break;
        case K::game_over:
            sound->stop();
            break;
        default:
            break;
    }
}

void Game::_after_tick() {
    group->center(player->rect.centerx(), player->rect.centery());
    _update_death_animations();
    tutorial.pad_prompts = frame_input.pad_active;
    if (tutorial.is_active()) tutorial.update();
}

// Runs after the world update and the hit test, before drawing: bullets fly after the hit
// test and the weapon turns after the shot, so a shot leaves along the aim of the frame before.
void Game::late_update() {
    world->end_tick();
    _after_tick();
}

void Game::draw_frame() const {
    Canvas& canvas = Window::instance().canvas();
    canvas.fill(Color(0, 0, 0));
    group->draw(canvas);
    const Rect view = map_renderer->view();
    const int zoom = map_renderer->zoom();

    _draw_death_animations(canvas, view, zoom);
    _draw_tool_on_map(canvas, view, zoom);
    _draw_partner_weapon(canvas, view, zoom);
    _draw_bullets(canvas, view, zoom);
    if (Weapon* weapon = player->weapon; weapon && _weapon_shown()) {
        draw_weapon(canvas, weapon_pose(*weapon, player->facing, get_player_screen_center()));
        weapon_hud.draw(canvas, *weapon, frame_input.pad_active);  // keeps its rendered texts only
    }
    if (!game_over) _draw_crosshairs(canvas);
    _draw_damage_flash();
    draw_hud();
    if (_start_ring_shown()) _draw_start_hold_ring();
    if (tutorial.is_active() && !_overlay_shown()) {
        tutorial.draw_uzi_highlight(canvas, world->buy_zone, view, zoom);
        tutorial.draw(canvas, banner_keep_clear());
    }
    if (debug) draw_debug_info(get_player_screen_center());
}

void Game::draw_overlays() const {
    if (game_over) draw_game_over();
    if (paused) draw_pause();
}

void Game::_draw_partner_weapon(Canvas&, const Rect&, int) const {}

void Game::_update_death_animations() {
    for (DeathAnimation& anim : _death_anims) anim.update();
}

void Game::_update_bullets() {
    world->update_bullets();
}

// After drawing: finished death animations are dropped (a spent bullet, drawn once more where
// it stopped, leaves the world as its next tick begins).
void Game::_drop_spent() {
    std::erase_if(_death_anims, [](const DeathAnimation& a) { return a.done; });
}

void Game::_aim_weapon() {
    world->aim_weapon(0);
}

void Game::_draw_death_animations(Canvas& canvas, const Rect& view, int zoom) const {
    for (const DeathAnimation& anim : _death_anims) anim.draw(canvas, view, zoom);
}

void Game::_draw_bullets(Canvas& canvas, const Rect& view, int zoom) const {
    for (const Bullet& b : bullets) draw_bullet(canvas, b, view, zoom);
}

void Game::_draw_tool_on_map(Canvas& canvas, const Rect& view, int zoom) const {
    if (tool_is_recup) return;
    canvas.blit(tool_sprite, static_cast<int>((tool_position.x - view.left()) * zoom),
                static_cast<int>((tool_position.y - view.top()) * zoom));
}

void Game::update_round() {
    world->update_round(zombie_targets());
    _handle_events();
}

void Game::_screen_input() {
    const InputSnapshot& in = frame_input;
    if (_leave_held(in)) _leave_to_menu();
    for (const InputEvent& e : in.events) {
        if (e.type == EventType::Quit) {
            running = false;
            next_screen = -1;
        } else if (e.type == EventType::KeyDown) {
            _on_key_down(e.key);
        } else if (e.type == EventType::PadButtonDown && e.pad_button == PAD_BACK) {
            _on_key_down(controls.debug);
        }
    }
}

std::vector<PlayerCommand> Game::_tick_commands() {
    return {_tick_command()};
}

void Game::apply_command(const PlayerCommand& command) {
    _command = command.sanitized();
    _commands = {_command};
    world->apply_command(0, _command);
    _handle_events();
}

void Game::_leave_to_menu() {
    resume();  // the mixer's channels outlive the game
    _on_leave();
    next_screen = 0;
    running = false;
}

void Game::_on_leave() {
    sound->stop();
}

void Game::_on_key_down(SDL_Keycode key) {
    if (key == controls.debug) debug = !debug;
}

void Game::update() {
    world->update();
    _handle_events();
    _growl();
    _decay_damage_flash();
    check_player_death();
}

void Game::_growl() {
    const int64_t now = world_ms();
    if (now - _zombie_sound_timer < 1800) return;
    for (const auto& z : zombies->zombies) {
        const double d =
            std::hypot(z->position.x - player->position.x, z->position.y - player->position.y);
        if (d < 150) {
            sound->play_zombie();
            _zombie_sound_timer = now;
            return;
        }
    }
}

void Game::spawn_zombies() {
    world->spawn_zombies();
}

void Game::switch_weapon(int direction) {
    world->switch_weapon(direction);
}

Weapon* Game::get_active_weapon() {
    return world->get_active_weapon();
}

Vec2 Game::shown_aim(int i) const {
    // Slot 0's is the command the rules last applied (a replay's is its file's).
    const PlayerCommand& c = i == 0 ? _command : world->slot(i).command;
    return Vec2{c.aim_x, c.aim_y};
}

std::pair<int, int> Game::crosshair_center(int i) const {
    const Rect view = map_renderer->view();
    const double zoom = map_renderer->zoom();
    const Player& p = world->player(i);
    const Vec2 aim = shown_aim(i);
    const double x = (aim.x - view.left()) * zoom, y = (aim.y - view.top()) * zoom;
    if (x >= 0 && y >= 0 && x < screen_width && y < screen_height)
        return {static_cast<int>(x), static_cast<int>(y)};
    const double px = (p.rect.centerx() - view.left()) * zoom;
    const double py = (p.rect.centery() - view.top()) * zoom;
    const double len = std::hypot(x - px, y - py);
    if (len <= 0) return {static_cast<int>(px), static_cast<int>(py)};
    return {static_cast<int>(std::lround(px + (x - px) / len * CROSSHAIR_REACH)),
            static_cast<int>(std::lround(py + (y - py) / len * CROSSHAIR_REACH))};
}

void Game::_draw_crosshairs(Canvas& canvas) const {
    for (int i = 0; i < world->slot_count(); ++i) {
        if (!world->plays_here(i) || world->slot(i).remote || world->slot(i).dead) continue;
        const auto [cx, cy] = crosshair_center(i);
        const Color light = i == 0 ? Color(245, 245, 245) : PLAYER2_BLUE;
        // A light cross in a dark edge reads on grass, sand and the darkest floors alike.
        constexpr int GAP = 4, ARM = 9, W = 2, EDGE = 1;
        const Color dark(15, 15, 15);
        const Rect arms[] = {
            Rect(cx - GAP - ARM, cy - W / 2, ARM, W), Rect(cx + GAP + 1, cy - W / 2, ARM, W),
            Rect(cx - W / 2, cy - GAP - ARM, W, ARM), Rect(cx - W / 2, cy + GAP + 1, W, ARM)};
        for (const Rect& a : arms)
            canvas.draw_rect(Rect(a.x - EDGE, a.y - EDGE, a.w + 2 * EDGE, a.h + 2 * EDGE), dark);
        canvas.draw_rect(Rect(cx - 1 - EDGE, cy - 1 - EDGE, W + 2 * EDGE, W + 2 * EDGE), dark);
        for (const Rect& a : arms) canvas.draw_rect(a, light);
        canvas.draw_rect(Rect(cx - 1, cy - 1, W, W), light);
    }
}

void Game::_show_pointer(bool shown) const {
    if (_pointer_state == static_cast<int>(shown)) return;
    _pointer_state = static_cast<int>(shown);
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

std::pair<int, int> Game::get_player_screen_center() const {
    const Rect view = map_renderer->view();
    const int zoom = map_renderer->zoom();
    return {static_cast<int>((player->rect.centerx() - view.left()) * zoom),
            static_cast<int>((player->rect.centery() - view.top()) * zoom)};
}

void Game::_separate_zombies() {
    world->separate_zombies();
}

void Game::_regen_health() {
    world->regen_health();
}

void Game::_decay_damage_flash() {
    _damage_flash_alpha = faded_flash(_damage_flash_alpha);
}

void Game::_draw_damage_flash() const {
    if (_damage_flash_alpha == 0) return;
    // The flash frame's four bands as translucent fills, which never overlap: the renderer
    // blends one colour, where blitting the keyed frame would walk a window of pixels.
    Canvas& canvas = Window::instance().canvas();
    const Color red(220, 0, 0, static_cast<uint8_t>(_damage_flash_alpha));
    const int w = _flash_surf.width(), h = _flash_surf.height(), band = 80;
    canvas.fill_rect(Rect(0, 0, w, band), red);
    canvas.fill_rect(Rect(0, h - band, w, band), red);
    canvas.fill_rect(Rect(0, band, band, h - 2 * band), red);
    canvas.fill_rect(Rect(w - band, band, band, h - 2 * band), red);
}

}  // namespace mirelune
