/*
 * Pins down the integer arithmetic of Rect with fixed inputs and exact expected results. The
 * anchor tests read the derived edges and centres, then set them from doubles and check where the
 * rect lands. The collision tests rest on one rule, that the right and bottom edges lie outside
 * the rect, and apply it to points, pairs and lists. Inflation comes last, with its growth split
 * by integer halves. Each test builds its own rects, so none depends on another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/rect.h"

using mirelune::Rect;
using P = std::pair<int, int>;

TEST(RectAnchors, ReadOnOddSize) {
    // Odd sizes put the centre on the integer half toward the top-left.
    const Rect r(10, 20, 31, 41);
    EXPECT_EQ(r.right(), 41);
    EXPECT_EQ(r.bottom(), 61);
    // 31 / 2 = 15 and 41 / 2 = 20, so the centre is (10 + 15, 20 + 20). The mid anchors below must
    // use the same halves.
    EXPECT_EQ(r.center(), P(25, 40));
    EXPECT_EQ(r.topleft(), P(10, 20));
    EXPECT_EQ(r.topright(), P(41, 20));
    EXPECT_EQ(r.bottomleft(), P(10, 61));
    EXPECT_EQ(r.bottomright(), P(41, 61));
    EXPECT_EQ(r.midtop(), P(25, 20));
    EXPECT_EQ(r.midbottom(), P(25, 61));
    EXPECT_EQ(r.midleft(), P(10, 40));
    EXPECT_EQ(r.midright(), P(41, 40));
}

TEST(RectAnchors, AssignMovesKeepsSizeAndTruncatesTowardZero) {
    struct Case {
        std::string name;
        std::function<void(Rect&)> assign;
        Rect expected;
    };
    // Base rect 0,0 10x7; fractional and negative values show truncation toward zero.
    const Case cases[] = {
        {"left", [](Rect& r) { r.set_left(100.9); }, {100, 0, 10, 7}},
        {"left negative", [](Rect& r) { r.set_left(-3.7); }, {-3, 0, 10, 7}},
        {"left -0.5", [](Rect& r) { r.set_left(-0.5); }, {0, 0, 10, 7}},
        {"top", [](Rect& r) { r.set_top(5.99); }, {0, 5, 10, 7}},
        {"right", [](Rect& r) { r.set_right(50.5); }, {40, 0, 10, 7}},
        {"bottom", [](Rect& r) { r.set_bottom(-20.9); }, {0, -27, 10, 7}},
        {"centerx", [](Rect& r) { r.set_centerx(30.7); }, {25, 0, 10, 7}},
        {"centery odd h", [](Rect& r) { r.set_centery(30.2); }, {0, 27, 10, 7}},
        {"center", [](Rect& r) { r.set_center(100.5, 200.5); }, {95, 197, 10, 7}},
        {"topleft", [](Rect& r) { r.set_topleft(1.5, 2.5); }, {1, 2, 10, 7}},
        {"topright", [](Rect& r) { r.set_topright(20, 3); }, {10, 3, 10, 7}},
        {"bottomleft", [](Rect& r) { r.set_bottomleft(4, 17); }, {4, 10, 10, 7}},
        {"bottomright", [](Rect& r) { r.set_bottomright(30, 30); }, {20, 23, 10, 7}},
        {"midtop", [](Rect& r) { r.set_midtop(15, 1); }, {10, 1, 10, 7}},
        {"midbottom", [](Rect& r) { r.set_midbottom(15.9, 100.9); }, {10, 93, 10, 7}},
        {"midleft", [](Rect& r) { r.set_midleft(2, 13); }, {2, 10, 10, 7}},
        {"midright", [](Rect& r) { r.set_midright(12, 13); }, {2, 10, 10, 7}},
        {"width", [](Rect& r) { r.set_width(4.9); }, {0, 0, 4, 7}},
        {"height", [](Rect& r) { r.set_height(9.99); }, {0, 0, 10, 9}},
    };
    // The half size is an integer too: centery 30.2 with height 7 gives 30 - 3 = 27, whereas
    // subtracting 3.5 first would leave 26.7 and end on 26.
    for (const auto& c : cases) {
        // A fresh rect for each case, since the setters change it in place and moves would
        // otherwise add up.
        Rect r(0, 0, 10, 7);
        c.assign(r);
        EXPECT_EQ(r, c.expected) << c.name << ": got " << r.x << "," << r.y << " " << r.w << "x"
                                 << r.h;
    }
}

TEST(RectAnchors, FromFloatsTruncatesEveryValue) {
    EXPECT_EQ(Rect::from_floats(100.5, 20.99, 32.7, 16.2), Rect(100, 20, 32, 16));
    // Rounding down would give -1 and -11 for the position. A size below one becomes 0, not 1.
    EXPECT_EQ(Rect::from_floats(-0.9, -10.5, 1.9, 0.4), Rect(0, -10, 1, 0));
}

TEST(RectCollision, PointInsideIsHalfOpen) {
    const Rect r(10, 10, 5, 5);
    struct Case {
        double x, y;
        bool inside;
    };
    // The rect covers 10 up to but not including 15 on both axes, so 14.99 is in and 15 is out.
    const Case cases[] = {
        {10, 10, true},  {14, 14, true},    {14.99, 14.99, true}, {15, 12, false},
        {12, 15, false}, {9.99, 12, false}, {12, 9.5, false},     {15, 15, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.collidepoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_FALSE(Rect(3, 3, 0, 0).collidepoint(3, 3)) << "an empty rect holds no point";
}

TEST(RectCollision, OverlapOfOnePixelCollidesTouchingDoesNot) {
    const Rect a(0, 0, 10, 10);
    struct Case {
        Rect b;
        bool hit;
        const char* what;
    };
    // The zero-width case needs more than edge comparisons: 5 < 10 and 0 < 5 both hold, yet an
    // empty rect must not collide.
    const Case cases[] = {
        {{10, 0, 5, 5}, false, "touching on the right"},
        {{0, 10, 5, 5}, false, "touching below"},
        {{-5, 0, 5, 5}, false, "touching on the left"},
        {{10, 10, 5, 5}, false, "touching at a corner"},
        {{9, 9, 5, 5}, true, "one pixel of overlap at a corner"},
        {{-4, 9, 5, 5}, true, "one pixel of overlap at the bottom-left"},
        {{2, 2, 3, 3}, true, "inside"},
        {{-5, -5, 30, 30}, true, "around"},
        {{5, 5, 0, 3}, false, "zero width inside"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a.colliderect(c.b), c.hit) << c.what;
        EXPECT_EQ(c.b.colliderect(a), c.hit) << c.what << " (reversed)";
    }
}

TEST(RectCollision, CollidelistGivesFirstIndexInListOrder) {
    const Rect probe(0, 0, 10, 10);
    // Index 0 is apart and index 1 only touches at x = 10; 2 and 3 both overlap, so the lower one
    // wins.
    const std::vector<Rect> list = {{20, 20, 5, 5}, {10, 0, 5, 5}, {5, 5, 5, 5}, {0, 0, 2, 2}};
    EXPECT_EQ(probe.collidelist(list), 2);
    EXPECT_EQ(Rect(100, 100, 1, 1).collidelist(list), -1);
    EXPECT_EQ(probe.collidelist({}), -1);
}

TEST(RectInflate, KeepsCentreWithIntegerHalves) {
    EXPECT_EQ(Rect(10, 10, 20, 20).inflate(10, 4), Rect(5, 8, 30, 24));
    // Odd growth: the left/top side takes the truncated half.
    EXPECT_EQ(Rect(10, 10, 20, 20).inflate(5, 3), Rect(8, 9, 25, 23));
    // A negative amount shrinks: -4 / 2 = -2 moves the corner from 10 to 12 and the size drops to
    // 16.
    EXPECT_EQ(Rect(10, 10, 20, 20).inflate(-4, -4), Rect(12, 12, 16, 16));
}
