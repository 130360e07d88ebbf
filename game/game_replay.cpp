// Recording a game: each tick's command as the devices gave it, the world's hash each period,
// the end. The same mapping serves the replay, which sets the command instead of reading it.
#include <cmath>
#include <ctime>

#include "engine/log.h"
#include "engine/window.h"
#include "game/game.h"
#include "game/world_hash.h"

namespace mirelune {

Replay_end Game::replay_end(Replay_end_reason why) const {
    return Replay_end{world->clock.tick, why, round.round, kill_counter, player->inventory->points,
                      world_hash(*this)};
}

std::string replay_end_line(const Replay_end& e) {
    return "Fin de partie au tick " + std::to_string(e.tick) + " : round " +
           std::to_string(e.round) + ", " + std::to_string(e.kills) + " kills, " +
           std::to_string(e.points) + " points, empreinte " + hash_text(e.hash);
}

Replay_header Game::replay_header() const {
    Replay_header h;
    h.game_version = MIRELUNE_VERSION;
    h.map = info.code;
    h.mode = record_mode_key(record_mode());
    h.seed = world->seed;
    h.start_date = static_cast<int64_t>(std::time(nullptr));
    h.players = 1;
    h.screen_w = screen_width;
    h.screen_h = screen_height;
    return h;
}

bool Game::record_to(const std::string& path) {
    // A file starts with the world as built: a game already stepped cannot be replayed.
    if (path.empty() || world->clock.tick != 0) return false;
    recorder = std::make_unique<Replay_recorder>(path, replay_header());
    if (!recorder->ok()) recorder.reset();
    if (recorder) log_line("[REPLAY] Partie enregistrée dans " + path);
    return recorder != nullptr;
}

PlayerCommand Game::_command_from_input() const {
    const InputSnapshot& in = frame_input;
    const Controls& k = player->controls;
    PlayerCommand c;
    c.move_x = float(int(in.key_held(k.right)) - int(in.key_held(k.left)));
    c.move_y = float(int(in.key_held(k.down)) - int(in.key_held(k.up)));
    c.fire_held = in.button_held(SDL_BUTTON_LEFT);
    int wheel = 0;
    for (const InputEvent& e : in.events) {
        if (e.type == EventType::MouseButtonDown && e.button == SDL_BUTTON_LEFT)
            c.fire_pressed = true;
        else if (e.type == EventType::MouseWheel && e.wheel_y != 0)
            wheel = e.wheel_y > 0 ? 1 : -1;  // the last notch of the tick decides
        else if (e.type == EventType::KeyDown && e.key == SDLK_r)
            c.reload = true;
        else if (e.type == EventType::KeyDown && e.key == SDLK_e)
            c.interact = true;
        else if (e.type == EventType::KeyDown && e.key == SDLK_p)
            c.give_weapons = true;
    }
    c.slot_change = static_cast<int8_t>(wheel);
    c.aim_x = tick_command.aim_x;  // noted at the aim, later in the tick
    c.aim_y = tick_command.aim_y;
    return c;
}

void Game::_apply_tick_command() {
    InputSnapshot& in = frame_input;
    const Controls& k = player->controls;
    const PlayerCommand& c = tick_command;
    for (SDL_Keycode key : {k.up, k.left, k.down, k.right}) in.held.erase(key);
    if (c.move_y < 0) in.held.insert(k.up);
    if (c.move_x < 0) in.held.insert(k.left);
    if (c.move_y > 0) in.held.insert(k.down);
    if (c.move_x > 0) in.held.insert(k.right);
    in.buttons &= ~uint32_t(SDL_BUTTON_LMASK);
    if (c.fire_held) in.buttons |= SDL_BUTTON_LMASK;
    std::erase_if(in.events, [](const InputEvent& e) {
        return (e.type == EventType::MouseButtonDown && e.button == SDL_BUTTON_LEFT) ||
               e.type == EventType::MouseWheel ||
               (e.type == EventType::KeyDown &&
                (e.key == SDLK_r || e.key == SDLK_e || e.key == SDLK_p));
    });
    // In one order whatever the devices' order was: the press, the slot, then the keys.
    InputEvent e;
    if (c.fire_pressed) {
        e.type = EventType::MouseButtonDown;
        e.button = SDL_BUTTON_LEFT;
        e.x = e.y = -1;  // on no button
        in.events.push_back(e);
    }
    if (c.slot_change != 0) {
        e = InputEvent{};
        e.type = EventType::MouseWheel;
        e.wheel_y = c.slot_change < 0 ? -1 : 1;
        in.events.push_back(e);
    }
    for (const auto& [on, key] : {std::pair{c.reload, SDLK_r}, std::pair{c.interact, SDLK_e},
                                  std::pair{c.give_weapons, SDLK_p}}) {
        if (!on) continue;
        e = InputEvent{};
        e.type = EventType::KeyDown;
        e.key = key;
        in.events.push_back(e);
    }
}

void Game::_aim_from_command() {
    if (!command_driven && !recorder) return;
    // The aim as a world point, read through the view the weapon turns in: whatever the window's
    // size, the replay's mouse is where the player's was relative to him, to the pixel.
    const Rect view = map_renderer->view();
    const int zoom = std::max(1, map_renderer->zoom());
    if (command_driven) {
        frame_input.mouse_x =
            static_cast<int>(std::lround((double(tick_command.aim_x) - view.x) * zoom));
        frame_input.mouse_y =
            static_cast<int>(std::lround((double(tick_command.aim_y) - view.y) * zoom));
    } else {
        tick_command.aim_x = static_cast<float>(view.x + double(frame_input.mouse_x) / zoom);
        tick_command.aim_y = static_cast<float>(view.y + double(frame_input.mouse_y) / zoom);
    }
}

void Game::_record_tick() {
    if (!recorder || recorder->finished()) return;
    const int64_t tick = world->clock.tick;
    recorder->add_tick(tick, &tick_command);
    if (tick % REPLAY_HASH_EVERY == 0) recorder->add_hash(tick, world_hash(*this));
    if (game_over) _end_recording(Replay_end_reason::game_over);
}

void Game::_end_recording(Replay_end_reason why) {
    if (!recorder || recorder->finished()) return;
    const Replay_end end = replay_end(why);
    recorder->finish(end);
    log_line("[REPLAY] " + replay_end_line(end) +
             (why == Replay_end_reason::game_over ? "" : " (quittée)"));
}

}  // namespace mirelune
