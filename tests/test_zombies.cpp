// Zombies and their director: waves on the spawn points, the boss, the target
// choice, the chase (straight and along paths), the strike and the walk cycle.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "actors/zombie_entity.h"
#include "actors/zombies_global.h"
#include "audio/sound.h"
#include "engine/clock.h"
#include "engine/errors.h"
#include "engine/paths.h"
#include "engine/tmx.h"
#include "game/sprite_pictures.h"
#include "support/test_support.h"

using namespace mirelune;

MIRELUNE_TEST_ENV();

namespace {

// Frame i of the fixture sheets is filled with colour (10 + 20 i, 100, 50) and
// has a black top-left pixel, so cutting, scaling and the colour key show.
Color frame_colour(int i) {
    return Color(uint8_t(10 + 20 * i), 100, 50);
}

void write_sheet(const std::string& file) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8 * 32 + 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    for (int i = 0; i < 9; ++i) {
        const Color c = i < 8 ? frame_colour(i) : Color(255, 255, 255);
        SDL_Rect r{i * 32, 0, 32, 32};
        SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c.r, c.g, c.b, 255));
        SDL_Rect dot{i * 32, 0, 1, 1};
        SDL_FillRect(s, &dot, SDL_MapRGBA(s->format, 0, 0, 0, 255));
    }
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

class Zombies : public ::testing::Test {
  protected:
    // Sheets written by the test: the shipped art would hide which frame is which.
    void SetUp() override {
        std::filesystem::create_directories(tmp_.file("assets/npc/zombies"));
        write_sheet(tmp_.file("assets/npc/zombies/german.png"));
        write_sheet(tmp_.file("assets/npc/zombies/boss.png"));
        set_game_dir(tmp_.path());
    }
    void TearDown() override { set_game_dir(test::game_dir()); }

    // A stand-in player: a sprite and a health.
    struct Dummy {
        Sprite sprite;
        int64_t health = 100;
        Dummy(double x, double y) { sprite.position = {x, y}; }
        Zombie_target target() { return {&sprite, &health}; }
    };

    Zombie_entity zombie(double x, double y, std::vector<Zombie_target> players, double speed = 1.0,
                         std::shared_ptr<Path_finder> nav = nullptr, double scale = 1.0) {
        return Zombie_entity(x, y, 100, speed, std::move(players), nullptr, clock, "german",
                             std::move(nav), scale);
    }

    test::TempDir tmp_;
    test::FakePlatform fake_{100000};
    ManualClock& clock = fake_.clock;
};

// ---- The director ----

TEST_F(Zombies, WavesUseTheSpawnPointsInTurn) {
    struct Case {
        int n, spawners;
        std::vector<int> used;
    };
    const Case table[] = {
        {7, 3, {0, 1, 2, 0, 1, 2, 0}}, {2, 4, {0, 1}}, {3, 1, {0, 0, 0}}, {0, 2, {}}};
    Dummy p(500, 500);
    for (const Case& c : table) {
        SCOPED_TRACE(c.n);
        Zombies_global director(nullptr, clock);
        director.set_nav_data(Nav_grid(16, 4, 4));
        director.set_sprite_scale(2.0);
        director.hp = 233;
        director.speed = 0.85;
        for (int s = 0; s < c.spawners; ++s) director.spawners.push_back({10.0 * s + 0.5, 7.0 * s});
        director.generate_zombies(c.n, p.target());
        EXPECT_EQ(director.spawners_number, c.spawners);
        ASSERT_EQ(director.zombies.size(), c.used.size());
        for (size_t i = 0; i < c.used.size(); ++i) {
            const Zombie_entity& z = *director.zombies[i];
            EXPECT_EQ(z.position, director.spawners[c.used[i]]) << i;
            EXPECT_EQ(z.type, "german");
            EXPECT_EQ(z.hp, 233);
            EXPECT_EQ(z.speed, 0.85);
            EXPECT_EQ(z._nav, director._nav);
            EXPECT_EQ(z.rect, Rect(int(z.position.x), int(z.position.y), 64, 64));
        }
    }
}

