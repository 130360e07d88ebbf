// The frame loop of a single-player game and the per-frame world update.
#include <cmath>

#include "engine/clock.h"
#include "engine/gamepad.h"
#include "engine/window.h"
#include "game/command_mappers.h"
#include "game/game.h"

namespace mirelune {

void Game::start() {
    if (started_) return;
    world->start(zombie_targets());
    spawn_zombies();
}

void Game::run_game() {
    run();
}

std::vector<Zombie_target> Game::zombie_targets() {
    return {Zombie_target{player.get(), &player->health}};
}

void Game::frame() {
    start();
    if (_frames_drawn > 0 && _overlays_ready < 3 && draw_enabled) _prepare_overlays();
    // Input waits in its source for a frame that steps: a frame with no tick due polls nothing.
    const int ticks = _pacer.due(now_ms());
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
        const bool recording = recorder && !game_over;
        step_tick();
        if (recording) _record_tick();
        _record_if_over();
        leave = was_over && game_over_button_pressed(presses);
        replay = was_over && replay_button_pressed(presses);
        if (after_tick) after_tick();
        // The tick that asked for the pause has run; the next ones wait for the resume.
        if (_pause_asked(frame_input) && running && !game_over) pause();
    }
    if (draw_enabled) {
        draw_frame();
        if (game_over) draw_game_over();
        if (paused) draw_pause();
    }
    _drop_spent();
    _pad_feedback();
    if (leave) _leave_to_menu();
    if (replay && !leave) _play_again();
    if (draw_enabled) {
        Window::instance().present();
        ++_frames_drawn;
    }
}

void Game::step_tick() {
    world->clock.advance();
    if (!game_over) {
        player->save_location();
        update_round();
        handle_input();
        update();
        _check_bullet_hits();
    }
    late_update();
}

// Runs after the world update and the hit test, before drawing: bullets fly after the hit
// test and the weapon turns after the shot, so a shot leaves along the aim of the frame before.
void Game::late_update() {
    group->center(player->rect.centerx(), player->rect.centery());
    _update_death_animations();
    _update_bullets();
    if (!game_over) _aim_weapon();
    check_tool_recuperation();
    tutorial.pad_prompts = frame_input.pad_active;
    if (tutorial.is_active()) tutorial.update();
}

void Game::draw_frame() const {
    Canvas& canvas = Window::instance().canvas();
    canvas.fill(Color(0, 0, 0));
    group->draw(canvas);
    const Rect view = map_renderer->view();
    const int zoom = map_renderer->zoom();

    _draw_death_animations(canvas, view, zoom);
    _draw_bullets(canvas, view, zoom);
    if (Weapon* weapon = player->weapon) {
        draw_weapon(canvas, weapon_pose(*weapon, player->facing, get_player_screen_center()));
        weapon_hud.draw(canvas, *weapon, frame_input.pad_active);  // keeps its rendered texts only
    }
    _draw_tool_on_map(canvas, view, zoom);
    _draw_damage_flash();
    draw_hud();
    _draw_start_hold_ring();
    if (tutorial.is_active()) {
        tutorial.draw_uzi_highlight(canvas, world->buy_zone, view, zoom);
        tutorial.draw(canvas, banner_keep_clear());
    }
    if (debug) draw_debug_info(get_player_screen_center());
}

void Game::_update_death_animations() {
    for (DeathAnimation& anim : _death_anims) anim.update();
}

void Game::_update_bullets() {
    world->update_bullets();
}

// After drawing: a spent bullet is drawn once more where it stopped, then dropped, and so are
// finished death animations.
void Game::_drop_spent() {
    std::erase_if(_death_anims, [](const DeathAnimation& a) { return a.done; });
    std::erase_if(bullets, [](const Bullet& b) { return !b.is_alive(); });
}

void Game::_aim_weapon() {
    if (Weapon* weapon = player->weapon)
        weapon->update(_aim_from, Vec2{_command.aim_x, _command.aim_y});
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
    const World::Round_step r = world->update_round(zombie_targets());
    if (r.wave_cleared) sound->play_next_round();
    if (!r.new_round) return;
    if (r.boss && tutorial.is_active()) tutorial.notify_boss_spawned();
    spawn_zombies();
}

void Game::handle_input() {
    const InputSnapshot& in = frame_input;
    if (_leave_held(in)) _leave_to_menu();
    for (const InputEvent& e : in.events) {
        if (e.type == EventType::Quit) {
            running = false;
            next_screen = -1;
        } else if (e.type == EventType::KeyDown) {
            _on_key_down(e.key);
        } else if (e.type == EventType::PadButtonDown && e.pad_button == PAD_BACK) {
            _on_key_down(SDLK_F1);
        }
    }
    apply_command(_tick_command());
}

