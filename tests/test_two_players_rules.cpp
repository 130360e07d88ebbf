// The rules of two players on one screen that stand apart from the game: the shared camera
// that keeps both in view, and where the second player appears.
#include <gtest/gtest.h>

#include <vector>

#include "world/second_player.h"
#include "world/shared_view.h"

using namespace mirelune;

namespace {

Rect body_at(Vec2 p) {
    return Rect(static_cast<int>(p.x), static_cast<int>(p.y), 32, 32);
}

int span_x(const Rect& a, const Rect& b) {
    return std::max(a.right(), b.right()) - std::min(a.left(), b.left());
}
int span_y(const Rect& a, const Rect& b) {
    return std::max(a.bottom(), b.bottom()) - std::min(a.top(), b.top());
}

// The view of a 1280 x 720 window at zoom 3, 48 window pixels kept clear.
const Shared_view VIEW = Shared_view::of_screen(1280, 720, 3, 48);

}  // namespace

TEST(SharedView, ViewAndCentreOfTheCamera) {
    EXPECT_EQ(VIEW.width, 426);
    EXPECT_EQ(VIEW.height, 240);
    EXPECT_EQ(VIEW.margin, 16);
    const Vec2 c = Shared_view::center(Rect(100, 50, 32, 32), Rect(300, 150, 32, 32));
    EXPECT_DOUBLE_EQ(c.x, 216);
    EXPECT_DOUBLE_EQ(c.y, 116);
}

// One player walks away from the other, straight then on a diagonal: he stops at the margin,
// slides along it on the free axis, and walks back freely; at no step do both not fit.
TEST(SharedView, AStepStopsAtTheMarginAndSlidesAlongIt) {
    const Rect standing = body_at({200, 200});
    Vec2 walker{200, 200};
    const auto walk = [&](double dx, double dy, int steps) {
        for (int i = 0; i < steps; ++i) {
            walker =
                VIEW.limit_step(walker, {walker.x + dx, walker.y + dy}, body_at(walker), standing);
            ASSERT_TRUE(VIEW.fits(body_at(walker), standing)) << "step " << i;
        }
    };
    walk(3.0, 0, 300);
    EXPECT_NEAR(span_x(body_at(walker), standing), VIEW.width - 2 * VIEW.margin, 1);
    EXPECT_DOUBLE_EQ(walker.y, 200);

    const double x_at_edge = walker.x;
    walk(2.1, 2.1, 200);  // the diagonal: x is held, y goes on to its own edge
    EXPECT_DOUBLE_EQ(walker.x, x_at_edge);
    EXPECT_NEAR(span_y(body_at(walker), standing), VIEW.height - 2 * VIEW.margin, 1);

    const Vec2 before = walker;
    walk(-3.0, -3.0, 1);
    EXPECT_DOUBLE_EQ(walker.x, before.x - 3.0) << "walking back is never held";
    EXPECT_DOUBLE_EQ(walker.y, before.y - 3.0);

    // The same to the left and upward.
    walker = {200, 200};
    walk(-3.0, -3.0, 300);
    EXPECT_NEAR(span_x(body_at(walker), standing), VIEW.width - 2 * VIEW.margin, 1);
    EXPECT_NEAR(span_y(body_at(walker), standing), VIEW.height - 2 * VIEW.margin, 1);
}

// Two players already further apart than the view holds (one came back where he fell, the
// window shrank): a step that brings them closer is kept, one that parts them more is held.
TEST(SharedView, PlayersTooFarApartMayOnlyComeCloser) {
    const Rect standing = body_at({0, 0});
    const Vec2 far{600, 0};
    const Vec2 closer = VIEW.limit_step(far, {597, 0}, body_at(far), standing);
    EXPECT_DOUBLE_EQ(closer.x, 597);
    const Vec2 away = VIEW.limit_step(far, {603, 3}, body_at(far), standing);
    EXPECT_DOUBLE_EQ(away.x, 600);
    EXPECT_DOUBLE_EQ(away.y, 3) << "the other axis still moves";
}

TEST(SecondPlayerSpawn, StartPointElseBesidePlayerOneElseStart) {
    const Rect map(0, 0, 640, 640);
    const Vec2 start{300, 300};
    // A 32 x 32 body's feet at (x, y) are (x + 8, y + 20, 16, 12).
    const auto feet_block = [](double x, double y) {
        return Rect(static_cast<int>(x) + 8, static_cast<int>(y) + 20, 16, 12);
    };
    struct Case {
        const char* what;
        Rect player1;
        std::vector<Rect> walls, crates;
        Vec2 expected;
    };
    const Rect on_start = body_at(start);
    const Case cases[] = {
        {"start free", body_at({100, 100}), {}, {}, start},
        {"player 1 on the start: to his right", on_start, {}, {}, {348, 300}},
        {"a wall on his right: to his left", on_start, {feet_block(348, 300)}, {}, {252, 300}},
        {"a crate on his right, a wall on his left: below",
         on_start,
         {feet_block(252, 300)},
         {feet_block(348, 300)},
         {300, 348}},
        {"walls beside him: a diagonal",
         on_start,
         {feet_block(348, 300), feet_block(252, 300), feet_block(300, 348), feet_block(300, 252)},
         {},
         {348, 348}},
        {"the start in a wall: beside player 1",
         body_at({100, 100}),
         {feet_block(300, 300)},
         {},
         {148, 100}},
        {"nowhere free: the start", on_start, {Rect(0, 0, 640, 640)}, {}, start},
    };
    for (const Case& c : cases)
        EXPECT_EQ(second_player_spawn(start, c.player1, 32, 32, 1.0, c.walls, c.crates, map),
                  c.expected)
            << c.what;

    // Player 1 far from the start: his partner appears where both are in view.
    const Rect far_off = body_at({300, 40});
    EXPECT_EQ(second_player_spawn(start, far_off, 32, 32, 1.0, {}, {}, map), start);
    EXPECT_EQ(second_player_spawn(start, far_off, 32, 32, 1.0, {}, {}, map, &VIEW),
              (Vec2{348, 40}));

    // Beside player 1 at the map's right edge: not off the map, on his left.
    const Rect at_edge = body_at({608, 300});
    EXPECT_EQ(second_player_spawn({608, 300}, at_edge, 32, 32, 1.0, {}, {}, map), (Vec2{560, 300}));
}