// A queued wave comes in ENTER_PER_SPAWNER a spawn point a call, on the points in turn as if
// placed at once; a map without spawn points has no wave to wait for.
TEST_F(Zombies, AQueuedWaveEntersAFewPerSpawnPointACall) {
    static_assert(Zombies_global::ENTER_PER_SPAWNER == 3);
    struct Case {
        int n, spawners;
        std::vector<int> per_call;
    };
    const Case table[] = {
        {7, 3, {7}}, {60, 8, {24, 24, 12}}, {4, 1, {3, 1}}, {0, 2, {}}, {5, 0, {}}, {-4, 2, {}}};
    Dummy p(500, 500);
    for (const Case& c : table) {
        SCOPED_TRACE(c.n);
        Zombies_global director(nullptr, clock);
        director.hp = 233;
        director.speed = 0.85;
        for (int s = 0; s < c.spawners; ++s) director.spawners.push_back({10.0 * s + 0.5, 7.0 * s});
        director.queue_wave(c.n);
        std::vector<int> calls;
        while (director.to_enter > 0) calls.push_back(director.enter_wave({p.target()}));
        EXPECT_EQ(calls, c.per_call);
        EXPECT_EQ(director.enter_wave({p.target()}), 0) << "the wave is all in";
        ASSERT_EQ(director.zombies.size(), size_t(std::max(0, c.spawners ? c.n : 0)));
        for (size_t i = 0; i < director.zombies.size(); ++i) {
            const Zombie_entity& z = *director.zombies[i];
            EXPECT_EQ(z.position, director.spawners[i % size_t(c.spawners)]) << i;
            EXPECT_EQ(z.type, "german");
            EXPECT_EQ(z.hp, 233);
            EXPECT_EQ(z.speed, 0.85);
        }
    }
}

TEST_F(Zombies, TheBossStartsAtCountModuloSpawnPoints) {
    struct Case {
        int number, spawners, at;
    };
    for (const Case& c : {Case{27, 4, 3}, Case{6, 3, 0}, Case{8, 3, 2}, Case{13, 1, 0}}) {
        SCOPED_TRACE(c.number);
        Zombies_global director(nullptr, clock);
        for (int s = 0; s < c.spawners; ++s) director.spawners.push_back({100.0 * s, 0});
        director.number = c.number;
        director.hp = 5000;  // the boss ignores the round's values
        director.speed = 1.9;
        Dummy p(0, 0);
        director.generate_boss(p.target());
        ASSERT_EQ(director.zombies.size(), 1u);
        const Zombie_entity& boss = *director.zombies[0];
        EXPECT_EQ(boss.position, director.spawners[c.at]);
        EXPECT_EQ(boss.type, "boss");
        EXPECT_EQ(boss.hp, 1000);
        EXPECT_EQ(boss.speed, 0.6);
    }
}

TEST_F(Zombies, NoSpawnPointsMeansNoWave) {
    Zombies_global director(nullptr, clock);
    Dummy p(0, 0);
    director.generate_zombies(6, p.target());
    director.generate_boss(p.target());
    EXPECT_TRUE(director.zombies.empty());
}

TEST_F(Zombies, KillZombieRemovesThatOneOnly) {
    Zombies_global director(nullptr, clock);
    director.spawners = {{0, 0}, {50, 0}, {100, 0}};
    Dummy p(0, 0);
    director.generate_zombies(3, p.target());
    const Zombie_entity* middle = director.zombies[1].get();
    director.kill_zombie(middle);
    ASSERT_EQ(director.zombies.size(), 2u);
    EXPECT_EQ(director.zombies[0]->position.x, 0);
    EXPECT_EQ(director.zombies[1]->position.x, 100);
    director.kill_zombie(middle);  // already gone: nothing happens
    EXPECT_EQ(director.zombies.size(), 2u);
}

// ---- Sheet, rect and feet ----

TEST_F(Zombies, FramesAreCutScaledAndKeyed) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Dummy p(0, 0);
        Zombie_entity z = zombie(10.7, 20.2, {p.target()}, 1.0, nullptr, scale);
        const int side = int(32 * scale);
        for (int i = 0; i < 8; ++i) {
            const Image& f = (*zombie_frames(z.type, scale))[i];
            ASSERT_EQ(f.width(), side);
            ASSERT_EQ(f.height(), side);
            EXPECT_EQ(f.get_at(side / 2, side / 2), frame_colour(i)) << i;
            EXPECT_EQ(f.colorkey(), std::optional<Color>(Color(0, 0, 0)));
        }
        EXPECT_EQ(z.rect, Rect(10, 20, side, side));
        EXPECT_EQ(z.feet.w, side / 2);
        EXPECT_EQ(z.feet.h, int(12 * scale));
        EXPECT_EQ(z.feet.midbottom(), z.rect.midbottom());
    }
}

TEST_F(Zombies, AMissingSheetIsAnAssetError) {
    Dummy p(0, 0);
    EXPECT_THROW(zombie_frames("nobody", 1.0), AssetError);
}

// ---- Target choice ----

