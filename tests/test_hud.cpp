// The HUD to the pixel at 1280 x 720: the health bar's fill and colour, where
// the texts and slots sit from the bottom-left corner, the prompts on their
// line, and the game-over screen with its button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/paths.h"
#include "support/game_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

const Color COPPER(184, 115, 51);
const Color BG(0, 0, 255);  // a colour the HUD never uses

// Bounding box of the pixels of `img` inside `window` that differ from `bg`
// by more than `threshold` on some channel; an empty Rect when none do.
Rect ink_on(const Image& img, const Rect& window, Color bg, int threshold = 60) {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int y = std::max(0, window.top()); y < std::min(img.height(), window.bottom()); ++y)
        for (int x = std::max(0, window.left()); x < std::min(img.width(), window.right()); ++x) {
            const Color c = img.get_at(x, y);
            if (std::abs(c.r - bg.r) > threshold || std::abs(c.g - bg.g) > threshold ||
                std::abs(c.b - bg.b) > threshold) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    return x1 < 0 ? Rect() : Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Bounding box of a rendered text's solid-enough pixels, in its own image.
Rect ink_of_text(const Image& text) {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x)
            if (text.get_at(x, y).a >= 128) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    return Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

::testing::AssertionResult BoxNear(const Rect& got, const Rect& want, int tol = 1) {
    if (std::abs(got.x - want.x) <= tol && std::abs(got.y - want.y) <= tol &&
        std::abs(got.w - want.w) <= 2 * tol && std::abs(got.h - want.h) <= 2 * tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ink at (" << got.x << ", " << got.y << ", " << got.w
                                         << ", " << got.h << "), expected (" << want.x << ", "
                                         << want.y << ", " << want.w << ", " << want.h << ")";
}

class Hud : public test::GameFixture {
  protected:
    Canvas& canvas() { return Window::instance().canvas(); }
    void SetUp() override {
        GameFixture::SetUp();
        park_zombies();
        ASSERT_EQ(game->screen_width, 1280);
        ASSERT_EQ(game->screen_height, 720);
    }
    Image draw_hud_on_blue() {
        canvas().fill(BG);
        game->draw_hud();
        return canvas().read_pixels();
    }
    // Checks that `text` in `font` was drawn with its top-left corner at (x, y), with the dark
    // edge of the texts over the world around it when `edged`.
    void expect_text_at(const Image& shot, const Font& font, const std::string& text, Color c,
                        int x, int y, Color bg = BG, bool edged = true) {
        const int e = edged ? font.outline_width() : 0;
        const Image t = edged ? font.render_outlined(text, c, e) : font.render(text, c);
        x -= e;
        y -= e;
        const Rect ink = ink_of_text(t);
        // Edged texts stacked close (the ammunition, its reserve, the points) touch each other's
        // image boxes, so only the expected ink box and a pixel around it is looked at.
        const Rect window = edged ? Rect(x + ink.x - 2, y + ink.y - 2, ink.w + 4, ink.h + 4)
                                  : Rect(x - 1, y - 1, t.width() + 2, t.height() + 2);
        EXPECT_TRUE(BoxNear(ink_on(shot, window, bg), Rect(x + ink.x, y + ink.y, ink.w, ink.h)))
            << text;
    }
    // The tops of the HUD's rows, from the bottom up.
    struct Rows {
        int points_y, ammo_y, name_y, bar_y, perks_y, tool_y;
    };
    Rows rows(const std::string& points, const std::string& ammo, const std::string& name) {
        Rows r{};
        r.points_y = 720 - 20 - Font::default_font(28).render(points, COPPER).height();
        r.ammo_y = r.points_y - 4 - Font::default_font(46).render(ammo, COPPER).height();
        r.name_y = r.ammo_y - Font::default_font(24).render(name, COPPER).height() - 2;
        r.bar_y = r.name_y - 14 - 8;
        r.perks_y = r.bar_y - 3 - 44;
        r.tool_y = r.perks_y - 3 - 44;
        return r;
    }
};

}  // namespace

TEST_F(Hud, HealthBarFillWidthAndColour) {
    const Rows r = rows("1000 pts", "17", "Glock 17");
    struct Case {
        int64_t health;
        int fill_w;  // 0: no fill
        Color fill;
    };
    const std::vector<Case> cases = {
        {50, 69, Color(110, 90, 30)},
        {150, 138, Color(0, 180, 30)},
        {999999, 138, Color(0, 180, 30)},
        {999999999999LL, 138, Color(0, 180, 30)},
        {100, 138, Color(0, 180, 30)},
        {0, 0, {}},
        {-20, 0, {}},
    };
    const int mid = r.bar_y + 7;
    for (const Case& c : cases) {
        player().health = c.health;
        const Image shot = draw_hud_on_blue();
        // The border, then the fill up to its width, then the dark background.
        EXPECT_EQ(shot.get_at(20, mid), Color(200, 200, 200)) << c.health;
        EXPECT_EQ(shot.get_at(157, mid), Color(200, 200, 200)) << c.health;
        EXPECT_EQ(shot.get_at(158, mid), BG);
        EXPECT_EQ(shot.get_at(60, r.bar_y), Color(200, 200, 200));
        EXPECT_EQ(shot.get_at(60, r.bar_y + 13), Color(200, 200, 200));
        if (c.fill_w == 0) {
            EXPECT_EQ(shot.get_at(22, mid), Color(30, 30, 30)) << c.health;
            EXPECT_EQ(shot.get_at(100, mid), Color(30, 30, 30)) << c.health;
            continue;
        }
        EXPECT_EQ(shot.get_at(22, mid), c.fill) << c.health;
        if (c.fill_w < 136) {
            EXPECT_EQ(shot.get_at(20 + c.fill_w - 1, mid), c.fill) << c.health;
            EXPECT_EQ(shot.get_at(20 + c.fill_w, mid), Color(30, 30, 30)) << c.health;
        } else {
            EXPECT_EQ(shot.get_at(155, mid), c.fill) << c.health;
        }
    }
}

TEST_F(Hud, TextsAndSlotsStackUpFromTheBottomLeftCorner) {
    set_slots({"MP5", "", ""});
    player().weapon->current_ammo = 30;
    player().weapon->magazine = 2;  // the reserve reads /60
    inv().points = 1234;
    game->round.round = 7;
    ASSERT_TRUE(inv().add_perks(2));
    game->tool_is_recup = true;
    const Image shot = draw_hud_on_blue();
    const Rows r = rows("1234 pts", "30", "MP5");

    expect_text_at(shot, Font::default_font(28), "1234 pts", COPPER, 20, r.points_y);
    expect_text_at(shot, Font::default_font(46), "30", COPPER, 20, r.ammo_y);
    expect_text_at(shot, Font::default_font(24), "MP5", COPPER, 20, r.name_y);
    const Image ammo = Font::default_font(46).render("30", COPPER);
    const Image reserve = Font::default_font(24).render("/60", COPPER);
    expect_text_at(shot, Font::default_font(24), "/60", COPPER, 20 + ammo.width() + 4,
                   r.ammo_y + ammo.height() - reserve.height());
    const Font rubik60 = Font::load(game_path("assets/font/rubik.ttf"), 60);
    const Image round = rubik60.render("7", Color(187, 10, 30));
    expect_text_at(shot, rubik60, "7", Color(187, 10, 30), 1260 - round.width(),
                   700 - round.height());

    // Slot frames and icons: every opaque pixel of each image where it belongs.
    const auto expect_image_at = [&](const Image& img, int x, int y, const char* what) {
        int checked = 0, wrong = 0;
        for (int iy = 0; iy < img.height(); ++iy)
            for (int ix = 0; ix < img.width(); ++ix) {
                const Color want = img.get_at(ix, iy);
                if (want.a != 255) continue;
                ++checked;
                wrong += !test::ColorNear(shot.get_at(x + ix, y + iy),
                                          Color(want.r, want.g, want.b, 255));
            }
        EXPECT_GT(checked, 0) << what;
        EXPECT_EQ(wrong, 0) << what << " at (" << x << ", " << y << ")";
    };
    // Slot 0 holds the perk: its icon covers the frame's middle.
    for (int i = 1; i < 3; ++i)
        expect_image_at(game->_hud_slot_perk, 20 + i * 47, r.perks_y, "perk slot");
    expect_image_at(game->_perk_images.at(2), 23, r.perks_y + 3, "speed icon");
    expect_image_at(game->_hud_tool_img, 23, r.tool_y + 3, "extractor icon");
    // Nothing of the HUD above the extractor slot on the left.
    EXPECT_TRUE(ink_on(shot, Rect(0, 0, 400, r.tool_y), BG).w == 0);
}

TEST_F(Hud, PromptsSitOnThePromptLine) {
    const int line = 720 / 2 + 720 / 5;
    const Font f36 = Font::default_font(36);
    // The buy prompt has its top on the line, the others their centre.
    game->show_buy_prompt = true;
    game->buy_prompt_weapon = "Uzi";
    game->buy_prompt_price = 1000;
    game->buy_prompt_mode = "buy";
    const std::string buy = "[E]  Buy  Uzi  \u2014  1000 pts";
    Image shot = draw_hud_on_blue();
    const Image b = f36.render(buy, COPPER);
    expect_text_at(shot, f36, buy, COPPER, 640 - b.width() / 2, line);

    game->show_buy_prompt = false;
    game->show_tool_prompt = true;
    shot = draw_hud_on_blue();
    const std::string tool = "[E]  Pick up extractor";
    const Image t = f36.render(tool, COPPER);
    expect_text_at(shot, f36, tool, COPPER, 640 - t.width() / 2, line - t.height() / 2);
}

// The game-over screen and the pause hide the prompts and the tutorial: a frame under them is
// the same, pixel for pixel, with or without them (and is not without the overlay).
TEST_F(Hud, NoPromptNorTutorialUnderTheGameOverScreenOrThePause) {
    const auto frame = [&] {
        game->draw_frame();
        game->draw_overlays();
        return canvas().read_pixels();
    };
    const auto same = [](const Image& a, const Image& b) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.get_at(x, y) != b.get_at(x, y)) return false;
        return true;
    };
    game->buy_prompt_weapon = "Uzi";
    game->buy_prompt_price = 1000;
    struct Shown {
        const char* what;
        std::function<void(bool)> show;
    };
    const Shown shown[] = {
        {"buy prompt", [&](bool on) { game->show_buy_prompt = on; }},
        {"extractor prompt", [&](bool on) { game->show_tool_prompt = on; }},
        {"heart prompt", [&](bool on) { game->show_perks_prompt = on; }},
        {"tutorial", [&](bool on) { game->tutorial._finished = !on; }},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.what);
        for (const Shown& other : shown) other.show(false);
        const Image bare = frame();
        s.show(true);
        EXPECT_FALSE(same(frame(), bare)) << "not drawn in play";
        for (bool* overlay : {&game->game_over, &game->paused}) {
            *overlay = true;
            s.show(false);
            const Image under = frame();
            s.show(true);
            EXPECT_TRUE(same(frame(), under)) << (overlay == &game->paused ? "paused" : "over");
            *overlay = false;
        }
    }
}

