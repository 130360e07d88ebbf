// A game played with SDL's virtual joystick opened as a game controller: the
// pad drives the same movement keys, mouse button, wheel and keys as the
// keyboard and mouse, and everything the game asks of it goes through SDL.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "actors/weapon.h"
#include "engine/gamepad.h"
#include "engine/log.h"
#include "support/game_fixture.h"
#include "tests/support/virtual_pad.h"
#include "ui/tutorial.h"

using namespace mirelune;

// Plays a real game through SDL's virtual joystick and checks what the pad makes it do. Each test
// sets a stick, trigger or button on the virtual pad and steps the game; the SDL input source
// reads the pad during a frame, and the test then looks at the player, the weapon, the screen or
// the pulses sent back. Nothing set on the pad counts until a frame has run. Some tests swap in
// the scripted input source or push SDL events to compare the pad with the mouse and keyboard.
MIRELUNE_TEST_ENV();

namespace {

class PadGame : public test::GameFixture {
  protected:
    // The base fixture goes first, since the other calls need its game. Zombies are parked and the
    // player put in the open so that neither attacks nor walls disturb the measurements.
    void SetUp() override {
        GameFixture::SetUp();
        set_input_source(&sdl);
        park_zombies();
        player_in_open();
        step();  // the pad is opened at the first poll
    }
    // The SDL source is a member of this fixture and dies with it, so the scripted one is put back
    // as the input source first.
    void TearDown() override { set_input_source(&fake.input); }

    // One frame sees the button down and the next sees it up, so two calls in a row count as two
    // separate presses.
    void press(int b) {
        pad.button(b, true);
        step();
        pad.button(b, false);
        step();
    }
    Vec2 moved_by_one_frame() {
        const Vec2 before = player().position;
        step();
        return {player().position.x - before.x, player().position.y - before.y};
    }
    // Shots fired over `frames` frames, with the magazine refilled first.
    int shots_over(int frames) {
        // The count is the drop in ammunition, so it holds only while no reload refills the
        // magazine during these frames. The weapon is looked up at the call: change slots before,
        // not during.
        Weapon& w = *player().weapon;
        w.current_ammo = w.magazine_size;
        for (int i = 0; i < frames; ++i) step();
        return w.magazine_size - w.current_ammo;
    }

