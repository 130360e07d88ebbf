// Weapons and bullets: the firing modes frame by frame, reload, the aim
// limited to the facing side, the placement at the hand, the HUD messages,
// and the bullet's flight.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "actors/bullet.h"
#include "actors/player.h"
#include "actors/weapon.h"
#include "audio/sound.h"
#include "engine/errors.h"
#include "engine/paths.h"
#include "game/sprite_pictures.h"
#include "game/weapon_view.h"
#include "tests/support/test_support.h"

MIRELUNE_TEST_ENV();

namespace mirelune {
namespace {

WeaponRow row(const char* name, int id, const char* category, int magazine, bool automatic) {
    return WeaponRow{name, id, category, 25, magazine, automatic, 100, "36.wav"};
}

std::shared_ptr<const Weapons_table> shipped_weapons() {
    static const auto table =
        std::make_shared<const Weapons_table>(load_weapons_table(game_path("data/weapons.json")));
    return table;
}

Vec2 at(int x, int y) {
    return Vec2{static_cast<double>(x), static_cast<double>(y)};
}

// The player stands with his rect centre at screen (640, 360) in these tests.
constexpr int CX = 640, CY = 360;

class WeaponTest : public ::testing::Test {
  protected:
    Sound sound;
    const ManualClock clock;
    Player player{100,   100,
                  sound, clock,
                  1.0,   shipped_weapons()};  // rect (100, 100, 32, 32): world centre (116, 116)

