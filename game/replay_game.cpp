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
namespace {

// A co-op host's file holds a game played under the co-op rules.
World_mode mode_of(const Replay_header& h) {
    return h.mode == record_mode_key(Record_mode::coop_host) ? World_mode::coop : World_mode::solo;
}

}  // namespace

std::optional<std::string> Replay_game::refusal(const Replay_reader& r) {
    if (!r.has_header()) return r.error().empty() ? "Replay illisible." : r.error();
    if (!find_map(r.header().map))
        return "Replay d'une carte inconnue : \"" + printable(r.header().map) + "\".";
    return std::nullopt;
}

Replay_game::Replay_game(Replay_reader r, int leave_to_)
    : GameTwoPlayers(1280, 720, r.header().map, r.header().seed, mode_of(r.header())),
      reader(std::move(r)),
      leave_to(leave_to_) {
    tag_font_ = Font::load(game_path("assets/font/rubik.ttf"), 20);
    // Two players kept one view of the window they played in, whatever this one is.
    const Replay_header& h = reader.header();
    world->shared_view =
        Shared_view::of_screen(h.screen_w, h.screen_h, map_renderer->zoom(), VIEW_MARGIN);
    if (world->mode == World_mode::coop) {
        // The host's game: the partner in slot 1 where his messages put him, shown in his own
        // outfit as the host saw him.
        world->shared_view.reset();
        tutorial._finished = true;
        const Vec2 at = world->partner_start();
        partner_ = std::make_shared<RemotePlayer>(at.x, at.y, info.sprite_scale,
                                                  partner_player_number(true));
        group->add(partner_);
        world->make_remote_player(1, partner_->position);
    }
}

void Replay_game::_apply_link_acts(bool after) {
    for (const Link_act& a : reader.link_acts_at(world->clock.tick + (after ? 0 : 1))) {
        if (a.after != after) continue;
        world->apply_link_act(a);
        if (!partner_) continue;
        if (a.kind == Link_act_kind::place || (a.kind == Link_act_kind::back && a.at)) {
            partner_->update_position(a.x, a.y);
            if (a.kind == Link_act_kind::place)
                partner_->direction = a.value == 1 ? "right" : "left";
        }
    }
}

void Replay_game::_log_start(const std::string& path) {
    file = path;
    const Replay_header& h = reader.header();
    log_line("[REPLAY] " + printable(path) + " : " + printable(h.map) + ", " + printable(h.mode) +
             ", version " + printable(h.game_version) + ", graine " + std::to_string(h.seed));
}

std::vector<PlayerCommand> Replay_game::_tick_commands() {
    return file_commands_;
}

void Replay_game::note(const std::string& line) const {
    if (log_lines) log_line("[REPLAY] " + line);
}

bool Replay_game::step_replay_tick() {
    if (ended) return false;
    std::vector<PlayerCommand> cmds;
    if (game_over) {
        // The game ended here when it was played: a file going on is not this game's.
        if (reader.next(cmds)) {
            differed_at = world->clock.tick;
            problem = "Le replay diverge : la partie finit au tick " +
                      std::to_string(world->clock.tick) + ", le fichier continue.";
            note(problem);
        }
        _finish();
        return false;
    }
    if (!reader.next(cmds)) {
        _finish();
        return false;
    }
    file_commands_ = cmds;
    frame_input = InputSnapshot{};  // the viewer's keys are not the player's
    _drop_spent();                  // what the tick before left spent, as a played frame drops it
    _apply_link_acts(false);
    step_tick();
    _apply_link_acts(true);
    _handle_events();
    const int64_t t = world->clock.tick;
    if (const std::optional<uint64_t> want = reader.hash_at(t); want && !differed_at) {
        const uint64_t got = world_hash(*world);
        if (got != *want) {
            differed_at = t;
            problem = "Le replay diverge au tick " + std::to_string(t) + " : empreinte " +
                      hash_text(got) + ", le fichier dit " + hash_text(*want) + ".";
            note(problem);
            if (stop_at_difference) {
                ended = true;
                return false;
            }
        }
    }
    return true;
}

void Replay_game::_finish() {
    if (ended) return;
    ended = true;
    note("Fin du replay. " + replay_end_line(replay_end(game_over ? Replay_end_reason::game_over
                                                                  : Replay_end_reason::left)));
    if (reader.status() == Replay_reader::Status::bad ||
        reader.status() == Replay_reader::Status::cut) {
        problem = reader.error();
        note(problem);
        return;
    }
    const std::optional<Replay_end>& end = reader.end();
    if (!end || differed_at) return;
    const uint64_t got = world_hash(*world);
    const bool over_agrees = (end->reason == Replay_end_reason::game_over) == game_over;
    if (got != end->hash || !over_agrees) {
        differed_at = end->tick;
        problem = "Le replay diverge à la fin (tick " + std::to_string(end->tick) +
                  ") : empreinte " + hash_text(got) + ", le fichier dit " + hash_text(end->hash) +
                  ".";
        note(problem);
    }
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

void Replay_game::_draw_replay_tag() const {
    Canvas& canvas = Window::instance().canvas();
    std::string tag = "REPLAY";
    if (speed > 1) tag += "  x" + std::to_string(speed);
    if (viewer_paused) tag += "  " + tr("PAUSE");
    const Rect box(screen_width / 2 - 80, 8, 160, 30);
    canvas.draw_rect(box, Color(0, 0, 0, 160), 0, 6);
    draw_text_centered(tag_font_, tag, Color(230, 60, 60), box.centerx(), box.centery());
    if (!problem.empty())
        draw_text_centered(tag_font_, problem, Color(255, 220, 120), screen_width / 2,
                           screen_height - 24);
}

int verify_replay(const std::string& path, std::ostream& out, std::ostream& err) {
    Replay_reader reader = Replay_reader::open(path);
    if (const std::optional<std::string> why = Replay_game::refusal(reader)) {
        err << "mirelune: " << *why << "\n";
        return 1;
    }
    FrameLimiter::set_enabled(false);
    Replay_game g(std::move(reader));
    g.draw_enabled = false;
    g.stop_at_difference = true;
    g.log_lines = false;  // what verify finds goes on its own streams
    g.start();
    while (g.step_replay_tick()) {
    }
    if (g.differed_at) {
        err << "mirelune: " << g.problem << "\n";
        return 1;
    }
    if (g.reader.status() == Replay_reader::Status::bad) {
        err << "mirelune: " << g.problem << "\n";
        return 1;
    }
    if (g.reader.status() == Replay_reader::Status::cut) err << "mirelune: " << g.problem << "\n";
    out << "tick " << g.world->clock.tick << " round " << g.round.round << " kills "
        << g.kill_counter << " points " << g.player->inventory->points << " hash "
        << hash_text(world_hash(*g.world)) << "\n";
    return 0;
}

}  // namespace mirelune
