// Frames of games in progress and of the game-over screen, saved as PNG under
// the build folder (screenshots/) for a person to look at, with probes of
// what must show in them: a power-up and the heart where they lie, the
// tutorial banner, the prompt line.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <vector>

#include "support/game_fixture.h"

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
    const Image* shown = g.pictures.picture(s);
    ASSERT_NE(shown, nullptr) << what;
    const Image image = *shown;
    int matches = 0, opaque = 0;
    for (int y = 4; y < image.height() - 4; y += 3)
        for (int x = 4; x < image.width() - 4; x += 3) {
            const Color want = image.get_at(x, y);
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
constexpr int UZI_ID = 31;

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
    for (int j = 0; j < 3; ++j) EXPECT_EQ(c.read_pixel(10, 150 + j * 22), Color(0, 0, 0)) << j;
    EXPECT_EQ(game->perks_prompt_text(), "Extracting...  3s");
}

// The banner never covers what the player needs now: in dotb, standing above the Glock and
// Uzi crates puts both under its place at the bottom, so it moves to the top; so it does for
// the empty-magazine warning; with nothing in its way it stays at the bottom.
TEST_F(ShotsDotb, TutorialBannerLeavesNearCratesAndTheWarningInView) {
    park_zombies();
    const Rect glock = zone_of(1).rect, uzi = zone_of(UZI_ID).rect;
    const int size = static_cast<int>(32 * game->info.sprite_scale);
    const int zoom = game->map_renderer->zoom();
    // The crates' tops 600 window pixels down: the player's centre 240 above, in window pixels.
    const double cx = (glock.centerx() + uzi.centerx()) / 2.0;
    const double cy = glock.y - (600 - 360) / zoom;
    put(player(), cx - size / 2, cy - size / 2);
    step(2);
    save("dotb_banner_over_crates.png");
    const Rect bottom_place = Tutorial::banner_rect(game->tutorial.last_banner().w - 36,
                                                    game->tutorial.last_banner().h - 20, 1280, 720);
    Canvas& c = Window::instance().canvas();
    for (const BuyZone* z : {&zone_of(1), &zone_of(UZI_ID)}) {
        const auto [sx, sy] = on_screen(*game, z->rect.x, z->rect.y);
        const Rect crate(sx, sy, z->rect.w * zoom, z->rect.h * zoom);
        ASSERT_TRUE(crate.colliderect(bottom_place)) << "the crate lies under the usual place";
        EXPECT_FALSE(crate.colliderect(game->tutorial.last_banner()));
    }
    EXPECT_EQ(game->tutorial.last_banner().y, Tutorial::TOP_PLACE);
    EXPECT_EQ(c.read_pixel(640, Tutorial::TOP_PLACE), Tutorial::_TEXT_CLR) << "border at the top";

    // Out in the open, then with an empty magazine.
    player_in_open();
    step(2);
    EXPECT_EQ(game->tutorial.last_banner(), bottom_place);
    player().weapon->current_ammo = 0;
    step(2);
    save("dotb_banner_over_warning.png");
    const Rect warning = game->weapon_hud.area(*player().weapon, 1280, 720);
    EXPECT_TRUE(warning.colliderect(bottom_place));
    EXPECT_FALSE(warning.colliderect(game->tutorial.last_banner()));
    int red = 0;
    for (int y = warning.top(); y < warning.bottom(); ++y)
        for (int x = warning.left(); x < warning.right(); ++x)
            red += test::ColorNear(c.read_pixel(x, y), Color(220, 60, 60), 4);
    EXPECT_GT(red, 100) << "the warning's red shows";
    // With the debug overlay's lines at the top as well, it goes a third of the way down.
    game->debug = true;
    step(2);
    EXPECT_EQ(game->tutorial.last_banner().y, 720 / 3);
    EXPECT_FALSE(warning.colliderect(game->tutorial.last_banner()));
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

namespace {

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double luminance(Color c) {
    const auto lin = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double mean_luminance(const Image& shot, const Rect& area) {
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y < area.bottom(); y += 2)
        for (int x = area.left(); x < area.right(); x += 2, ++n)
            sum += luminance(shot.get_at(x, y));
    return n ? sum / n : 0;
}

// The contrast ratio ((L1 + 0.05) / (L2 + 0.05)) between a text's solid pixels inside `area`
// (drawn in `ink`, absent from `under`, the same frame without the text) and the pixels
// within two pixels of them: what the eye reads a glyph's edge against.
double text_contrast(const Image& shot, const Image& under, const Rect& area, Color ink) {
    const auto near = [](Color a, Color b, int tol) {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol &&
               std::abs(a.b - b.b) <= tol;
    };
    const int w = area.w, h = area.h;
    std::vector<char> core(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color c = shot.get_at(area.x + x, area.y + y);
            core[size_t(y) * w + x] =
                near(c, ink, 24) && !near(c, under.get_at(area.x + x, area.y + y), 30);
        }
    double in = 0, ring = 0;
    int n_in = 0, n_ring = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double l = luminance(shot.get_at(area.x + x, area.y + y));
            if (core[size_t(y) * w + x]) {
                in += l;
                ++n_in;
                continue;
            }
            bool by_text = false;
            for (int dy = -2; dy <= 2 && !by_text; ++dy)
                for (int dx = -2; dx <= 2 && !by_text; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    by_text = xx >= 0 && yy >= 0 && xx < w && yy < h && core[size_t(yy) * w + xx];
                }
            if (by_text) {
                ring += l;
                ++n_ring;
            }
        }
    if (n_in < 20 || n_ring == 0) return 0;
    in /= n_in;
    ring /= n_ring;
    return (std::max(in, ring) + 0.05) / (std::min(in, ring) + 0.05);
}

class HudOverBrightFloor : public test::GameFixture,
                           public ::testing::WithParamInterface<const char*> {
  protected:
    std::string map_code() const override { return GetParam(); }
};

}  // namespace

