// On every shipped map, with the game's own grid (walls only), path search, zombie update and
// collision pass: a zombie from every spawn point reaches the player at his start, in front of
// every crate and at every extractor spot, at the speeds of early, middle and late rounds. Also
// what must hold of a map's layout for that: nothing starts inside a wall or crate, no free cell
// is cut off from the start.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "actors/round.h"
#include "playtest.h"
#include "support/test_support.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

class MapReach : public ::testing::TestWithParam<const char*> {
  protected:
    test::FakePlatform fake{1};
    std::unique_ptr<Game> game = playtest::make_game(GetParam(), 11);
};

TEST_P(MapReach, EveryObjectStandsClearOfWallsAndCrates) {
    Game& g = *game;
    g.start();
    const Player& p = *g.player;
    EXPECT_TRUE(g.world->footing.is_free(p.feet)) << "the player starts inside a wall or crate";
    const Zombie_entity& z = *g.zombies->zombies.front();
    for (const Vec2& s : g.zombies->spawners)
        EXPECT_TRUE(g.world->footing.is_free_at(z, s)) << "spawn point " << s.x << "," << s.y;
    for (const TmxObject& t : g.world->tool_spawner) {
        const Rect r = Rect::from_floats(t.x, t.y, std::max(1.0, t.width), std::max(1.0, t.height));
        EXPECT_EQ(r.collidelist(g.world->walls), -1) << "extractor spot " << t.x << "," << t.y;
        EXPECT_EQ(r.collidelist(g.world->buy_zone_collid), -1)
            << "extractor spot " << t.x << "," << t.y;
    }
    EXPECT_EQ(playtest::reach_targets(g).size(),
              1 + g.world->buy_zone_collid.size() + g.world->tool_spawner.size())
        << "a crate with no side to stand at";
}

// Crates stop feet but are not on the zombies' grid: a crate standing in cells the zombies walk
// holds every zombie whose path leads through it. So every crate lies in cells its walls block.
TEST_P(MapReach, EveryCrateLiesInCellsTheWallsBlock) {
    const Nav_grid& nav = game->world->nav;
    for (size_t i = 0; i < game->world->buy_zone_collid.size(); ++i) {
        const Rect& c = game->world->buy_zone_collid[i];
        const Cell a = world_to_cell(nav, c.x, c.y),
                   b = world_to_cell(nav, c.right() - 1, c.bottom() - 1);
        for (int r = a.row; r <= b.row; ++r)
            for (int col = a.col; col <= b.col; ++col)
                EXPECT_FALSE(nav.is_free(col, r))
                    << "crate " << i << " at tile " << c.x / nav.tile << "," << c.y / nav.tile
                    << " stands in walkable cell " << col << "," << r;
    }
}

// Free cells the path search can never reach from the start are pockets walled in by accident.
TEST_P(MapReach, NoFreeCellIsCutOffFromTheStart) {
    const Nav_grid& nav = game->world->nav;
    const Vec2 s = game->player->position;
    const Cell start = nearest_free_cell(nav, world_to_cell(nav, s.x, s.y));
    std::vector<char> seen(size_t(nav.cols) * nav.rows, 0);
    std::deque<Cell> todo{start};
    seen[size_t(start.row) * nav.cols + start.col] = 1;
    while (!todo.empty()) {
        const Cell c = todo.front();
        todo.pop_front();
        for (const Cell n : {Cell{c.col + 1, c.row}, Cell{c.col - 1, c.row}, Cell{c.col, c.row + 1},
                             Cell{c.col, c.row - 1}}) {
            if (!nav.is_free(n.col, n.row) || seen[size_t(n.row) * nav.cols + n.col]) continue;
            seen[size_t(n.row) * nav.cols + n.col] = 1;
            todo.push_back(n);
        }
    }
    int cut = 0;
    for (int r = 0; r < nav.rows; ++r)
        for (int c = 0; c < nav.cols; ++c)
            if (nav.is_free(c, r) && !seen[size_t(r) * nav.cols + c]) {
                if (++cut <= 3) ADD_FAILURE() << "cell " << c << "," << r << " cut off";
            }
    EXPECT_EQ(cut, 0);
}

TEST_P(MapReach, AZombieFromEverySpawnPointReachesEveryPlaceThePlayerGoes) {
    Game& g = *game;
    g.start();
    const auto targets = playtest::reach_targets(g);
    const std::vector<Vec2> spawners = g.zombies->spawners;
    Round r;
    for (int round : {6, 30}) {
        const double speed = r.npc_speed(0, round);
        SCOPED_TRACE("round " + std::to_string(round));
        for (const playtest::Reach_target& t : targets) {
            for (size_t i = 0; i < spawners.size(); ++i) {
                const double d = std::hypot(t.at.x - spawners[i].x, t.at.y - spawners[i].y);
                const int limit = int(4 * d / speed) + 900;
                const auto frames =
                    playtest::walk_one_zombie(g, fake.clock, spawners[i], t.at, speed, limit);
                EXPECT_TRUE(frames) << "spawn point " << i << " never reaches " << t.what;
            }
        }
    }
}

