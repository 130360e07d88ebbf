// The game's own screen loop played with nothing but a virtual game controller
// (SDL's virtual joystick, opened through the GameController API like a real
// pad): main menu -> map -> walk to the Uzi crate, aim, buy, fire, reload,
// switch slots -> held Start back to the menu -> settings, volume up, RESUME
// -> Quit. No keyboard or mouse event is sent. "[PAD] shot NAME" lines mark
// moments the calling script photographs (the frame stays up for a while);
// "[PAD] FAIL" lines and a non-zero status report a step that did not happen; the first
// failure ends the run.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/pathfinding.h"
#include "app/screen_flow.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/window.h"
#include "game/game.h"
#include "tests/support/driver_main.h"
#include "ui/settings.h"

using namespace mirelune;

namespace {

using test::fail;
using test::failures;
using test::Kind;
using test::shot;
using test::WatchingFactory;

// Plays the script one step per poll, then hands SDL's input (the pad included) over.
class PadDriver : public SdlInputSource {
  public:
    PadDriver(WatchingFactory& f, test::VirtualPad& pad) : f_(f), pad_(pad) {}

    InputSnapshot poll() override {
        // A failed step ends the run at once: the steps after it would only wait on it, and the
        // test should fail with its log, well within the test's own time limit.
        if (failures > 0 || SDL_GetTicks64() - started_ > RUN_LIMIT_MS) {
            if (!stopping_) {
                stopping_ = true;
                if (failures == 0) fail("timeout");
                log_line("[PAD] stopping after a failed step");
                release_all();
            }
            InputSnapshot q;
            q.events.emplace_back().type = EventType::Quit;
            return q;
        }
        if (f_.visits != visit_) {
            visit_ = f_.visits;
            frame_ = 0;
            release_all();  // what was held on the last screen (Start, for one) is let go
            ++seen_[static_cast<int>(f_.kind)];
        }
        act();
        if (frame_ == release_at_) pad_.button(release_button_, false);
        ++frame_;
        return SdlInputSource::poll();
    }

  private:
    // Two and a half minutes of wall clock (a good run takes about one): something is stuck.
    static constexpr Uint64 RUN_LIMIT_MS = 150'000;

    void release_all() {
        for (int b = 0; b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; ++b) pad_.button(b, false);
        pad_.stick(true, 0, 0);
        pad_.stick(false, 0, 0);
        pad_.trigger(true, false);
    }
    // A button pressed at frame `at` and released 4 frames later.
    void tap(int at, int b) {
        if (frame_ == at) pad_.button(b, true);
        if (frame_ == at + 4) pad_.button(b, false);
    }
    // Taps spaced 10 frames apart from `at`.
    void taps(int at, int b, int n) {
        for (int i = 0; i < n; ++i) tap(at + 10 * i, b);
    }