    // Runs frames 0..last the way the game does: try_fire, then update.
    // Returns the frames on which a bullet came out.
    std::vector<int> run(Weapon& w, int last, const std::set<int>& presses, bool held = false,
                         const std::set<int>& reload_on = {}) {
        std::vector<int> shots;
        for (int f = 0; f <= last; ++f) {
            if (reload_on.count(f)) w.reload();
            if (w.try_fire(held, presses.count(f) != 0)) shots.push_back(f);
            w.update(at(CX, CY), at(CX + 100, CY));
        }
        return shots;
    }
};

TEST_F(WeaponTest, AutomaticFiresEverySixthFrameUntilEmpty) {
    Weapon w(row("Auto", 31, "smg", 30, true), player);
    const auto shots = run(w, 240, {}, /*held=*/true);
    std::vector<int> expected;
    for (int i = 0; i < 30; ++i) expected.push_back(6 * i);
    EXPECT_EQ(shots, expected);
    EXPECT_EQ(w.current_ammo, 0);
    EXPECT_EQ(w.magazine, 5);  // no automatic reload
}

TEST_F(WeaponTest, SingleShotNeedsAClickPerShot) {
    Weapon w(row("Pistol", 1, "handgun", 17, false), player);
    EXPECT_EQ(run(w, 30, {3, 4, 20}, /*held=*/true), (std::vector<int>{3, 4, 20}));
    EXPECT_EQ(w.current_ammo, 14);
}

TEST_F(WeaponTest, BurstTable) {
    struct Case {
        std::set<int> presses;
        std::vector<int> shots;
    };
    const std::vector<Case> cases = {
        {{0}, {0, 4, 8}},
        {{0, 2}, {0, 4, 8}},              // a press during a burst is ignored
        {{0, 9}, {0, 4, 8, 12, 16, 20}},  // the new burst waits for the spacing
        {{0, 13}, {0, 4, 8, 13, 17, 21}},
    };
    for (const Case& c : cases) {
        // id 32 bursts whatever "automatic" says.
        for (bool automatic : {false, true}) {
            Weapon w(row("Burst", 32, "smg", 30, automatic), player);
            EXPECT_EQ(run(w, 40, c.presses, /*held=*/true), c.shots);
            EXPECT_EQ(w.current_ammo, 30 - static_cast<int>(c.shots.size()));
        }
    }
}

TEST_F(WeaponTest, BurstLeftoverFiresAfterTheNextReloadWithoutAClick) {
    Weapon w(row("Burst", 32, "smg", 30, false), player);
    w.current_ammo = 1;
    // R on frame 3: 90 update frames (3..92), then the two shots left.
    EXPECT_EQ(run(w, 120, {0}, false, {3}), (std::vector<int>{0, 93, 97}));
    EXPECT_EQ(w.current_ammo, 28);
    EXPECT_EQ(w.magazine, 4);
}

TEST_F(WeaponTest, ReloadTable) {
    struct Case {
        int ammo, magazine;
        bool starts;
    };
    for (const Case& c :
         std::vector<Case>{{29, 5, true}, {0, 1, true}, {30, 5, false}, {0, 0, false}}) {
        Weapon w(row("Rifle", 37, "assault_rifle", 30, true), player);
        w.current_ammo = c.ammo;
        w.magazine = c.magazine;
        w.reload();
        EXPECT_EQ(w.reloading, c.starts) << c.ammo << "/" << c.magazine;
        if (!c.starts) continue;
        for (int i = 0; i < 89; ++i) w.update(at(CX, CY), at(CX, CY - 50));
        EXPECT_TRUE(w.reloading);
        EXPECT_FALSE(w.try_fire(true, true));  // no shot while reloading
        w.reload();                            // a second R does not restart it
        EXPECT_EQ(w.reload_timer, 1);
        w.update(at(CX, CY), at(CX, CY - 50));
        EXPECT_FALSE(w.reloading);
        // One whole spare magazine, whatever was left in the old one.
        EXPECT_EQ(w.current_ammo, 30);
        EXPECT_EQ(w.magazine, c.magazine - 1);
    }
}

TEST_F(WeaponTest, AimIsClampedToTheFacingSide) {
    struct Case {
        int facing, dx, dy;  // mouse relative to the player's screen centre
        double angle;
    };
    const std::vector<Case> cases = {
        {1, 100, 0, 0},
        {1, 100, -100, 45},
        {1, 0, -100, 90},
        {1, 0, 100, -90},
        // Mouse behind the player: straight up (level counts as up) or down.
        {1, -100, -1, 90},
        {1, -100, 0, 90},
        {1, -100, 1, -90},
        {-1, -100, 0, 180},
        {-1, -100, 100, -135},
        {-1, 0, -100, 90},
        {-1, 100, 0, 90},
        {-1, 100, -1, 90},
        {-1, 100, 1, -90},
    };
    Weapon w(row("Rifle", 37, "assault_rifle", 30, true), player);
    for (const Case& c : cases) {
        player.facing = c.facing;
        w.update(at(CX, CY), at(CX + c.dx, CY + c.dy));
        EXPECT_NEAR(w.angle, c.angle, 1e-9) << c.facing << " " << c.dx << "," << c.dy;
        EXPECT_NEAR(weapon_pose(w, c.facing, {CX, CY}).rotation,
                    c.facing == 1 ? c.angle : c.angle - 180, 1e-9);
    }
}

TEST_F(WeaponTest, ShotLeavesThePlayersCentreWithTheLastComputedAim) {
    Weapon w(row("Pistol", 1, "handgun", 17, false), player);
    w.update(at(CX, CY), at(CX, CY - 200));  // last frame: aim straight up
    auto b = w.try_fire(false, true);        // this frame's mouse is not looked at
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->world_pos.x, 116);
    EXPECT_DOUBLE_EQ(b->world_pos.y, 116);
    EXPECT_NEAR(b->velocity.x, 0, 1e-9);
    EXPECT_NEAR(b->velocity.y, -10, 1e-9);
    EXPECT_EQ(b->damage, 25);

    player.facing = -1;  // facing left, mouse straight left: the bullet flies to -x
    w.update(at(CX, CY), at(CX - 200, CY));
    b = w.try_fire(false, true);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->velocity.x, -10, 1e-9);
    EXPECT_NEAR(b->velocity.y, 0, 1e-9);
}