// A crowd's pushes skip the wall and grid tests inside a zombie's room, so a room must hold only
// places those tests pass. Checked at its edges, at the last bits below its far ends (where a
// zombie pressed against a wall stands) and inside. Returns the room, for the caller to check
// that it holds `p`.
Zombie_footing::Room check_room_around(const Zombie_footing& footing, const Sprite& s, Vec2 p,
                                       int reach) {
    const Zombie_footing::Room room = footing.room_around(s, p, reach);
    if (!room.holds(p)) return room;
    const auto along = [](double lo, double hi) {
        return std::vector<double>{lo,
                                   std::nextafter(lo, hi),
                                   lo + (hi - lo) * 0.37,
                                   std::floor(hi),
                                   std::nextafter(hi, lo),
                                   hi};
    };
    for (const double x : along(room.x0, room.x1))
        for (const double y : along(room.y0, room.y1)) {
            if (!room.holds({x, y})) continue;  // a room less than a pixel across
            EXPECT_TRUE(footing.is_free_at(s, {x, y}) && footing.on_grid(s, {x, y}))
                << "the room around " << p.x << "," << p.y << " holds " << x << "," << y;
            if (::testing::Test::HasFailure()) return room;
        }
    return room;
}

// Around every free cell of a shipped map, for the zombies' feet and for feet of an odd width
// (a centre on a half pixel); and wide enough on open floor to spare most tests.
TEST_P(MapReach, RoomsAroundEveryFreeCellHoldOnlyPlacesWhereFeetMayStand) {
    Game& g = *game;
    g.start();
    const Nav_grid& nav = g.world->nav;
    const Zombie_footing& footing = g.world->footing;
    Sprite zombie = *g.zombies->zombies.front();
    Sprite odd = zombie;
    odd.feet.w += 1;
    int rooms = 0, wide = 0;
    for (const Sprite* s : {&zombie, &odd}) {
        const auto [ox, oy] = Zombie_footing::feet_centre(*s);
        for (int row = 0; row < nav.rows; ++row)
            for (int col = 0; col < nav.cols; ++col) {
                if (!nav.is_free(col, row)) continue;
                const Vec2 p{(col + 0.5) * nav.tile - ox, (row + 0.5) * nav.tile - oy};
                if (!footing.is_free_at(*s, p)) continue;
                const Zombie_footing::Room room = check_room_around(footing, *s, p, 6);
                ASSERT_TRUE(room.holds(p)) << "no room around cell " << col << "," << row;
                if (HasFailure()) return;
                ++rooms;
                wide += room.x1 - room.x0 >= 3 * nav.tile && room.y1 - room.y0 >= 3 * nav.tile;
            }
    }
    EXPECT_GT(rooms, 1000);
    EXPECT_GT(wide, rooms / 2) << "rooms should span several cells on open floor";
}

// On the shipped maps the grid keeps feet off walls and crates, so rooms end at blocked cells.
// Here the grid is open and the crates, a wall half outside the map and the map's edge cut the
// rooms; with no grid as well. Every place the feet may stand on a fine lattice has a room.
TEST(ZombieRooms, KeepClearOfCratesWallsAndTheMapsEdge) {
    const Rect bounds(0, 0, 160, 128);
    const std::vector<Rect> walls{Rect(-10, 100, 30, 8)};
    const std::vector<Rect> crates{Rect(64, 48, 16, 16), Rect(101, 87, 9, 7)};
    const Nav_grid open(16, 10, 8);
    Sprite even, odd;
    even.rect = odd.rect = Rect(0, 0, 28, 28);
    even.feet = Rect(7, 16, 14, 12);
    odd.feet = Rect(6, 17, 15, 11);
    int held = 0;
    for (const Nav_grid* nav : {&open, static_cast<const Nav_grid*>(nullptr)}) {
        const Zombie_footing footing(bounds, walls, crates, nav);
        for (const Sprite* s : {&even, &odd})
            for (double y = 0; y < 128; y += 1.75)
                for (double x = 0; x < 160; x += 1.25) {
                    if (!footing.is_free_at(*s, {x, y}) || !footing.on_grid(*s, {x, y})) continue;
                    ASSERT_TRUE(check_room_around(footing, *s, {x, y}, 3).holds({x, y}))
                        << x << "," << y;
                    if (HasFailure()) return;
                    ++held;
                }
    }
    EXPECT_GT(held, 10000);
}

// A map of huge tiles makes huge cells: a room still spans a bounded stretch, so finding one
// reads a bounded number of the footing's buckets.
TEST(ZombieRooms, SpanABoundedStretchOnAMapOfHugeCells) {
    const Nav_grid huge(4096, 2, 2);
    const Zombie_footing footing(Rect(0, 0, 8192, 8192), {Rect(5000, 3000, 40, 40)}, {}, &huge);
    Sprite s;
    s.rect = Rect(0, 0, 28, 28);
    s.feet = Rect(7, 16, 14, 12);
    for (const Vec2 p : {Vec2{100, 100}, Vec2{4090.5, 4100}, Vec2{4960, 3010}}) {
        const Zombie_footing::Room room = check_room_around(footing, s, p, 6);
        ASSERT_TRUE(room.holds(p)) << p.x << "," << p.y;
        EXPECT_LE(room.x1 - room.x0, 512.0);
        EXPECT_LE(room.y1 - room.y0, 512.0);
    }
}

// The short play: a few whole rounds with the scripted player and every per-frame check.
TEST_P(MapReach, ThePlayHarnessClearsTheFirstRoundsWithNoViolation) {
    game.reset();
    playtest::Play_config cfg;
    cfg.map = GetParam();
    cfg.rounds = 4;
    cfg.seed = 3;
    const playtest::Play_report rep = playtest::play(cfg, fake.clock, fake.input);
    for (const std::string& p : rep.problems) ADD_FAILURE() << p;
    EXPECT_TRUE(rep.ok());
    EXPECT_EQ(rep.rounds_cleared, 4);
    EXPECT_GE(rep.kills, 6 + 8 + 13 + 1 + 18);
}

INSTANTIATE_TEST_SUITE_P(Shipped, MapReach, ::testing::Values("gdt", "dotb", "jnt"));

}  // namespace
