/*
 * Plays a recorded game back on screen, or steps it without a window to check it. On screen, each
 * frame takes the viewer's keys, asks the pacer how many ticks are due, steps them through the
 * replay run and draws the result with the tag on top. Each step's events go through the same
 * handlers as a played game's, so sounds, flashes and the game-over screen follow from the file.
 * The check builds a bare world from the same header and compares its hashes as it runs. Both need
 * a reader that refusal() has accepted.
 */
#include "game/replay_game.h"

#include <ostream>

#include "engine/log.h"
#include "engine/map_table.h"
#include "engine/paths.h"
#include "engine/window.h"
#include "game/remote_player.h"
#include "ui/translation.h"
#include "world/world_hash.h"

namespace mirelune {

std::optional<std::string> Replay_game::refusal(const Replay_reader& r) {
    // A reader without a header gives its own error, or a general line when it has none. The map
    // is looked up only after that, since its name comes from the header.
    if (!r.has_header()) return r.error().empty() ? "Replay illisible." : r.error();
    if (!find_map(r.header().map))
        return "Replay d'une carte inconnue : \"" + printable(r.header().map) + "\".";
    return std::nullopt;
}

// The base class is built first, so it reads the header from r before r is moved into reader. run_
// is declared after reader and so receives the filled member, not the emptied argument. Only the
// mode is taken from the setup here, so the scale of 1.0 has no effect on the base.
Replay_game::Replay_game(Replay_reader r, int leave_to_)
    : GameTwoPlayers(1280, 720, r.header().map, r.header().seed,
                     replay_world_setup(r.header(), 1.0).mode),
      reader(std::move(r)),
      leave_to(leave_to_),
      run_(reader, *world) {
    tag_font_ = Font::load(game_path("assets/font/rubik.ttf"), 20);
    prepare_replay_world(*world, reader.header(), map_renderer->zoom());
    run_.note = [](const std::string& line) { log_line("[REPLAY] " + line); };
    if (world->mode == World_mode::coop) {
        // The host's game: his partner shown in his own outfit as the host saw him.
        tutorial._finished = true;
        // Slot 1 gives the partner's starting point. In other modes partner_ stays null, which is
        // why each tick tests it.
        const Player& at = world->player(1);
        partner_ = std::make_shared<RemotePlayer>(at.position.x, at.position.y, info.sprite_scale,
                                                  partner_player_number(true));
        group->show(partner_);
        run_.on_link_act = [this](const Link_act& a) { _show_partner(a); };
    }
}

void Replay_game::_show_partner(const Link_act& a) {
    // A "back" act moves the partner only if it carries a position, and leaves his facing alone. A
    // "place" act also turns him: value 1 is right, any other value is left.
    if (a.kind == Link_act_kind::place || (a.kind == Link_act_kind::back && a.at)) {
        partner_->update_position(a.x, a.y);
        if (a.kind == Link_act_kind::place) partner_->direction = a.value == 1 ? "right" : "left";
    }
}

void Replay_game::_log_start(const std::string& path) {
    // The game-over replay button needs this path: while it is empty, that button does nothing.
    file = path;
    const Replay_header& h = reader.header();
    log_line("[REPLAY] " + printable(path) + " : " + printable(h.map) + ", " + printable(h.mode) +
             ", version " + printable(h.game_version) + ", graine " + std::to_string(h.seed));
}

bool Replay_game::step_replay_tick() {
    if (run_.ended()) return false;
    frame_input = InputSnapshot{};  // the viewer's keys are not the player's
    // Finished death animations go before the next tick, as a played frame drops them (the
    // world drops its spent bullets itself).
    std::erase_if(_death_anims, [](const DeathAnimation& a) { return a.done; });
    // Read before the step, so the tick that ends the game still growls and fades the flash; later
    // ticks do neither.
    const bool was_over = game_over;
    std::vector<World_event> events;
    const bool stepped = run_.step(events);
    // Events are handled before the result is tested, so those reported by a step that returns
    // false still count.
    for (const World_event& e : events) _on_event(e);
    _handle_events();
    if (!stepped) return false;
    if (partner_) partner_->update();
    if (!was_over) {
        _growl();
        _decay_damage_flash();
    }
    _after_tick();
    return true;
}

void Replay_game::_viewer_input(const InputSnapshot& in) {
    const auto leave = [&] {
        sound->stop();
        next_screen = leave_to;
        running = false;
    };
    for (const InputEvent& e : in.events) {
        if (e.type == EventType::Quit) {
            running = false;
            next_screen = -1;
        } else if (e.type == EventType::KeyDown) {
            if (e.key == SDLK_ESCAPE) leave();
            if (e.key == SDLK_SPACE) viewer_paused = !viewer_paused;
            // Speed goes 1, 2, 4, 8 and stays at MAX_SPEED; halving stops at 1, so it never
            // reaches 0 and stalls the playback.
            if (e.key == SDLK_RIGHT) speed = std::min(MAX_SPEED, speed * 2);
            if (e.key == SDLK_LEFT) speed = std::max(1, speed / 2);
        } else if (e.type == EventType::PadButtonDown) {
            if (e.pad_button == PAD_RIGHT_SHOULDER) speed = std::min(MAX_SPEED, speed * 2);
            if (e.pad_button == PAD_LEFT_SHOULDER) speed = std::max(1, speed / 2);
            if (e.pad_button == PAD_START) viewer_paused = !viewer_paused;
            if (e.pad_button == PAD_B) leave();
        } else if (e.type == EventType::MouseButtonDown && e.button == SDL_BUTTON_LEFT &&
                   game_over) {
            // The game-over screen's buttons: "Back to menu" leaves, "Rejouer" watches again.
            const std::vector<std::pair<int, int>> at{{e.x, e.y}};
            if (game_over_button_pressed(at)) leave();
            if (replay_button_pressed(at) && !file.empty()) {
                // leave() sets next_screen to leave_to, so the replay screen must be set after it
                // or it would be overwritten.
                leave();
                replay_file = file;
                next_screen = 8;
            }
        }
    }
}

void Replay_game::frame() {
    start();
    const InputSnapshot in = input().poll();
    _viewer_input(in);
    // The pacer is asked on paused frames too, and the ticks it reports then are dropped.
    // Otherwise speed multiplies them: 2 due at x4 steps 8 ticks, fewer if the run ends first.
    const int due = viewer_pacer_.due(now_ms());
    if (running && !viewer_paused)
        for (int i = 0; i < due * speed; ++i)
            if (!step_replay_tick()) break;
    if (draw_enabled) {
        draw_frame();
        if (game_over) draw_game_over();
        _draw_replay_tag();
        Window::instance().present();
    }
}

std::string Replay_game::replay_tag() const {
    std::string tag = "REPLAY";
    if (speed > 1) tag += "  x" + std::to_string(speed);
    if (viewer_paused) tag += "  " + tr("PAUSE");
    return tag;
}

Rect Replay_game::replay_tag_box() const {
    // The top-left corner: the banners are centred, player 2's lines are at the top-right and
    // the player's HUD at the bottom. The box holds the whole text, whatever its length.
    constexpr int LEFT = 20, TOP = 16, PAD_X = 12, PAD_Y = 5;
    const auto [w, h] = tag_font_.text_size(replay_tag());
    // The padding counts on both sides: a text of 100 by 24 gives a box of 124 by 34.
    return Rect(LEFT, TOP, w + 2 * PAD_X, h + 2 * PAD_Y);
}

void Replay_game::_draw_replay_tag() const {
    Canvas& canvas = Window::instance().canvas();
    const std::string tag = replay_tag();
    canvas.draw_rect(replay_tag_box(), Color(0, 0, 0, 160), 0, 6);
    const Rect box = replay_tag_box();
    draw_text_centered(tag_font_, tag, Color(230, 60, 60), box.centerx(), box.centery());
    if (!problem().empty())
        draw_text_centered(tag_font_, problem(), Color(255, 220, 120), screen_width / 2,
                           screen_height - 24);
}

int verify_replay(const std::string& path, std::ostream& out, std::ostream& err) {
    Replay_reader reader = Replay_reader::open(path);
    // Returning here also guarantees that the map lookup below finds a row, as it is dereferenced
    // without a test.
    if (const std::optional<std::string> why = Replay_game::refusal(reader)) {
        err << "mirelune: " << *why << "\n";
        return 1;
    }
    // The world alone, built as the game built it: no window, no sound, no pictures.
    const MapRow& row = *find_map(reader.header().map);
    const std::string map_path = game_path("assets/map/" + reader.header().map + "/map.tmx");
    const TmxImageMap map = TmxImageMap::load(map_path);
    World world(map, map_path, Data_tables::load(),
                replay_world_setup(reader.header(), row.sprite_scale));
    prepare_replay_world(world, reader.header(), row.zoom);
    world.start();
    Replay_run run(reader, world);
    // Makes the run end at the first hash that does not match, instead of playing on to the end of
    // the file.
    run.stop_at_difference = true;
    std::vector<World_event> events;
    while (run.step(events)) events.clear();
    if (run.differed_at() || reader.status() == Replay_reader::Status::bad) {
        err << "mirelune: " << run.problem() << "\n";
        return 1;
    }
    // A cut file is not a failure: its problem goes to err, but the totals up to the cut are still
    // printed and the status is 0.
    if (reader.status() == Replay_reader::Status::cut) err << "mirelune: " << run.problem() << "\n";
    out << "tick " << world.clock.tick << " round " << world.round.round << " kills "
        << world.kill_counter << " points " << world.player(0).inventory->points << " hash "
        << hash_text(world_hash(world)) << "\n";
    return 0;
}

}  // namespace mirelune