TEST_F(Zombies, HuntsTheNearestTopLeftCornerTiesToTheFirst) {
    struct Case {
        const char* what;
        Vec2 a, b;
        int want;  // index of the chosen target
        double dist;
    };
    const Case table[] = {
        {"nearer first", {3, 4}, {30, 40}, 0, 5},
        {"nearer second", {30, 40}, {-6, 8}, 1, 10},
        {"equal distances: the first", {0, 10}, {10, 0}, 0, 10},
        {"equal the other way round", {-10, 0}, {0, -10}, 0, 10},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Dummy a(c.a.x, c.a.y), b(c.b.x, c.b.y);
        Zombie_entity z = zombie(0, 0, {a.target(), b.target()});
        auto [target, d] = z._nearest_player();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target - z.players.data(), c.want);
        EXPECT_DOUBLE_EQ(d, c.dist);
    }
    Zombie_entity lonely = zombie(0, 0, {});
    EXPECT_EQ(lonely._nearest_player().first, nullptr);
    lonely.update();  // no target: nothing happens, nothing breaks
    EXPECT_EQ(lonely.position, (Vec2{0, 0}));
}

// A dead player (health down to 0) is no target: the zombie turns to the living one, and one
// standing on a dead player strikes him no more, so his health never falls below 0.
TEST_F(Zombies, ADeadPlayerIsNoTargetUntilHeComesBack) {
    Dummy dead(5, 0), living(200, 0);
    dead.health = 0;
    Zombie_entity z = zombie(0, 0, {dead.target(), living.target()});
    EXPECT_EQ(z._nearest_player().first - z.players.data(), 1);
    for (int frame = 0; frame < 120; ++frame) {
        clock.advance(17);
        z.update();
    }
    EXPECT_EQ(dead.health, 0);
    EXPECT_GT(z.position.x, 100);  // walked on towards the living one

    Dummy alone(5, 0);
    alone.health = 0;
    Zombie_entity idle = zombie(0, 0, {alone.target()});
    for (int frame = 0; frame < 120; ++frame) {
        clock.advance(17);
        idle.update();
    }
    EXPECT_EQ(alone.health, 0);
    EXPECT_EQ(idle.position, (Vec2{0, 0}));
    alone.health = 100;  // back at the next round: hunted again
    clock.advance(1000);
    idle.update();
    EXPECT_LT(alone.health, 100);
}

// ---- Walking straight ----

TEST_F(Zombies, WalksStraightAtSpeedAndTheRectFollowsTheIntegerPart) {
    Dummy p(1000, 0);
    Zombie_entity z = zombie(100, 50, {p.target()}, 0.1);
    p.sprite.position.y = 50;
    std::vector<int> rect_x;
    for (int frame = 0; frame < 60; ++frame) {
        z.update();
        rect_x.push_back(z.rect.x);
    }
    EXPECT_NEAR(z.position.x, 106.0, 1e-9);  // 6 pixels per second
    EXPECT_EQ(z.position.y, 50);
    EXPECT_EQ(rect_x[8], 100);  // 100.9
    EXPECT_EQ(rect_x[10], 101);
    EXPECT_EQ(z.rect.x, int(z.position.x));
    // Diagonal: the step is speed along the unit vector.
    Dummy q(3, 4);
    Zombie_entity d = zombie(0, 0, {q.target()}, 1.0);
    d.update();
    EXPECT_DOUBLE_EQ(d.position.x, 0.6);
    EXPECT_DOUBLE_EQ(d.position.y, 0.8);
}

TEST_F(Zombies, MoveBackRestoresTheStartOfTheFrame) {
    Dummy p(500, 300);
    Zombie_entity z = zombie(40.5, 60.25, {p.target()}, 2.0);
    z.update();
    z.update();
    const Vec2 before_frame = z.old_position();
    EXPECT_NE(z.position, before_frame);
    z.move_back();
    EXPECT_EQ(z.position, before_frame);
    EXPECT_EQ(z.rect.topleft(), std::pair(int(before_frame.x), int(before_frame.y)));
    EXPECT_EQ(z.feet.midbottom(), z.rect.midbottom());
}

TEST_F(Zombies, OnThePlayersExactPointItNeitherMovesNorAnimatesButStrikes) {
    Dummy p(64, 64);
    Zombie_entity z = zombie(64, 64, {p.target()}, 1.0);
    for (int frame = 0; frame < 30; ++frame) z.update();
    EXPECT_EQ(z.position, (Vec2{64, 64}));
    EXPECT_EQ(z.direction_counter, 1);
    EXPECT_EQ(z.direction, 0);
    EXPECT_EQ(p.health, 75);
}