    void act() {
        const int visit = seen_[static_cast<int>(f_.kind)];
        switch (f_.kind) {
            case Kind::Menu:
                if (visit == 1) {
                    taps(40, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
                    taps(60, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
                    if (frame_ == 80) shot("menu_focus");
                    tap(90, SDL_CONTROLLER_BUTTON_A);  // Maps
                } else if (visit == 2) {
                    taps(30, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 3);
                    if (frame_ == 70) shot("menu_settings_focus");
                    tap(80, SDL_CONTROLLER_BUTTON_A);  // Settings
                } else {
                    taps(30, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
                    if (frame_ == 50) shot("menu_quit_focus");
                    tap(60, SDL_CONTROLLER_BUTTON_A);  // Quit
                }
                break;
            case Kind::Map:
                taps(30, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
                taps(50, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
                if (frame_ == 70) shot("map_focus");
                tap(80, SDL_CONTROLLER_BUTTON_A);  // the first map
                break;
            case Kind::Settings:
                taps(30, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 3);  // past the tabs: the volume row
                if (frame_ == 60) volume_ = settings().find_row("MASTER VOLUME")->value;
                taps(70, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 4);
                if (frame_ == 120) {
                    const int now = settings().find_row("MASTER VOLUME")->value;
                    log_line("[PAD] volume " + std::to_string(volume_) + " -> " +
                             std::to_string(now));
                    if (now != std::min(100, volume_ + 20)) fail("volume did not move");
                    shot("settings_volume");
                }
                // Past MUSIC VOLUME and EFFECTS VOLUME to RESUME.
                taps(130, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 3);
                tap(170, SDL_CONTROLLER_BUTTON_A);
                break;
            case Kind::Game:
                play(game());
                break;
            default:
                break;
        }
    }

    Settings& settings() { return *static_cast<Settings*>(f_.screen); }
    Game& game() { return *static_cast<Game*>(f_.screen); }

    // Shoots the round's zombies until the points buy the Uzi, walks to its crate
    // steering with the left stick, buys it, then the rest of the round.
    void play(Game& g) {
        Player& p = *g.player;
        if (stage_ == 0 && frame_ == 30) {
            for (const BuyZone& z : g.world->buy_zone)
                if (z.weapon_id() == 31)
                    // Feet just inside the zone's band below the crate.
                    target_ = {double(z.rect.centerx()), z.rect.bottom() - 2.0 + p.feet.h / 2.0};
            stage_ = 1;
            mark_ = frame_;
        }
        if (stage_ == 1) fight(g, p);
        if (stage_ == 1 && p.inventory->points >= 1000) {
            log_line("[PAD] points for the Uzi after " + std::to_string(frame_ - mark_) +
                     " frames, " + std::to_string(g.kill_counter) + " kills, " +
                     std::to_string(shots_) + " pulls");
            pad_.trigger(true, false);
            pad_.stick(false, -0.7, -0.7);  // aim up and to the left while walking
            stage_ = 5;
        }
        if (stage_ == 1 && frame_ == mark_ + 60 * 60) {
            fail("not enough points after a minute of shooting: " +
                 std::to_string(p.inventory->points) + " points, " +
                 std::to_string(g.kill_counter) + " kills, round " + std::to_string(g.round.round) +
                 ", health " + std::to_string(p.health));
            stage_ = 5;
        }
        if (stage_ == 5) {
            // Round the walls on the zombies' own grid, steering for a cell a little ahead.
            const double fx = p.feet.centerx(), fy = p.feet.centery();
            if (walk_ % 30 == 0) {
                const Cell goal = nearest_free_cell(
                    g.world->nav, world_to_cell(g.world->nav, target_.x, target_.y));
                path_ = astar(world_to_cell(g.world->nav, fx, fy), goal, g.world->nav, 50000);
            }
            const int tile = g.world->nav.tile;
            while (!path_.empty() && std::hypot(path_.front().col * tile + tile / 2.0 - fx,
                                                path_.front().row * tile + tile / 2.0 - fy) < tile)
                path_.erase(path_.begin());
            double tx = target_.x, ty = target_.y;
            if (path_.size() > 1) {
                const Cell& c = path_[std::min<size_t>(2, path_.size() - 1)];
                tx = c.col * tile + tile / 2.0;
                ty = c.row * tile + tile / 2.0;
            }
            const double dx = tx - fx, dy = ty - fy;
            const double len = std::hypot(dx, dy);
            if (g.show_buy_prompt) {
                pad_.stick(true, 0, 0);
                stage_ = 2;
                mark_ = frame_;
            } else if (len > 0) {
                pad_.stick(true, dx / len, dy / len);
            }
            if (++walk_ == 900) fail("never reached the Uzi crate");
        }
        if (stage_ == 2 && frame_ == mark_ + 10) shot("buy_prompt");
        if (stage_ == 2 && frame_ == mark_ + 12) pad_.button(SDL_CONTROLLER_BUTTON_A, true);
        if (stage_ == 2 && frame_ == mark_ + 16) {
            pad_.button(SDL_CONTROLLER_BUTTON_A, false);
            bool bought = false;
            for (const auto& w : p.inventory->weapons_inventory) bought |= w && w->name == "Uzi";
            log_line(std::string("[PAD] bought Uzi: ") + (bought ? "yes" : "no"));
            if (!bought) fail("the Uzi was not bought");
            pad_.stick(false, 1, 0.2);  // aim right, a little down
            stage_ = 3;
            mark_ = frame_;
        }
        if (stage_ == 3) {
            // The right shoulder takes the Uzi up, held fire empties part of its magazine,
            // X reloads, the left shoulder goes back.
            Weapon* w = p.weapon;
            tap(mark_ + 5, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
            if (frame_ == mark_ + 12) {
                log_line("[PAD] right shoulder: slot " + std::to_string(g.current_weapon_index) +
                         " (" + (w ? w->name : "?") + ")");
                if (!w || w->name != "Uzi") fail("the shoulder did not take the Uzi up");
                ammo_ = w ? w->current_ammo : 0;
                pad_.trigger(true, true);
            }
            if (frame_ == mark_ + 40) shot("firing_uzi");
            if (frame_ == mark_ + 72) {
                pad_.trigger(true, false);
                const int fired = ammo_ - (w ? w->current_ammo : 0);
                log_line("[PAD] held trigger fired " + std::to_string(fired) + " rounds of " +
                         (w ? w->name : "?"));
                if (fired < 5) fail("held trigger did not fire automatically");
            }
            tap(mark_ + 80, SDL_CONTROLLER_BUTTON_X);
            if (frame_ == mark_ + 86) {
                log_line(std::string("[PAD] reloading: ") + (w && w->reloading ? "yes" : "no"));
                if (!w || !w->reloading) fail("X did not reload");
                slot_ = g.current_weapon_index;
            }
            tap(mark_ + 180, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
            if (frame_ == mark_ + 190) {
                log_line("[PAD] left shoulder: slot " + std::to_string(slot_) + " -> " +
                         std::to_string(g.current_weapon_index) + " (" +
                         (p.weapon ? p.weapon->name : "?") + ")");
                if (g.current_weapon_index != slot_ - 1) fail("the left shoulder did not switch");
            }
            // Start bumped: the game goes on. Then held until it leaves.
            tap(mark_ + 220, SDL_CONTROLLER_BUTTON_START);
            if (frame_ == mark_ + 260 && !g.running) fail("a bumped Start left the game");
            if (frame_ == mark_ + 270) pad_.button(SDL_CONTROLLER_BUTTON_START, true);
            if (frame_ == mark_ + 300) shot("hold_ring");
            if (frame_ == mark_ + 400) fail("a held Start did not leave");
        }
    }

    // Aims the right stick at the nearest zombie, faces it, and pulls the trigger in
    // short pulls (the first weapon is semi-automatic).
    void fight(Game& g, Player& p) {
        const Zombie_entity* near = nullptr;
        double best = 1e9;
        for (const auto& z : g.zombies->zombies) {
            const double d = std::hypot(z->position.x - p.position.x, z->position.y - p.position.y);
            if (d < best) best = d, near = z.get();
        }
        pad_.stick(true, 0, 0);
        if (!near) {
            pad_.trigger(true, false);
            return;
        }
        const double dx = near->position.x - p.position.x, dy = near->position.y - p.position.y;
        pad_.stick(false, dx / best, dy / best);
        // Far ones are met halfway, as a player would.
        if (best > 150) pad_.stick(true, dx / best, dy / best);
        // The weapon turns only on the side the player faces: a short step turns him.
        if (std::abs(dx) > 6 && (dx > 0) != (p.facing > 0)) pad_.stick(true, dx > 0 ? 1 : -1, 0);
        const int phase = (frame_ - mark_) % 10;
        pad_.trigger(true, phase < 3);
        if (phase == 0) ++shots_;
        if (shots_ == 6 && phase == 5 && !fired_shot_) {
            fired_shot_ = true;
            shot("firing");
        }
        if (p.weapon && p.weapon->current_ammo == 0 && !p.weapon->reloading)
            tap_now(SDL_CONTROLLER_BUTTON_X);
    }
    void tap_now(int b) {
        pad_.button(b, true);
        release_at_ = frame_ + 4;
        release_button_ = b;
    }

    WatchingFactory& f_;
    test::VirtualPad& pad_;
    Path path_;
    int shots_ = 0, walk_ = 0, release_at_ = -1, release_button_ = 0;
    bool fired_shot_ = false;
    int visit_ = 0, frame_ = 0;
    Uint64 started_ = SDL_GetTicks64();
    bool stopping_ = false;
    int seen_[6] = {};
    int volume_ = 0, ammo_ = 0, slot_ = 0, stage_ = 0, mark_ = 0;
    Vec2 target_{};
};

}  // namespace

int main(int argc, char** argv) {
    return test::run_driver<PadDriver>(argc, argv, "[PAD]");
}
