// The pause of a single-player game, "Rejouer" and the records of the game-over screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/game_fixture.h"
#include "ui/records_store.h"
#include "ui/settings.h"
#include "ui/settings_manager.h"
#include "world/world_hash.h"

MIRELUNE_TEST_ENV();

using namespace mirelune;

namespace {

class Pause : public test::GameFixture {
  protected:
    void click(const Rect& r) {
        fake.input.click(r.centerx(), r.centery());
        step();
    }
    InputEvent focus_lost() {
        InputEvent e;
        e.type = EventType::FocusLost;
        return e;
    }
};

// Ten seconds of wall clock pass while paused: the world's tick, every timer and every position
// stand still, and the game then goes on exactly as a game that never paused.
TEST_F(Pause, APausedWorldStandsStillAndResumesWhereItWas) {
    const SDL_Keycode right = game->controls.right;
    fake.input.hold(right);
    step(30);
    fake.input.press(SDLK_SPACE);
    step();  // the tick that asked for the pause runs
    ASSERT_TRUE(game->paused);
    const int64_t paused_at = fake.clock.ticks_ms();
    const uint64_t before = world_hash(*game->world);
    const int64_t tick = game->world->clock.tick;
    const Vec2 at = player().position;
    const size_t sounds = game->sound->played.size();
    step(600);
    EXPECT_EQ(game->world->clock.tick, tick);
    EXPECT_EQ(player().position.x, at.x) << "the held key moves nothing";
    EXPECT_EQ(game->sound->played.size(), sounds);
    EXPECT_EQ(world_hash(*game->world), before);
    fake.input.press(SDLK_SPACE);
    step();
    EXPECT_FALSE(game->paused);
    EXPECT_EQ(world_hash(*game->world), before) << "resuming steps nothing by itself";
    EXPECT_EQ(game->tutorial._done_timer, fake.clock.ticks_ms() - paused_at)
        << "the tutorial's wall-clock timer is moved on by the pause";
    step(30);
    const uint64_t paused_run = world_hash(*game->world);

    // The same 61 ticks with the same held key, never paused.
    seed_random(7);
    game = make_game();
    game->records_path = records_dir.file("records.json");
    game->start();
    step(61);
    EXPECT_EQ(world_hash(*game->world), paused_run);
}

TEST_F(Pause, WhatPausesAndWhatResumes) {
    struct Case {
        const char* what;
        std::function<void()> ask;
        bool pauses;
    };
    const std::vector<Case> cases = {
        {"Space", [&] { fake.input.press(SDLK_SPACE); }, true},
        {"the Pause key", [&] { fake.input.press(SDLK_PAUSE); }, true},
        {"Space bound to moving up",
         [&] {
             game->controls.up = SDLK_SPACE;
             fake.input.press(SDLK_SPACE);
         },
         false},
        {"the Pause key, Space moving up", [&] { fake.input.press(SDLK_PAUSE); }, true},
        {"the window losing the focus", [&] { fake.input.push(focus_lost()); }, true},
        {"a short press of Start",
         [&] {
             fake.input.connect_pad(true);
             fake.input.hold_pad(PAD_START);
             fake.input.press_pad(PAD_START);
             step(20);
             fake.input.release_pad(PAD_START);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.ask();
        step();
        EXPECT_EQ(game->paused, c.pauses);
        EXPECT_TRUE(game->running);
        if (!game->paused) continue;
        // The overlay's "Reprendre", by mouse.
        click(game->pause_button(0));
        EXPECT_FALSE(game->paused);
        EXPECT_TRUE(game->running);
    }
}

// Paused, a frame presents only when the overlay would look otherwise, and a picture made from
// the kept frame is the one the whole scene gave.
TEST_F(Pause, APausedFramePresentsOnlyWhatChanges) {
    fake.input.move_mouse(5, 5);
    step(3);
    fake.input.press(SDLK_PAUSE);
    step();
    ASSERT_TRUE(game->paused);
    Canvas& canvas = Window::instance().canvas();
    const Image first = canvas.read_pixels();
    const int64_t drawn = game->frames_presented();
    step(20);
    EXPECT_EQ(game->frames_presented(), drawn) << "nothing changed, nothing presented";
    const Rect button = game->pause_button(0);
    fake.input.move_mouse(button.centerx(), button.centery());
    step();
    EXPECT_EQ(game->frames_presented(), drawn + 1);
    EXPECT_EQ(canvas.read_pixel(button.x + 4, button.centery()), Color(70, 70, 70))
        << "the button under the mouse lights up";
    fake.input.move_mouse(5, 5);
    step();
    const Image again = canvas.read_pixels();
    int differ = 0;
    for (int y = 0; y < first.height(); y += 3)
        for (int x = 0; x < first.width(); x += 3)
            differ += first.get_at(x, y) != again.get_at(x, y);
    EXPECT_EQ(differ, 0) << "the kept frame under the overlay is the scene";
    step(70);
    EXPECT_GT(game->frames_presented(), drawn + 2) << "a second on, the picture comes again";
    EXPECT_LT(game->frames_presented(), drawn + 6);
    fake.input.press(SDLK_PAUSE);
    step();
    ASSERT_FALSE(game->paused);
    const int64_t playing = game->frames_presented();
    step(3);
    EXPECT_EQ(game->frames_presented(), playing + 3) << "play presents every frame";
}

TEST_F(Pause, TheOverlayResumesByKeysAndPadAndLeavesAsEscape) {
    fake.input.press(SDLK_PAUSE);
    step();
    fake.input.press(SDLK_PAUSE);
    step();
    EXPECT_FALSE(game->paused) << "the Pause key resumes";
    fake.input.push(focus_lost());
    step();
    ASSERT_TRUE(game->paused);
    step(100);
    EXPECT_TRUE(game->paused) << "it stays paused until the player resumes";

    // The pad: the focus down past "Settings" to "Menu principal", then A.
    fake.input.connect_pad(true);
    step();  // a direction held as the focus first sees the pad does not step
    for (int i = 0; i < 2; ++i) {
        fake.input.set_pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 32000);
        step(2);
        fake.input.set_pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
        step();
    }
    EXPECT_EQ(game->_pause_focus.index, 2);
    fake.input.press_pad(PAD_A);
    step();
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, 0);
}

// The input of one frame after another: the settings screen opened from the pause runs its own
// frames, each of which polls once.
class FrameScript : public ScriptedInputSource {
  public:
    std::vector<std::function<void(ScriptedInputSource&)>> frames;
    InputSnapshot poll() override {
        if (next_ < frames.size()) frames[next_++](*this);
        return ScriptedInputSource::poll();
    }