// Every HUD text over the brightest floor of each map: the camera goes where the map under the
// bottom-left corner is brightest, and each text's edge must stand out from what is around it.
TEST_P(HudOverBrightFloor, HudTextsStandOutFromTheFloor) {
    park_zombies();
    Canvas& c = Window::instance().canvas();
    const int size = static_cast<int>(32 * game->info.sprite_scale);
    const Rect corner(0, 560, 320, 160), right(1100, 600, 180, 120);
    double best = -1;
    Vec2 best_at{};
    const int mw = game->map_renderer->map_pixel_width(),
              mh = game->map_renderer->map_pixel_height();
    for (int y = 40; y < mh - size - 40; y += 96)
        for (int x = 40; x < mw - size - 40; x += 96) {
            if (Rect(x, y, size, size).collidelist(game->world->walls) != -1) continue;
            game->group->center(x + size / 2, y + size / 2);
            c.fill(Color(0, 0, 0));
            game->group->draw(c);
            const Image floor = c.read_pixels();
            const double l = mean_luminance(floor, corner) + mean_luminance(floor, right) / 2;
            if (l > best) {
                best = l;
                best_at = {double(x), double(y)};
            }
        }
    ASSERT_GE(best, 0);
    put(player(), best_at.x, best_at.y);
    game->tutorial._finished = true;  // the banner is another test's subject
    set_slots({"MP5", "", ""});
    player().weapon->current_ammo = 0;  // the magazine warning shows
    player().weapon->magazine = 3;
    inv().points = 1730;
    game->round.round = 8;
    step();
    game->show_buy_prompt = true;
    game->buy_prompt_weapon = "Uzi";
    game->buy_prompt_price = 1000;
    game->buy_prompt_mode = "buy";

    game->draw_frame();
    save(std::string(GetParam()) + "_hud_bright.png");
    const Image shot = c.read_pixels();
    c.fill(Color(0, 0, 0));
    game->group->draw(c);
    const Image under = c.read_pixels();
    std::cout << GetParam() << ": brightest HUD corner at (" << best_at.x << ", " << best_at.y
              << "), mean luminance " << best / 1.5 << "\n";

    const Color copper(184, 115, 51), red(187, 10, 30), warning(220, 60, 60);
    struct Text {
        const char* what;
        Rect area;
        Color ink;
        double least = 3.0;  // the contrast the text's edge needs
    };
    const int line = 720 / 2 + 720 / 5;
    for (const Text& t :
         {Text{"points, ammunition, weapon name", Rect(0, 575, 320, 145), copper},
          // A dark red peaks at 3.2 even against pure black.
          Text{"round", right, red, 2.5}, Text{"buy prompt", Rect(300, line - 4, 680, 56), copper},
          Text{"magazine warning", Rect(380, 620, 520, 40), warning}}) {
        const double ratio = text_contrast(shot, under, t.area, t.ink);
        std::cout << "  " << t.what << ": contrast " << ratio << "\n";
        EXPECT_GE(ratio, t.least) << t.what << " over " << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, HudOverBrightFloor, ::testing::Values("gdt", "dotb", "jnt"));