TEST_F(WeaponTest, PlacementAtTheHand) {
    Weapon w(row("Rifle", 37, "assault_rifle", 30, true), player);
    const int iw = weapon_held_image(w, false).width(), ih = weapon_held_image(w, false).height();
    struct Case {
        int facing, dx, dy;
        int w, h, cx, cy;  // expected rect size and centre
    };
    const std::vector<Case> cases = {
        {1, 100, 0, iw, ih, CX, CY + 18},       // grip offset cancels the hand offset
        {1, 0, -100, ih, iw, CX + 8, CY + 10},  // turned a quarter: the box turns too
        {-1, -100, 0, iw, ih, CX, CY + 18},     // mirrored, unturned
        {-1, 0, 100, ih, iw, CX - 8, CY + 26},  // -90: turned by -270
    };
    for (const Case& c : cases) {
        player.facing = c.facing;
        w.update(at(CX, CY), at(CX + c.dx, CY + c.dy));
        const Rect at = weapon_pose(w, c.facing, {CX, CY}).rect;
        EXPECT_EQ(at.w, c.w);
        EXPECT_EQ(at.h, c.h);
        EXPECT_EQ(at.centerx(), c.cx) << c.facing << " " << c.dx << "," << c.dy;
        EXPECT_EQ(at.centery(), c.cy);
    }
    // 45 degrees: the box grows to hold the turned image.
    player.facing = 1;
    w.update(at(CX, CY), at(CX + 100, CY - 100));
    const int grown = static_cast<int>(std::ceil((iw + ih) * std::sqrt(0.5) - 1e-7));
    EXPECT_EQ(weapon_pose(w, 1, {CX, CY}).rect.w, grown);
    EXPECT_EQ(weapon_pose(w, 1, {CX, CY}).rect.h, grown);
}

TEST_F(WeaponTest, FacingLeftDrawsTheMirroredArt) {
    Canvas& canvas = test::open_canvas(1280, 720);
    Weapon w(row("Rifle", 37, "assault_rifle", 30, true), player);
    const Image mirrored = weapon_held_image(w, false).flipped(true, false);
    player.facing = -1;
    w.update(at(CX, CY), at(CX - 300, CY));  // angle 180: drawn unrotated
    canvas.fill(Color(0, 0, 0));
    const Weapon_pose pose = weapon_pose(w, -1, {CX, CY});
    draw_weapon(canvas, pose);
    int opaque = 0;
    for (int y = 0; y < mirrored.height(); ++y)
        for (int x = 0; x < mirrored.width(); ++x) {
            const Color src = mirrored.get_at(x, y);
            if (src.a != 255) continue;
            ++opaque;
            ASSERT_TRUE(test::ColorNear(canvas.read_pixel(pose.rect.x + x, pose.rect.y + y),
                                        Color(src.r, src.g, src.b)))
                << x << "," << y;
        }
    EXPECT_GT(opaque, 20);
}

bool any_pixel_near(Canvas& canvas, const Rect& area, Color c, int tolerance) {
    const Image shot = canvas.read_pixels();
    for (int y = area.top(); y < area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x)
            if (test::ColorNear(shot.get_at(x, y), c, tolerance)) return true;
    return false;
}

TEST_F(WeaponTest, ReloadBarIsHalfFullAfter45Frames) {
    Canvas& canvas = test::open_canvas(1280, 720);
    Weapon w(row("Rifle", 37, "assault_rifle", 30, true), player);
    w.current_ammo = 3;
    w.reload();
    for (int i = 0; i < 45; ++i) w.update(at(CX, CY), at(CX + 100, CY));
    Weapon_hud hud;
    canvas.fill(Color(0, 0, 0));
    hud.draw(canvas, w);
    // Bar at (530, 665), 220 x 12: filled to 110 pixels.
    const int y = 720 - 55 + 6;
    EXPECT_TRUE(test::ColorNear(canvas.read_pixel(530 + 5, y), Color(80, 200, 120)));
    EXPECT_TRUE(test::ColorNear(canvas.read_pixel(530 + 109, y), Color(80, 200, 120)));
    EXPECT_TRUE(test::ColorNear(canvas.read_pixel(530 + 110, y), Color(60, 60, 60)));
    EXPECT_TRUE(test::ColorNear(canvas.read_pixel(530 + 214, y), Color(60, 60, 60)));
    EXPECT_TRUE(test::ColorNear(canvas.read_pixel(529, y), Color(0, 0, 0)));
    EXPECT_TRUE(test::ColorNear(canvas.read_pixel(750, y), Color(0, 0, 0)));
    // "RELOADING..." above it, centred at (640, 645).
    EXPECT_TRUE(any_pixel_near(canvas, Rect(560, 635, 160, 20), Color(80, 200, 120), 10));
    EXPECT_FALSE(any_pixel_near(canvas, Rect(560, 690, 160, 20), Color(80, 200, 120), 10));
}