  private:
    size_t next_ = 0;
};

TEST_F(Pause, SettingsOpenFromThePauseAndGoBackToIt) {
    const test::OwnGameDir own;  // the settings saved here are the test's
    fake.input.press(SDLK_SPACE);
    step();
    ASSERT_TRUE(game->paused);
    const int w = Window::instance().width(), h = Window::instance().height();
    FrameScript script;
    const Rect settings_button = game->pause_button(1);
    const auto idle = [](ScriptedInputSource&) {};
    script.frames.push_back([&](ScriptedInputSource& in) {
        in.click(settings_button.centerx(), settings_button.centery());
        in.release_button(SDL_BUTTON_LEFT);
    });
    // On the settings screen: the CONTROLS tab, then RELOAD's field, then T, then Escape.
    script.frames.push_back([](ScriptedInputSource& in) {
        in.click(160, 320);
        in.release_button(SDL_BUTTON_LEFT);
    });
    for (int i = 0; i < Settings::CLICK_COOLDOWN; ++i) script.frames.push_back(idle);
    script.frames.push_back([](ScriptedInputSource& in) {
        in.click(570, 346);  // the fifth of ten rows, 60 px apart from 80 down
        in.release_button(SDL_BUTTON_LEFT);
    });
    script.frames.push_back([](ScriptedInputSource& in) { in.press(SDLK_t); });
    script.frames.push_back([](ScriptedInputSource& in) { in.press(SDLK_ESCAPE); });
    set_input_source(&script);
    step();
    set_input_source(&fake.input);

    EXPECT_TRUE(game->running);
    EXPECT_TRUE(game->paused) << "back to the pause";
    EXPECT_EQ(game->controls.reload, SDLK_t) << "the game reloads with the new key";
    EXPECT_EQ(settings_manager::get_control("RELOAD"), SDLK_t);
    EXPECT_EQ(Window::instance().width(), w);
    EXPECT_EQ(Window::instance().height(), h);
}

TEST_F(Pause, EscapeLeavesWhilePausedAndClickingMenuToo) {
    for (const bool by_click : {false, true}) {
        SCOPED_TRACE(by_click ? "Menu principal" : "Escape");
        game->running = true;
        fake.input.press(SDLK_SPACE);
        step();
        ASSERT_TRUE(game->paused);
        if (by_click) {
            click(game->pause_button(2));
        } else {
            fake.input.press(SDLK_ESCAPE);
            step();
        }
        EXPECT_FALSE(game->running);
        EXPECT_EQ(game->next_screen, 0);
        EXPECT_FALSE(game->paused) << "the mixer is let go on the way out";
    }
}

TEST_F(Pause, NoPauseOnTheGameOverScreen) {
    player().health = 0;
    step();
    ASSERT_TRUE(game->game_over);
    fake.input.press(SDLK_SPACE);
    fake.input.push(focus_lost());
    step();
    EXPECT_FALSE(game->paused);
}

// The game-over screen counts the game in the records and offers "Rejouer" on the same map.
TEST_F(Pause, GameOverKeepsTheRecordAndRejouerStartsTheSameMap) {
    game->round.round = 4;
    player().health = 0;
    step();
    ASSERT_TRUE(game->game_over);
    EXPECT_TRUE(game->new_record);
    EXPECT_EQ(game->best_round, 4);
    const Record r = Records_store(game->records_path).get("gdt", Record_mode::solo);
    EXPECT_EQ(r.best_round, 4);
    EXPECT_EQ(r.games, 1);
    EXPECT_EQ(r.time_ms, game->world_ms());
    test::save_screen("game_over_record");
    EXPECT_FALSE(game->replay_button().colliderect(game->game_over_button()));
    EXPECT_EQ(game->game_over_button().centerx(), 640) << "Back to menu keeps its place";
    click(game->replay_button());
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, 1);
    EXPECT_EQ(game->selected_map, std::optional<std::string>("gdt"));

    // A worse second game: counted, no record.
    seed_random(7);
    game = make_game();
    game->records_path = records_dir.file("records.json");
    game->start();
    player().health = 0;
    step();
    EXPECT_FALSE(game->new_record);
    EXPECT_EQ(game->best_round, 4);
    EXPECT_EQ(Records_store(game->records_path).get("gdt", Record_mode::solo).games, 2);

    // The pad: right to "Rejouer", then A.
    fake.input.connect_pad(true);
    step();  // a direction held as the focus first sees the pad does not step
    fake.input.set_pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 32000);
    step(2);
    fake.input.set_pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    step();
    EXPECT_EQ(game->_over_focus.index, 1);
    fake.input.press_pad(PAD_A);
    step();
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, 1);
}

}  // namespace
