// Player 2's HUD block when two play on one screen: in the top-right corner, in his colour,
// with a health bar that reads like player 1's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/font.h"
#include "engine/window.h"
#include "game/couch_banner.h"
#include "game/second_player_hud.h"
#include "tests/support/test_support.h"
#include "ui/palette.h"

using namespace mirelune;
using test::ColorNear;

MIRELUNE_TEST_ENV();

namespace {

const Color BG(0, 90, 0);  // a colour the block never uses

class SecondPlayerHud : public ::testing::Test {
  protected:
    void SetUp() override {
        canvas = &test::open_canvas(1280, 720);
        canvas->set_clip(std::nullopt);
    }
    // The block drawn on a plain window; `area` gets what the call says it covered.
    Image draw(const Second_player_hud& hud) {
        canvas->fill(BG);
        area = draw_second_player_hud(*canvas, cache, {label, small}, hud, 1280);
        return canvas->read_pixels();
    }
    // Box of the pixels that are not the background.
    static Rect ink(const Image& img) {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const Color c = img.get_at(x, y);
                if (std::abs(c.r - BG.r) + std::abs(c.g - BG.g) + std::abs(c.b - BG.b) < 30)
                    continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        return x1 < 0 ? Rect() : Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }
    static int count(const Image& img, Color c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.get_at(x, y) == c;
        return n;
    }

    Canvas* canvas = nullptr;
    TextCache cache;
    Font label = Font::default_font(28), small = Font::default_font(24);
    Rect area;
};

TEST_F(SecondPlayerHud, TopRightInPlayerTwosColour) {
    const Image shot = draw({100, false, "Uzi", 25, 150, 1230});
    const Rect drawn = ink(shot);
    // The dark edge of the texts lies just outside their boxes.
    const int e = label.outline_width();
    EXPECT_NEAR(drawn.right(), 1280 - SECOND_HUD_RIGHT, e + 1);
    EXPECT_NEAR(drawn.top(), SECOND_HUD_TOP, e + 1);
    EXPECT_GT(drawn.left(), 1280 * 2 / 3) << "the block keeps to the corner";
    EXPECT_LT(drawn.bottom(), 720 / 3);
    EXPECT_LE(std::abs(area.left() - drawn.left()), e + 1);
    EXPECT_LE(std::abs(area.bottom() - drawn.bottom()), e + 1);
    EXPECT_GT(count(shot, PLAYER2_BLUE), 200) << "texts and the bar's rim in his colour";
    EXPECT_EQ(count(shot, COPPER), 0) << "player 1's colour is not used";
}

// The bar fills from the left as player 1's does; a dead player's bar is empty and his block
// says he waits.
TEST_F(SecondPlayerHud, HealthBarFillsLikePlayerOnesAndEmptiesWhenDead) {
    const int left = 1280 - SECOND_HUD_RIGHT - SECOND_HUD_BAR_W;
    const auto bar_y = [&] {
        // The bar's top rim: a row of his colour across the bar's whole width (no text is).
        for (int y = SECOND_HUD_TOP; y < 200; ++y) {
            bool rim = true;
            for (int x = left + 4; x < left + SECOND_HUD_BAR_W - 4 && rim; x += 8)
                rim = canvas->read_pixel(x, y) == PLAYER2_BLUE;
            if (rim) return y;
        }
        return -1;
    };
    const auto fill_at = [&](double fraction, int y) {
        return canvas->read_pixel(left + static_cast<int>(SECOND_HUD_BAR_W * fraction),
                                  y + SECOND_HUD_BAR_H / 2);
    };
    struct Case {
        int64_t health;
        bool dead;
        Color at_quarter, at_three_quarters;
    };
    const Color EMPTY(30, 30, 30);
    const Case cases[] = {
        {100, false, Color(0, 180, 30), Color(0, 180, 30)},
        {50, false, Color(110, 90, 30), EMPTY},
        {-40, false, EMPTY, EMPTY},
        {100, true, EMPTY, EMPTY},
    };
    for (const Case& c : cases) {
        draw({c.health, c.dead, "M1911", 7, 21, 0});
        const int y = bar_y();
        ASSERT_GE(y, 0) << c.health;
        EXPECT_TRUE(ColorNear(fill_at(0.25, y), c.at_quarter)) << c.health << " dead " << c.dead;
        EXPECT_TRUE(ColorNear(fill_at(0.75, y), c.at_three_quarters))
            << c.health << " dead " << c.dead;
    }
    const Rect alive = (draw({100, false, "M1911", 7, 21, 0}), area);
    const Rect waiting = (draw({0, true, "M1911", 7, 21, 0}), area);
    EXPECT_LT(waiting.left(), alive.left()) << "the waiting line is wider than the weapon's";
}

}  // namespace

namespace {

// The join banner shows its line at the top centre for a few seconds of the game's clock.
TEST_F(SecondPlayerHud, JoinBannerShowsForAFewSeconds) {
    Couch_banner banner;
    const auto drawn_at = [&](int64_t now) {
        canvas->fill(BG);
        const Rect box = banner.draw(*canvas, cache, small, 1280, now);
        return std::make_pair(box, ink(canvas->read_pixels()));
    };
    EXPECT_EQ(drawn_at(0).second, Rect()) << "nothing before it is shown";
    banner.show(Couch_banner::JOINED, 10'000);
    const auto [box, drawn] = drawn_at(10'000 + Couch_banner::SHOWN_MS - 1);
    EXPECT_EQ(banner.text(10'000), "Joueur 2 a rejoint");
    EXPECT_EQ(drawn, box);
    EXPECT_NEAR(box.centerx(), 640, 1);
    EXPECT_EQ(box.top(), Couch_banner::TOP);
    EXPECT_EQ(drawn_at(10'000 + Couch_banner::SHOWN_MS).second, Rect());
    EXPECT_TRUE(banner.text(10'000 + Couch_banner::SHOWN_MS).empty());
}

}  // namespace