// The F1 overlay's texts fit the 1280 x 720 window and cover none of the HUD.
TEST_F(Hud, DebugOverlayFitsTheWindowAndLeavesTheHudClear) {
    player_in_open();
    game->round.round = 12;
    inv().points = 98765;
    step();
    // Only the texts: the world's outlines are drawn wherever the walls are.
    game->world->walls.clear();
    game->world->buy_zone.clear();
    game->world->buy_zone_collid.clear();
    const Image hud = draw_hud_on_blue();
    game->draw_debug_info(game->get_player_screen_center());
    const Image both = canvas().read_pixels();
    int covered = 0;
    ASSERT_EQ(ink_on(hud, Rect(0, 0, 1280, 400), BG).w, 0) << "the HUD keeps to the bottom";
    for (int y = 400; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            if (hud.get_at(x, y) != BG) covered += both.get_at(x, y) != hud.get_at(x, y);
    EXPECT_EQ(covered, 0) << "HUD pixels under the overlay";
    // Each legend line whole inside the window: its ink ends above the bottom edge.
    for (const Color c : {Color(220, 50, 50), Color(255, 220, 0), Color(255, 140, 0)}) {
        int top = 720, bottom = -1;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 400; ++x)
                if (test::ColorNear(both.get_at(x, y), c, 2)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, 0) << "legend line missing";
        EXPECT_GE(bottom - top, 9) << "legend line cut";
        EXPECT_LT(bottom, 716) << "legend line at the bottom edge";
    }
}

