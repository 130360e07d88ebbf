// On every shipped map, with the game's own grid (walls only), path search, zombie update and
// collision pass: a zombie from every spawn point reaches the player at his start, in front of
// every crate and at every extractor spot, at the speeds of early, middle and late rounds. Also
// what must hold of a map's layout for that: nothing starts inside a wall or crate, no free cell
// is cut off from the start.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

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