TEST_F(WeaponTest, EmptyMagazineWarningThenNothing) {
    Canvas& canvas = test::open_canvas(1280, 720);
    Weapon w(row("Rifle", 37, "assault_rifle", 30, true), player);
    const Color red(220, 60, 60);
    const Rect warning_area(440, 645, 400, 40);  // around its centre (640, 655)
    Weapon_hud hud;

    w.current_ammo = 0;
    w.magazine = 0;  // shows also with no spare magazine left
    canvas.fill(Color(0, 0, 0));
    hud.draw(canvas, w);
    EXPECT_TRUE(any_pixel_near(canvas, warning_area, red, 10));
    EXPECT_FALSE(any_pixel_near(canvas, Rect(530, 665, 220, 12), Color(60, 60, 60), 2));
    const auto [tw, th] = Font::default_font(32).text_size(Weapon_hud::EMPTY_TEXT);
    EXPECT_GT(tw, 300);  // the whole sentence, not a fragment
    (void)th;

    w.current_ammo = 5;
    canvas.fill(Color(0, 0, 0));
    hud.draw(canvas, w);
    EXPECT_FALSE(any_pixel_near(canvas, Rect(400, 600, 480, 120), red, 60));
}

// A row missing a key never gets this far: the table is checked when it is loaded.
TEST(WeaponRow, MissingImageIsAnAssetError) {
    test::setup();
    Sound sound;
    const ManualClock clock;
    Player player(0, 0, sound, clock, 1.0, shipped_weapons());
    const Weapon bad(row("Bad", 999, "handgun", 17, false), player);
    EXPECT_THROW(weapon_held_image(bad, false), AssetError);  // no 999.png
}

TEST(BulletFlight, StraightThroughEverythingFor1500Pixels) {
    Bullet b(100, 100, 0, 35);
    b.update();
    EXPECT_DOUBLE_EQ(b.world_pos.x, 110);
    EXPECT_DOUBLE_EQ(b.world_pos.y, 100);
    for (int i = 1; i < 149; ++i) b.update();
    EXPECT_TRUE(b.is_alive());
    b.update();
    EXPECT_FALSE(b.is_alive());
    EXPECT_DOUBLE_EQ(b.world_pos.x, 1600);
    EXPECT_DOUBLE_EQ(b.world_pos.y, 100);

    Bullet up(0, 0, 90, 1);  // y grows downward in the world
    up.update();
    EXPECT_NEAR(up.world_pos.x, 0, 1e-9);
    EXPECT_NEAR(up.world_pos.y, -10, 1e-9);
}

TEST(BulletFlight, DrawnThroughTheViewAtAFixedRadius) {
    Canvas& canvas = test::open_canvas(1280, 720);
    canvas.fill(Color(0, 0, 0));
    Bullet b(50.5, 40.9, 0, 1);
    draw_bullet(canvas, b, Rect(10, 10, 400, 240), 3);  // screen (121, 92)
    const Color yellow(255, 220, 50);
    EXPECT_TRUE(test::ColorNear(canvas.read_pixel(121, 92), yellow));
    EXPECT_TRUE(test::ColorNear(canvas.read_pixel(123, 92), yellow));
    EXPECT_TRUE(
        test::ColorNear(canvas.read_pixel(121, 97), Color(0, 0, 0)));  // radius 3, not 3 x zoom
    EXPECT_TRUE(test::ColorNear(canvas.read_pixel(126, 92), Color(0, 0, 0)));
}

}  // namespace
}  // namespace mirelune