TEST_F(Hud, GameOverScreenReportsRoundAndKillsAndItsButtonReturnsToTheMenu) {
    player_in_open();
    game->round.round = 7;
    game->kill_counter = 53;
    player().health = 0;
    step();
    ASSERT_TRUE(game->game_over);

    const Font title = Font::load(game_path("assets/font/rubik.ttf"), 90);
    const Font r38 = Font::load(game_path("assets/font/rubik.ttf"), 38);
    const Font r28 = Font::load(game_path("assets/font/rubik.ttf"), 28);
    const auto centred = [](const Font& f, const std::string& s, Color c, int cx, int cy) {
        const Image img = f.render(s, c);
        return std::pair{cx - img.width() / 2, cy - img.height() / 2};
    };
    const Color grey(230, 230, 230), red(187, 10, 30);
    const Rect button(500, 442, 280, 56);

    struct Hover {
        int mx, my;
        Color fill;
    };
    for (const Hover& h : {Hover{510, 450, Color(140, 20, 20)}, Hover{5, 5, Color(80, 10, 10)}}) {
        fake.input.move_mouse(h.mx, h.my);
        game->frame_input = fake.input.poll();
        canvas().fill(Color(0, 0, 0));
        game->draw_game_over();
        const Image shot = canvas().read_pixels();
        const Color bg = shot.get_at(5, 5);
        EXPECT_TRUE(test::ColorNear(bg, Color(56, 0, 0), 3)) << "the red veil at 180";
        EXPECT_EQ(shot.get_at(button.x + 8, button.y + 8), h.fill);
        EXPECT_EQ(shot.get_at(button.x + 140, button.y), red);  // the 2-pixel border
        EXPECT_EQ(shot.get_at(button.x + 140, button.y + 55), red);
        auto [x, y] = centred(title, "GAME OVER", red, 640, 250);
        expect_text_at(shot, title, "GAME OVER", red, x, y, bg, false);
        std::tie(x, y) = centred(r38, "Round reached : 7", grey, 640, 340);
        expect_text_at(shot, r38, "Round reached : 7", grey, x, y, bg, false);
        std::tie(x, y) = centred(r28, "Zombies killed : 53", COPPER, 640, 390);
        expect_text_at(shot, r28, "Zombies killed : 53", COPPER, x, y, bg, false);
    }
    EXPECT_EQ(game->game_over_button(), button);
    EXPECT_FALSE(game->game_over_button_pressed({{499, 460}, {640, 498}}));  // just outside
    EXPECT_TRUE(game->game_over_button_pressed({{500, 442}}));

    // Through the frame loop: a click outside does nothing, one inside leaves.
    fake.input.click(100, 100);
    step();
    EXPECT_TRUE(game->running);
    fake.input.click(779, 497);
    step();
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, 0);
}