// ---- Walk cycle ----

TEST_F(Zombies, ShowsANewFrameEveryTenFramesOverSix) {
    Dummy p(100000, 0);
    Zombie_entity z = zombie(0, 0, {p.target()}, 0.1);
    std::vector<int> changes;
    int last = z.direction;
    for (int frame = 1; frame <= 70; ++frame) {
        z.update();
        if (z.direction != last) changes.push_back(frame);
        last = z.direction;
    }
    // The counter starts at 1: the first change on the 9th frame.
    EXPECT_EQ(changes, (std::vector<int>{9, 19, 29, 39, 49, 59, 69}));
    EXPECT_EQ(z.direction, 1);  // 0..5 then back to 0, frames 6 and 7 never shown
}

// ---- Strikes ----

TEST_F(Zombies, StrikesWithinThirtyPixelsEveryHalfSecond) {
    struct Case {
        double dx;
        bool strikes;
    };
    for (const Case& c : {Case{29.99, true}, Case{30.0, false}, Case{0.0, true}}) {
        SCOPED_TRACE(c.dx);
        Dummy p(200, 200);
        // Speed 0: distance is what the case says after the move too.
        Zombie_entity z = zombie(200 - c.dx, 200, {p.target()}, 0.0);
        clock.set(0);  // the first strike needs no wait, even at the clock's start
        z.update();
        EXPECT_EQ(p.health, c.strikes ? 75 : 100);
    }
    Dummy p(0, 0);
    Zombie_entity a = zombie(10, 0, {p.target()}, 0.0);
    Zombie_entity b = zombie(0, 10, {p.target()}, 0.0);
    clock.set(1000);
    a.update();
    EXPECT_EQ(p.health, 75);
    clock.set(1200);
    b.update();  // its own cooldown, not a's
    EXPECT_EQ(p.health, 50);
    clock.set(1500);
    a.update();  // 500 ms is not more than 500
    EXPECT_EQ(p.health, 50);
    clock.set(1501);
    a.update();
    EXPECT_EQ(p.health, 25);
    b.update();  // 301 ms after its strike
    EXPECT_EQ(p.health, 25);
    clock.set(1701);
    b.update();
    EXPECT_EQ(p.health, 0);
    clock.set(2002);
    a.update();
    EXPECT_EQ(p.health, 0);  // a dead player is struck no more
    EXPECT_EQ(a.last_attack, 1501);
}

TEST_F(Zombies, StrikesTheNearestAfterTheMove) {
    Dummy far(100, 0), near(0, 40);
    Zombie_entity z = zombie(0, 29, {far.target(), near.target()}, 2.0);
    z.update();  // moves to (0, 31): 9 from `near`
    EXPECT_EQ(near.health, 75);
    EXPECT_EQ(far.health, 100);
}

TEST_F(Zombies, AtScaleTwoTheRangeStaysThirtyWorldPixels) {
    Dummy p(0, 0);
    Zombie_entity z = zombie(31, 0, {p.target()}, 0.0, nullptr, 2.0);
    z.update();
    EXPECT_EQ(p.health, 100);  // sprites overlap, corners 31 apart
    z.position.x = 29.5;
    z.update();
    EXPECT_EQ(p.health, 75);
}

// With the build's game directory: the shipped sheets and sounds.
TEST_F(Zombies, ShippedSheetsLoadAndAStrikePlaysTheAttackSound) {
    set_game_dir(test::game_dir());
    Sound sound;
    Dummy p(0, 0);
    for (const char* type : {"german", "boss"}) {
        SCOPED_TRACE(type);
        sound.played.clear();
        Zombie_entity z(5, 0, 100, 0.0, p.target(), &sound, clock, type, nullptr, 2.0);
        EXPECT_EQ(z.rect.w, 64);
        const Image& shown = (*zombie_frames(type, 2.0))[z.direction];
        EXPECT_EQ(shown.width(), 64);
        EXPECT_EQ(shown.colorkey(), std::optional<Color>(Color(0, 0, 0)));
        z.update();
        EXPECT_EQ(sound.played, std::vector<std::string>{"fx/zombie/zombie_attack.wav"});
        clock.advance(100);
        z.update();  // within the cooldown: silent
        EXPECT_EQ(sound.played.size(), 1u);
    }
}

// ---- Chasing along paths ----