    test::VirtualPad pad;
    SdlInputSource sdl;
};

// Directions snap to eight, and a diagonal moves the full speed on both axes. The stick at (0.9,
// 0.3) points about 18 degrees off the horizontal, less than half of a 45 degree sector, and so
// counts as plain right. The dead zone goes by the stick's distance from centre: (0.15, -0.15) is
// about 0.21 out, below 0.25.
TEST_F(PadGame, LeftStickAndDpadMoveInEightDirectionsPastAQuarterDeadZone) {
    const double s = player().speed;
    struct Case {
        double x, y;
        int dx, dy;
    };
    const Case cases[] = {
        {1, 0, 1, 0},     {0.7, -0.7, 1, -1},  {0, -1, 0, -1}, {-0.7, -0.7, -1, -1},
        {-1, 0, -1, 0},   {-0.7, 0.7, -1, 1},  {0, 1, 0, 1},   {0.7, 0.7, 1, 1},
        {0.9, 0.3, 1, 0}, {0.3, 0, 1, 0},       // just past the dead zone
        {0.2, 0, 0, 0},   {0.15, -0.15, 0, 0},  // inside it, on an axis and on a diagonal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.x << ", " << c.y);
        // Put back for each case, so that steps already taken cannot bring him up against a wall.
        player_in_open();
        pad.stick(true, c.x, c.y);
        const Vec2 d = moved_by_one_frame();
        EXPECT_DOUBLE_EQ(d.x, c.dx * s);
        EXPECT_DOUBLE_EQ(d.y, c.dy * s);
        if (c.dx != 0) {
            EXPECT_EQ(player().facing, c.dx);
        }
    }
    // The stick is centred first, so the D-pad alone must account for the movement.
    pad.stick(true, 0, 0);
    player_in_open();
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    const Vec2 d = moved_by_one_frame();
    EXPECT_DOUBLE_EQ(d.x, -s);
    EXPECT_DOUBLE_EQ(d.y, s);
}

TEST_F(PadGame, RightStickAimsAlongItsDirectionAndKeepsIt) {
    // The player faces right: the weapon's angle follows the mouse's rules, so a point
    // behind him holds the weapon straight up, as the mouse would.
    struct Case {
        double x, y, angle;
    };
    for (const Case& c :
         {Case{1, 0, 0}, Case{0, -1, 90}, Case{0.7, 0.7, -45}, Case{-1, 0.1, -90}}) {
        SCOPED_TRACE(testing::Message() << "stick " << c.x << ", " << c.y);
        pad.stick(false, c.x, c.y);
        step();
        // The command's aim: a world point along the stick from the player's centre.
        const double len = std::hypot(c.x, c.y);
        // Both vectors are scaled to length one before they are compared, because only the
        // direction of the aim matters here and not how far out the point lies. Stick y grows
        // downwards while the weapon's angle grows upwards: (0, -1) gives 90 and (0.7, 0.7) gives
        // -45.
        const double ax = game->_command.aim_x - player().rect.centerx();
        const double ay = game->_command.aim_y - player().rect.centery();
        EXPECT_NEAR(ax / std::hypot(ax, ay), c.x / len, 1e-3);
        EXPECT_NEAR(ay / std::hypot(ax, ay), c.y / len, 1e-3);
        EXPECT_NEAR(player().weapon->angle, c.angle, 0.5);
    }
    // After the stick returns to centre the angle must stay at -45 for five frames; a centred
    // stick means no new aim, not an aim to the right.
    pad.stick(false, 0.7, 0.7);
    step();
    pad.stick(false, 0, 0);
    step(5);
    EXPECT_NEAR(player().weapon->angle, -45, 0.5);
}

TEST_F(PadGame, RightTriggerFiresAtTheMouseButtonsCadence) {
    set_slots({"Uzi"});
    pad.trigger(true, true);
    const int by_pad = shots_over(60);
    pad.trigger(true, false);
    step();

    // The same weapon is now fired by the scripted mouse for the same 60 frames, so the two counts
    // can be compared directly.
    set_input_source(&fake.input);
    fake.input.click(640, 100);
    fake.input.hold_button(SDL_BUTTON_LEFT);
    const int by_mouse = shots_over(60);
    fake.input.release_button(SDL_BUTTON_LEFT);
    step();
    // Without this lower bound, two inputs that never fired would pass as equal.
    EXPECT_GT(by_pad, 5);
    EXPECT_EQ(by_pad, by_mouse);

    // A semi-automatic weapon fires once per pull, however long it is held.
    set_input_source(&sdl);
    set_slots({"Glock 17"});
    pad.trigger(true, true);
    EXPECT_EQ(shots_over(30), 1);
    // The release needs a frame of its own; otherwise the second pull would look like the first
    // one still held.
    pad.trigger(true, false);
    step();
    pad.trigger(true, true);
    EXPECT_EQ(shots_over(2), 1);
}

// Starting from the last of three slots, the indexes run 2 to 0 on the right shoulder, then 0 to 2
// and 2 to 1 on the left one.
TEST_F(PadGame, ShouldersSwitchSlotsWithWrapAround) {
    set_slots({"Glock 17", "Uzi", "MP5"}, 2);
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(game->current_weapon_index, 0);
    press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(game->current_weapon_index, 2);
    press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(game->current_weapon_index, 1);
    EXPECT_EQ(player().weapon->name, "Uzi");
}

TEST_F(PadGame, FaceButtonsReloadBuyAndShowTheDebugOverlay) {
    Weapon& w = *player().weapon;
    w.current_ammo = 1;
    press(SDL_CONTROLLER_BUTTON_X);
    EXPECT_TRUE(w.reloading);

    press(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_TRUE(game->debug);
    press(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_FALSE(game->debug);

    // The Uzi costs 1000, so 5000 points leave 4000, and it lands in the second slot. A frame is
    // run at the crate before the button is pressed.
    inv().points = 5000;
    stand_at_crate(Tutorial::UZI_ID);
    step();
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(slot_names()[1], "Uzi");
    EXPECT_EQ(inv().points, 4000);
}

// Samples the ring 18 pixels right and left of its centre. Filling clockwise from the top, it
// passes the right point after a quarter and the left one only after three quarters, so at half
// way just the right one is lit.
TEST_F(PadGame, StartLeavesOnlyWhenHeldForASecondAndShowsARing) {
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    step(32);  // about half a second: the ring is half lit, from the top clockwise
    const Color lit(255, 230, 80);
    Canvas& c = Window::instance().canvas();
    EXPECT_TRUE(test::ColorNear(c.read_pixel(640 + 18, 48), lit, 30));
    EXPECT_FALSE(test::ColorNear(c.read_pixel(640 - 18, 48), lit, 30));
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    // Ninety frames are well over a second, so a hold that went on counting after the release
    // would have ended the game here.
    step(90);
    EXPECT_TRUE(game->running) << "a released Start goes on playing";
    EXPECT_FALSE(test::ColorNear(c.read_pixel(640 + 18, 48), lit, 30));

    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    int frames = 0;
    // The limit of 200 frames ends the loop if holding Start never leaves the game. The exit may
    // come at most 34 ms after the full second, about two frames.
    while (game->running && frames < 200) {
        step();
        ++frames;
    }
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, 0);
    EXPECT_GE(Tick_clock::ms_of(frames), 1000);
    EXPECT_LE(Tick_clock::ms_of(frames), 1000 + 34);
}

TEST_F(PadGame, GameOverButtonHasTheFocusAndAGoesBackToTheMenu) {
    // Setting health to zero lets the following frames reach the game-over screen, and pressing Y
    // during them makes the pad the active device, which the outline depends on.
    player().health = 0;
    press(SDL_CONTROLLER_BUTTON_Y);  // the pad in use
    ASSERT_TRUE(game->game_over);
    const Rect b = game->game_over_button();
    EXPECT_TRUE(test::ColorNear(Window::instance().canvas().read_pixel(b.x - 3, b.centery()),
                                Color(255, 230, 80), 10));
    test::save_screen("pad_game_over");
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    step(90);
    EXPECT_TRUE(game->running) << "Start does nothing on the game-over screen, as Escape";
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, 0);
}

TEST_F(PadGame, APadPluggedInOrOutMidGameIsPickedUpOrDropped) {
    LogCapture log;
    pad.stick(true, 1, 0);
    EXPECT_GT(moved_by_one_frame().x, 0);
    // The stick is still pushed right when the pad goes, so this also checks that no held
    // direction outlives the pad.
    pad.detach();
    EXPECT_DOUBLE_EQ(moved_by_one_frame().x, 0);
    EXPECT_FALSE(game->frame_input.pad.connected);
    EXPECT_TRUE(log.contains("Manette débranchée"));

    pad.attach();
    step();
    EXPECT_TRUE(game->frame_input.pad.connected);
    EXPECT_TRUE(log.contains("Manette connectée"));
    pad.stick(true, -1, 0);
    EXPECT_LT(moved_by_one_frame().x, 0);
}

TEST_F(PadGame, RumbleShortOnAHitAndLongerOnDeath) {
    // Counts only pulses with some strength in either motor; a pulse of zero on both does not
    // shake the pad.
    const auto strong = [&] {
        int n = 0;
        for (const auto& p : pad.pulses) n += p.low != 0 || p.high != 0;
        return n;
    };
    player().health -= 20;
    step();
    // Asserted, not just expected, because the next line reads the last pulse and there must be
    // one.
    ASSERT_EQ(strong(), 1);
    EXPECT_LT(pad.pulses.back().low, 0xFFFF);
    step(3);
    EXPECT_EQ(strong(), 1) << "one pulse per hit";

    player().health = 0;
    step();
    ASSERT_TRUE(game->game_over);
    ASSERT_EQ(strong(), 2);
    EXPECT_EQ(pad.pulses.back().low, 0xFFFF);
}

TEST_F(PadGame, PromptsNameThePadButtonsOnlyWhileThePadIsActive) {
    struct Case {
        std::string text, pad;
    };
    // Texts are rewritten by replacing the words that name a key or mouse button; the last one
    // names none and must come back unchanged.
    const Case cases[] = {
        {Tutorial::message(Tutorial::STEP_SHOOT),
         "Shoot zombies using the RIGHT TRIGGER  \u2014  kill 5 to continue"},
        {Tutorial::message(Tutorial::STEP_BUY_UZI),
         "Head to the Uzi crate and press [A] to buy it"},
        {game->buy_prompt_text("Uzi", 1000), "[A]  Buy  Uzi  \u2014  1000 pts"},
        {Weapon_hud::EMPTY_TEXT, "MAGAZINE EMPTY  \u2014  press X"},
        {"Round reached : 3", "Round reached : 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(pad_prompt_text(c.text), c.pad);

    // The last device used decides: a key press hands the prompts back to the keyboard.
    EXPECT_FALSE(game->tutorial.pad_prompts);
    press(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_TRUE(game->tutorial.pad_prompts);
    // Goes through SDL's own event queue, since the SDL source is the one in use here and the
    // scripted keyboard would not be read.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F2;
    SDL_PushEvent(&key);
    step();
    EXPECT_FALSE(game->tutorial.pad_prompts);
    EXPECT_FALSE(game->frame_input.pad_active);
}

}  // namespace
