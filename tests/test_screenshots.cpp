// Frames of games in progress and of the game-over screen, saved as PNG under
// the build folder (screenshots/) for a person to look at, with probes of
// what must show in them: a power-up and the heart where they lie, the
// tutorial banner, the prompt line.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "game_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

void save(const std::string& name) {
    const std::string dir = std::string(MIRELUNE_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    Image shot = Window::instance().canvas().read_pixels();
    ASSERT_EQ(IMG_SavePNG(shot.surface(), (dir + "/" + name).c_str()), 0) << IMG_GetError();
}

// The screen point of a world point.
std::pair<int, int> on_screen(Game& g, double x, double y) {
    const Rect view = g.map_renderer->view();
    const int zoom = g.map_renderer->zoom();
    return {static_cast<int>((x - view.left()) * zoom), static_cast<int>((y - view.top()) * zoom)};
}

// Some opaque pixel of `img` shows, zoomed, at its sprite's place.
void expect_sprite_drawn(Game& g, const Sprite& s, const char* what) {
    const int zoom = g.map_renderer->zoom();
    const auto [sx, sy] = on_screen(g, s.rect.x, s.rect.y);
    Canvas& c = Window::instance().canvas();
    int matches = 0, opaque = 0;
    for (int y = 4; y < s.image.height() - 4; y += 3)
        for (int x = 4; x < s.image.width() - 4; x += 3) {
            const Color want = s.image.get_at(x, y);
            if (want.a != 255 || want == Color(0, 0, 0)) continue;
            ++opaque;
            matches += test::ColorNear(
                c.read_pixel(sx + x * zoom + zoom / 2, sy + y * zoom + zoom / 2), want, 3);
        }
    EXPECT_GT(opaque, 0) << what;
    EXPECT_GT(matches, opaque / 2) << what << " not drawn where it lies";
}

template <const char* Code>
class Shots : public test::GameFixture {
  protected:
    std::string map_code() const override { return Code; }
};
constexpr char GDT[] = "gdt";
constexpr char DOTB[] = "dotb";
using ShotsGdt = Shots<GDT>;
using ShotsDotb = Shots<DOTB>;

}  // namespace

TEST_F(ShotsGdt, GameInProgressAtTheUziCrate) {
    park_zombies();
    game->tutorial.step = Tutorial::STEP_BUY_UZI;
    ASSERT_TRUE(inv().add_perks(2));
    game->tool_is_recup = true;
    inv().extractor_tool = true;
    stand_at_crate(31);
    player().health = 60;
    game->_prev_health = 60;  // no damage flash over the picture
    // Three zombies close by, a power-up on the ground, a death animation.
    const Vec2 p = player().position;
    for (int i = 0; i < 3; ++i) {
        zombies()[i]->position = {p.x - 90 + 30 * i, p.y + 60};
        zombies()[i]->sync_rect();
    }
    game->spawn_bonus(p.x + 70, p.y + 40);
    add_zombie(p.x + 100, p.y - 40, 1);
    shoot_at(p.x + 101, p.y - 39, 35);
    step();
    const auto [cx, cy] = game->get_player_screen_center();
    fake.input.move_mouse(cx + 200, cy - 60);
    step(7);
    ASSERT_TRUE(game->show_buy_prompt);
    save("gdt_in_progress.png");
    expect_sprite_drawn(*game, *game->bonus->bonus_active[0], "power-up");
    EXPECT_EQ(Window::instance().canvas().read_pixel(640, 600), Tutorial::_TEXT_CLR)
        << "banner border";
}

TEST_F(ShotsDotb, HeartBeingExtractedAndTheDebugOverlay) {
    park_zombies();
    player_in_open();
    inv().extractor_tool = true;
    game->tool_is_recup = true;
    const Vec2 p = player().position;
    lay_heart(p.x + 20, p.y + 10, 3);
    step();
    fake.input.press(SDLK_e);
    step();
    ASSERT_TRUE(inv()._extracting);
    fake.input.press(SDLK_F1);
    const auto [cx, cy] = game->get_player_screen_center();
    fake.input.move_mouse(cx - 300, cy + 100);  // aimed to the lower left
    pass_ms(2200);
    step(2);
    save("dotb_extracting_debug.png");
    expect_sprite_drawn(*game, *game->perks_utils, "heart");
    // The legend lines sit on black like the lines at the top, not on the floor.
    Canvas& c = Window::instance().canvas();
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(c.read_pixel(10, game->screen_height - 14 - j * 16), Color(0, 0, 0)) << j;
    EXPECT_EQ(game->perks_prompt_text(), "Extracting...  3s");
}

TEST_F(ShotsGdt, GameOverScreen) {
    park_zombies();
    game->round.round = 7;
    game->kill_counter = 53;
    player().health = 0;
    step();
    ASSERT_TRUE(game->game_over);
    fake.input.move_mouse(640, 470);
    step();
    save("gdt_game_over.png");
}