// A wall between zombie and player: straight walking runs into it, the path
// goes round. The test plays the game's collision step (move_back on a wall).
TEST_F(Zombies, GoesRoundAWallAlongItsPath) {
    std::vector<Rect> walls = {Rect(160, 0, 16, 256)};  // from the top, gap below y = 256
    const Nav_grid grid = build_nav_grid(25, 25, 16, 16, walls);
    auto finder = std::make_shared<Path_finder>(grid);
    Dummy p(300, 40);
    auto run = [&](std::shared_ptr<Path_finder> nav) {
        Zombie_entity z = zombie(40, 40, {p.target()}, 2.0, std::move(nav));
        for (int frame = 0; frame < 600 && p.health == 100; ++frame) {
            z.update();
            if (z.feet.collidelist(walls) >= 0) z.move_back();
        }
        return z.position;
    };
    const Vec2 stuck = run(nullptr);
    EXPECT_EQ(p.health, 100);
    EXPECT_LT(stuck.x, 160);  // pressed against the wall
    const Vec2 round = run(finder);
    EXPECT_EQ(p.health, 75);
    EXPECT_LT(std::hypot(round.x - 300, round.y - 40), 30);
}

TEST_F(Zombies, SearchesOnItsFifteenthChasingFrame) {
    auto finder = std::make_shared<Path_finder>(Nav_grid(16, 40, 10));
    Dummy p(600, 40);
    Zombie_entity z = zombie(8, 40, {p.target()}, 0.5, finder);
    for (int frame = 1; frame <= 14; ++frame) z.update();
    EXPECT_EQ(finder->requests(), 0u);
    EXPECT_DOUBLE_EQ(z.position.y, 40);  // straight so far
    z.update();
    EXPECT_EQ(finder->requests(), 1u);
    EXPECT_FALSE(z._path.empty());
    // A zombie standing on its target does not count frames towards a search.
    Dummy q(8, 40);
    Zombie_entity still = zombie(8, 40, {q.target()}, 0.5, finder);
    for (int frame = 1; frame <= 30; ++frame) still.update();
    EXPECT_EQ(still._path.timer, 0);
}

// A path that runs just above a wall: the feet, at the bottom of the sprite,
// must not be walked into the wall while the top-left corner stays in free cells.
TEST_F(Zombies, WalksAPathAlongTheTopOfAWallWithoutSticking) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const std::vector<Rect> walls = {Rect(0, 320, 480, 16)};
        auto finder = std::make_shared<Path_finder>(build_nav_grid(50, 50, 16, 16, walls));
        Dummy p(40, 200);  // above the wall; the zombie starts below it
        Zombie_entity z = zombie(40, 420, {p.target()}, 2.0, finder, scale);
        int frame = 0;
        for (; frame < 2000 && p.health == 100; ++frame) {
            z.update();
            if (z.feet.collidelist(walls) >= 0) z.move_back();
        }
        EXPECT_EQ(p.health, 75) << "stuck at " << z.position.x << "," << z.position.y;
    }
}

// The point steered along paths is the centre of the feet (the part walls stop), and the cells
// of a search are those of that point on the zombie and on its target. Maps are checked with the
// game's own grid in test_map_reach.
TEST_F(Zombies, SteersTheCentreOfItsFeetAndSearchesFromItsCell) {
    struct Case {
        double scale;
        double ox, oy;  // feet centre from the top-left corner
    };
    for (const Case& c : {Case{1.0, 16, 26}, Case{2.0, 32, 52}}) {
        SCOPED_TRACE(c.scale);
        auto finder = std::make_shared<Path_finder>(Nav_grid(16, 60, 60));
        Dummy p(600, 300);
        Zombie_entity z = zombie(2, 2, {p.target()}, 1.0, finder, c.scale);
        EXPECT_EQ(z._nav_dx, c.ox);
        EXPECT_EQ(z._nav_dy, c.oy);
        for (int frame = 0; frame < 15; ++frame) z.update();
        ASSERT_FALSE(z._path.empty());
        Path_finder fresh(Nav_grid(16, 60, 60));
        const Vec2 at = z.old_position();
        const Path want = *fresh.compute_path(at.x + c.ox, at.y + c.oy, 600 + c.ox, 300 + c.oy);
        EXPECT_EQ(z._path.cells(), want);
        // Walking on, the feet centre comes within half a cell of each waypoint it passes.
        const Cell first = *z._path.begin();
        for (int frame = 0; frame < 200 && z._path.size() == want.size(); ++frame) z.update();
        const double fx = z.position.x + c.ox, fy = z.position.y + c.oy;
        EXPECT_LE(std::hypot(first.col * 16 + 8 - fx, first.row * 16 + 8 - fy), 8.0 + 1.0);
    }
}

}  // namespace
