// Two players on one screen in the game's own screen loop: a virtual game controller (SDL's
// virtual joystick) picks the first map on the menus, then its Start brings in player 2 while
// player 1 plays on the keyboard, which the calling script types with xdotool into the real
// window. "[COUCH] key down|up KEY" lines ask the script for a key; "[COUCH] shot NAME" lines
// mark moments it photographs; "[COUCH] FAIL" lines and a non-zero status report a step that
// did not happen.
#include <SDL2/SDL.h>

#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "app/screen_flow.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/window.h"
#include "game/game_two_players.h"
#include "tests/support/driver_main.h"

using namespace mirelune;

namespace {

using test::fail;
using test::failures;
using test::Kind;
using test::shot;
using test::WatchingFactory;

// The script types the key into the window; the frames wait a moment for it to arrive.
void key(const char* up_down, const char* name) {
    log_line(std::string("[COUCH] key ") + up_down + " " + name);
    SDL_Delay(400);
}

class CouchDriver : public SdlInputSource {
  public:
    CouchDriver(WatchingFactory& f, test::VirtualPad& pad) : f_(f), pad_(pad) {}

    InputSnapshot poll() override {
        if (failures > 0 || SDL_GetTicks64() - started_ > 120'000) {
            if (failures == 0) fail("timeout");
            InputSnapshot q;
            q.events.emplace_back().type = EventType::Quit;
            return q;
        }
        if (f_.visits != visit_) {
            visit_ = f_.visits;
            frame_ = 0;
            // What the last screen left held (the A that chose) is let go.
            for (int b = 0; b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; ++b) pad_.button(b, false);
        }
        act();
        ++frame_;
        return SdlInputSource::poll();
    }

  private:
    void tap(int at, int b) {
        if (frame_ == at) pad_.button(b, true);
        if (frame_ == at + 4) pad_.button(b, false);
    }

    void act() {
        switch (f_.kind) {
            // The menus show the focus once the pad has moved it.
            case Kind::Menu:
                tap(40, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
                tap(60, SDL_CONTROLLER_BUTTON_DPAD_UP);
                tap(90, SDL_CONTROLLER_BUTTON_A);  // Maps
                break;
            case Kind::Map:
                tap(30, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
                tap(50, SDL_CONTROLLER_BUTTON_DPAD_UP);
                tap(80, SDL_CONTROLLER_BUTTON_A);  // the first map
                break;
            case Kind::Game:
                play(*static_cast<GameTwoPlayers*>(f_.screen));
                break;
            default:
                break;
        }
    }

    void play(GameTwoPlayers& g) {
        if (frame_ == 20) {
            // Zombies held back, so that the photographs show the two players as they walked.
            for (const auto& z : g.zombies->zombies) z->speed = 0;
        }
        tap(60, SDL_CONTROLLER_BUTTON_START);
        if (frame_ == 80) {
            if (!g.two_players()) {
                fail("Start on the pad did not bring in player 2");
                return;
            }
            log_line("[COUCH] player 2 joined: " + g.banner.text(g.world_ms()));
            shot("joined");
            p1_ = g.player->position;
            p2_ = g.player2->position;
            key("down", "q");          // player 1 walks left on the keyboard (Z Q S D)
            pad_.stick(true, 1, 0.3);  // player 2 walks right on the pad
            pad_.stick(false, 1, 0);
        }
        if (!g.two_players()) return;
        if (frame_ >= 100 && frame_ < 140) pad_.trigger(true, (frame_ / 5) % 2 == 0);
        if (frame_ == 150) {
            shot("two_players");
            key("up", "q");
            pad_.stick(true, 0, 0);
            pad_.trigger(true, false);
            log_line("[COUCH] player 1 x " + std::to_string(p1_.x) + " -> " +
                     std::to_string(g.player->position.x) + ", player 2 x " +
                     std::to_string(p2_.x) + " -> " + std::to_string(g.player2->position.x));
            if (g.player->position.x >= p1_.x) fail("player 1 did not walk left on the keyboard");
            if (g.player2->position.x <= p2_.x) fail("player 2 did not walk right on the pad");
        }
        if (frame_ == 170) {
            g.player->health = 0;  // player 1 falls: player 2 plays on
        }
        if (frame_ == 200) {
            if (g.game_over) fail("one player down ended the game");
            shot("one_down");
            g.player2->health = 0;
        }
        if (frame_ == 240) {
            if (!g.game_over) fail("both down did not end the game");
            shot("both_dead_game_over");
        }
        if (frame_ == 250) {
            log_line(std::string("[COUCH] records mode: ") + record_mode_label(g.record_mode()));
            g.running = false;
            g.next_screen = -1;
        }
    }

    WatchingFactory& f_;
    test::VirtualPad& pad_;
    int visit_ = 0, frame_ = 0;
    Uint64 started_ = SDL_GetTicks64();
    Vec2 p1_{}, p2_{};
};

}  // namespace

int main(int argc, char** argv) {
    return test::run_driver<CouchDriver>(argc, argv, "[COUCH]");
}