void Game::apply_command(const PlayerCommand& command) {
    _command = command.sanitized();
    _aim_from = Vec2{static_cast<double>(player->rect.centerx()),
                     static_cast<double>(player->rect.centery())};
    world->begin_command(_command);
    if (_command.interact) interact();
    const Bullet* shot = world->fire(_command);
    if (!shot) return;
    sound->play_shoot(player->weapon->sound);
    _on_shot(*shot, *player->weapon);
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
    if (key == SDLK_F1) debug = !debug;
}

void Game::_on_shot(const Bullet&, const Weapon&) {}

void Game::update() {
    show_buy_prompt = false;
    buy_prompt_weapon.clear();
    buy_prompt_price = 0;

    zombies->start_tick();  // the searches that waited their turn come first
    group->update();

    // Collisions in group order; a copy, since nothing here may change the group.
    const auto sprites = group->sprites();
    for (const auto& s : sprites) {
        const Vec2 step{s->position.x - s->old_position().x, s->position.y - s->old_position().y};
        bool held = false;
        if (world->footing.overlaps(s->feet, Zombie_footing::WALLS)) {
            s->move_back();
            held = true;
        }
        for (const BuyZone& z : world->buy_zone) {
            if (s->feet.colliderect(z.rect)) {
                update_buy_prompt();
                break;
            }
        }
        if (world->footing.overlaps(s->feet, Zombie_footing::CRATES)) {
            s->move_back();
            held = true;
        }
        // A zombie keeps the part of its step along a wall or crate: steered past a corner (or
        // back to its grid from beside a crate) it would otherwise lose every step for good.
        if (held && s.get() != player.get() && dynamic_cast<Zombie_entity*>(s.get())) {
            world->footing.push(*s, step.x, step.y);
            s->sync_rect();
        }
    }

    _separate_zombies();
    _unstick_zombies();

    const int64_t now = world_ms();
    if (now - _zombie_sound_timer >= 1800) {
        for (const auto& z : zombies->zombies) {
            const double d =
                std::hypot(z->position.x - player->position.x, z->position.y - player->position.y);
            if (d < 150) {
                sound->play_zombie();
                _zombie_sound_timer = now;
                break;
            }
        }
    }

    const int before = bonus->nb_active_bonus;
    bonus->check_recuperation();
    const int after_pickup = bonus->nb_active_bonus;
    bonus->check_effects();
    const auto expired = bonus->expired();
    for (const auto& b : expired) del_bonus(*b);
    bonus->is_finished();
    if (tutorial.is_active() && after_pickup < before) tutorial.notify_bonus_collected();

    check_tool_recuperation();
    check_perks_proximity();
    update_extraction();
    world->end_resurrection();
    _check_damage_flash();
    _regen_health();
    check_player_death();
}

void Game::spawn_zombies() {
    for (const auto& z : zombies->zombies)
        if (!group->has(z.get())) group->add(z);
}

void Game::switch_weapon(int direction) {
    world->switch_weapon(direction);
}

Weapon* Game::get_active_weapon() {
    return world->get_active_weapon();
}

std::pair<int, int> Game::get_player_screen_center() const {
    const Rect view = map_renderer->view();
    const int zoom = map_renderer->zoom();
    return {static_cast<int>((player->rect.centerx() - view.left()) * zoom),
            static_cast<int>((player->rect.centery() - view.top()) * zoom)};
}

void Game::_separate_zombies() {
    _separation.separate(zombies->zombies, world->footing);
}

void Game::_unstick_zombies() {
    for (const auto& z : zombies->zombies) {
        if (world->footing.is_free_at(*z, z->position)) continue;
        const std::optional<Vec2> to = world->footing.nearest_free_position(*z);
        if (!to) continue;
        ++unstuck_count;
        z->position = *to;
        z->save_location();
        z->sync_rect();
        z->_path.clear();
    }
}

void Game::_regen_health() {
    world->regen_health();
}

void Game::_check_damage_flash() {
    if (player->health < _prev_health) _damage_flash_alpha = 220;
    _prev_health = player->health;
    _decay_damage_flash();
}

void Game::_decay_damage_flash() {
    if (_damage_flash_alpha > 0) _damage_flash_alpha = std::max(0, _damage_flash_alpha - 7);
}

void Game::_draw_damage_flash() const {
    if (_damage_flash_alpha == 0) return;
    _flash_surf.set_alpha(static_cast<uint8_t>(_damage_flash_alpha));
    Window::instance().canvas().blit(_flash_surf, 0, 0);
}

}  // namespace mirelune
