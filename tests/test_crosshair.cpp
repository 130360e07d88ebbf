// The aim as the player sees it: a light cross in a dark edge at the mouse, or out along the
// pad's right stick, and the system pointer hidden over the world but shown over the pause.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/window.h"
#include "support/game_fixture.h"
#include "tests/support/virtual_pad.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

bool light(Color c) {
    return c.r >= 230 && c.g >= 230 && c.b >= 230;
}
bool dark(Color c) {
    return c.r <= 30 && c.g <= 30 && c.b <= 30;
}

class Crosshair : public test::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        park_zombies();
        player_in_open();
        step();
    }
    Image frame_pixels() {
        game->draw_frame();
        return Window::instance().canvas().read_pixels();
    }
    // The cross at (cx, cy): light centre and arms, each arm edged in dark.
    void expect_cross_at(const Image& shot, int cx, int cy) {
        SCOPED_TRACE(testing::Message() << "cross at " << cx << ", " << cy);
        EXPECT_TRUE(light(shot.get_at(cx, cy)));
        for (const auto& [dx, dy] : {std::pair{9, 0}, {-9, 0}, {0, 9}, {0, -9}}) {
            EXPECT_TRUE(light(shot.get_at(cx + dx, cy + dy))) << dx << ", " << dy;
            // The arm is two pixels thick (the one before the centre and the centre's): a
            // dark pixel on either side across it.
            const int ax = dx == 0 ? 1 : 0, ay = dy == 0 ? 1 : 0;
            EXPECT_TRUE(dark(shot.get_at(cx + dx + ax, cy + dy + ay))) << dx << ", " << dy;
            EXPECT_TRUE(dark(shot.get_at(cx + dx - 2 * ax, cy + dy - 2 * ay))) << dx << ", " << dy;
        }
    }
};

TEST_F(Crosshair, DrawnAtTheMouseOnEitherSide) {
    const auto [px, py] = game->get_player_screen_center();
    for (const int side : {-1, 1}) {
        SCOPED_TRACE(testing::Message() << "side " << side);
        const int mx = px + side * 200, my = py - 90;
        fake.input.move_mouse(mx, my);
        step();
        expect_cross_at(frame_pixels(), mx, my);
    }
}

TEST_F(Crosshair, PointerHiddenInPlayShownOverThePauseAndTheGameOver) {
    fake.input.move_mouse(300, 300);
    step();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    game->pause();
    step();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    game->resume();
    step();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    game->game_over = true;
    step();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    game.reset();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

class PadCrosshair : public Crosshair {
  protected:
    void SetUp() override {
        Crosshair::SetUp();
        set_input_source(&sdl);
        step();  // the pad is opened at the first poll
    }
    void TearDown() override { set_input_source(&fake.input); }
    test::VirtualPad pad;
    SdlInputSource sdl;
};

TEST_F(PadCrosshair, DrawnOutAlongTheRightStick) {
    struct Case {
        double x, y;
    };
    for (const Case& c : {Case{1, 0}, Case{-1, 0}, Case{-0.6, 0.8}, Case{0.6, -0.8}}) {
        SCOPED_TRACE(testing::Message() << "stick " << c.x << ", " << c.y);
        pad.stick(false, c.x, c.y);
        step();
        ASSERT_TRUE(game->frame_input.pad_active);
        const auto [px, py] = game->get_player_screen_center();
        const auto [cx, cy] = game->crosshair_center(0);
        EXPECT_NEAR(cx - px, c.x * Game::CROSSHAIR_REACH, 2);
        EXPECT_NEAR(cy - py, c.y * Game::CROSSHAIR_REACH, 2);
        expect_cross_at(frame_pixels(), cx, cy);
    }
}

}  // namespace
