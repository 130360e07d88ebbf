// The navigation grid and the zombies' path search: known answers on small
// grids, and agreement with a plain, literal version of the same procedure on
// many random grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "actors/pathfinding.h"

using namespace mirelune;

namespace {

// Rows of '#' (blocked) and '.' (free).
Nav_grid grid_from(const std::vector<std::string>& rows, int tile = 16) {
    Nav_grid nav(tile, int(rows[0].size()), int(rows.size()));
    for (int r = 0; r < nav.rows; ++r)
        for (int c = 0; c < nav.cols; ++c) nav.grid[r][c] = rows[r][c] == '#';
    return nav;
}

Path cells(std::initializer_list<std::pair<int, int>> list) {
    Path p;
    for (auto [c, r] : list) p.push_back({c, r});
    return p;
}

std::string show(const Path& p) {
    std::string s;
    for (const Cell& c : p) s += "(" + std::to_string(c.col) + "," + std::to_string(c.row) + ")";
    return s;
}

// ---- The plain version: the procedure read line by line, no shortcuts. ----
namespace plain {

using Key = std::pair<int, int>;

bool blocked_or_outside(const Nav_grid& nav, int c, int r) {
    return c < 0 || r < 0 || c >= nav.cols || r >= nav.rows || nav.grid[r][c];
}

Path astar(int sc, int sr, int gc, int gr, const Nav_grid& nav, int max_iter = 2000) {
    if (sc == gc && sr == gr) return {};
    const int steps[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const double costs[8] = {1.0, 1.0, 1.0, 1.0, 1.414, 1.414, 1.414, 1.414};
    auto h = [&](int c, int r) { return std::abs(c - gc) + std::abs(r - gr); };
    using E = std::tuple<double, double, int, int>;
    std::priority_queue<E, std::vector<E>, std::greater<E>> open;
    open.push({double(h(sc, sr)), 0.0, sc, sr});
    std::map<Key, double> g_score{{{sc, sr}, 0.0}};
    std::map<Key, Key> came_from;
    int taken = 0;
    while (!open.empty() && taken < max_iter) {
        auto [f, g, c, r] = open.top();
        open.pop();
        ++taken;
        if (c == gc && r == gr) {
            Path path;
            Key at{c, r};
            while (came_from.count(at)) {
                path.push_back({at.first, at.second});
                at = came_from[at];
            }
            return Path(path.rbegin(), path.rend());
        }
        for (int k = 0; k < 8; ++k) {
            const int nc = c + steps[k][0], nr = r + steps[k][1];
            if (blocked_or_outside(nav, nc, nr)) continue;
            if (k >= 4 && (blocked_or_outside(nav, nc, r) || blocked_or_outside(nav, c, nr)))
                continue;
            const double ng = g + costs[k];
            auto it = g_score.find({nc, nr});
            if (it == g_score.end() || ng < it->second) {
                came_from[{nc, nr}] = {c, r};
                g_score[{nc, nr}] = ng;
                open.push({ng + h(nc, nr), ng, nc, nr});
            }
        }
    }
    return {};
}

Key nearest_free(const Nav_grid& nav, int c, int r) {
    if (!blocked_or_outside(nav, c, r)) return {c, r};
    for (int radius = 1; radius <= 7; ++radius)
        for (int dc = -radius; dc <= radius; ++dc)
            for (int dr = -radius; dr <= radius; ++dr) {
                if (std::abs(dc) != radius && std::abs(dr) != radius) continue;
                if (!blocked_or_outside(nav, c + dc, r + dr)) return {c + dc, r + dr};
            }
    return {c, r};
}

Path compute_path(const Nav_grid& nav, double x, double y, double tx, double ty) {
    auto cell = [&](double v) { return int(std::floor(v / nav.tile)); };
    auto [sc, sr] = nearest_free(nav, cell(x), cell(y));
    auto [gc, gr] = nearest_free(nav, cell(tx), cell(ty));
    return astar(sc, sr, gc, gr, nav);
}

}  // namespace plain

}  // namespace

// ---- Building the grid from the map's walls ----

TEST(NavGrid, WallsBlockEveryCellOfTheirGrownRectangle) {
    struct Case {
        const char* what;
        int map_w, map_h, tile_w, tile_h;
        std::vector<Rect> walls;
        int tile, cols, rows;
        std::vector<std::pair<int, int>> blocked;  // (col, row), all others free
    };
    const Case table[] = {
        {"16-px tiles, one wall",
         10,
         10,
         16,
         16,
         {Rect(32, 48, 16, 16)},
         16,
         10,
         10,
         {{1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {2, 4}, {3, 4}}},
        {"wall at x = 0 starts at column 0",
         4,
         2,
         16,
         16,
         {Rect(0, 0, 1, 1)},
         16,
         4,
         2,
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"wall wholly right of the map marks nothing",
         4,
         4,
         16,
         16,
         {Rect(200, 0, 10, 10)},
         16,
         4,
         4,
         {}},
        {"wall wholly left and above marks nothing",
         4,
         4,
         16,
         16,
         {Rect(-100, -100, 10, 10)},
         16,
         4,
         4,
         {}},
        {"wall ending just left of the map reaches column 0",
         4,
         1,
         16,
         16,
         {Rect(-10, 0, 5, 5)},
         16,
         4,
         1,
         {{0, 0}}},
        {"4-px tiles give 8-px cells",
         6,
         2,
         4,
         4,
         {Rect(8, 0, 1, 1)},
         8,
         3,
         1,
         {{0, 0}, {1, 0}, {2, 0}}},
        {"rows use the tile height, cells the tile width", 2, 4, 16, 8, {}, 16, 2, 2, {}},
        {"an empty map still has one cell", 0, 0, 16, 16, {}, 16, 1, 1, {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        const Nav_grid nav = build_nav_grid(c.map_w, c.map_h, c.tile_w, c.tile_h, c.walls);
        ASSERT_EQ(nav.tile, c.tile);
        ASSERT_EQ(nav.cols, c.cols);
        ASSERT_EQ(nav.rows, c.rows);
        for (int r = 0; r < nav.rows; ++r)
            for (int col = 0; col < nav.cols; ++col) {
                const bool want = std::find(c.blocked.begin(), c.blocked.end(),
                                            std::pair{col, r}) != c.blocked.end();
                EXPECT_EQ(bool(nav.grid[r][col]), want) << col << "," << r;
            }
    }
}

TEST(NavGrid, WorldToCellFloors) {
    const Nav_grid nav = grid_from({"...."}, 16);
    const std::tuple<double, double, int, int> table[] = {
        {0, 0, 0, 0}, {15.99, 16.0, 0, 1}, {-0.5, -16.0, -1, -1}, {-16.01, 47.9, -2, 2}};
    for (auto [x, y, c, r] : table)
        EXPECT_EQ(world_to_cell(nav, x, y), (Cell{c, r})) << x << "," << y;
}

// The quick way (a power of two's reciprocal, the floor of a number in range) gives what the
// floor of the quotient, clamped, gives: at the edges of cells to the last bit, far out, and for
// tiles of other sizes.
TEST(NavGrid, WorldToCellIsTheClampedFloorOfTheQuotient) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> any(-5000.0, 5000.0);
    for (int tile : {8, 16, 32, 12, 20}) {
        Nav_grid nav = grid_from({"...."}, 16);
        nav.tile = tile;
        std::vector<double> values = {0.0, -0.0, 1e-300, -1e-300, 4e9, -4e9, 1e300, -1e300};
        for (int k = -40; k <= 40; ++k) {
            const double edge = double(k) * tile;
            values.insert(values.end(),
                          {edge, std::nextafter(edge, -1e9), std::nextafter(edge, 1e9)});
        }
        for (int i = 0; i < 2000; ++i) values.push_back(any(rng));
        for (const double v : values) {
            const int want = static_cast<int>(std::clamp(std::floor(v / tile), -1.0e9, 1.0e9));
            ASSERT_EQ(world_to_cell(nav, v, v), (Cell{want, want}))
                << "tile " << tile << " at " << v;
        }
    }
}

// ---- Nearest free cell ----

TEST(NearestFreeCell, ScansRingsColumnByColumnLeftToRight) {
    const Nav_grid nav = grid_from({
        "##########",  //
        "####.#####",  // (4,1)
        "##.###.###",  // (2,2) (6,2)
        "###...####",
        "#####.####",  // (5,4)
        "##########",
        "##########",
    });
    struct Case {
        const char* what;
        Cell in, out;
    };
    const Case table[] = {
        {"a free cell is its own answer", {3, 3}, {3, 3}},
        {"ring 1: left column first, top to bottom", {4, 2}, {3, 3}},
        {"ring 1 from below", {4, 4}, {3, 3}},
        {"ring 1: the middle column's bottom cell", {4, 0}, {4, 1}},
        {"ring 1: the left column's bottom cell", {7, 1}, {6, 2}},
        {"ring 2 when ring 1 is all blocked", {8, 3}, {6, 2}},
        {"outside the grid, ring 2 reaches in", {4, -1}, {4, 1}},
    };
    for (const Case& c : table)
        EXPECT_EQ(nearest_free_cell(nav, c.in), c.out)
            << c.what << " got " << nearest_free_cell(nav, c.in).col << ","
            << nearest_free_cell(nav, c.in).row;
}

TEST(NearestFreeCell, GivesUpAfterSevenRings) {
    std::vector<std::string> rows(17, std::string(17, '#'));
    rows[0][0] = '.';
    const Nav_grid nav = grid_from(rows);
    EXPECT_EQ(nearest_free_cell(nav, {7, 7}), (Cell{0, 0}));    // ring 7 reaches it
    EXPECT_EQ(nearest_free_cell(nav, {8, 8}), (Cell{8, 8}));    // ring 8 would: stays blocked
    EXPECT_EQ(nearest_free_cell(nav, {40, 3}), (Cell{40, 3}));  // outside and far away
}

// ---- The search on small grids with known answers ----

TEST(Astar, KnownAnswers) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        Cell start, goal;
        Path want;
    };
    const Case table[] = {
        {"same cell: empty", {"..."}, {1, 0}, {1, 0}, {}},
        {"straight line", {"....", "...."}, {0, 0}, {3, 0}, cells({{1, 0}, {2, 0}, {3, 0}})},
        {"open diagonal", {"...", "...", "..."}, {0, 0}, {2, 2}, cells({{1, 1}, {2, 2}})},
        {"no cutting past a blocked corner", {".#", ".."}, {0, 0}, {1, 1}, cells({{0, 1}, {1, 1}})},
        {"both sides free is needed, either blocks",
         {"..", "#."},
         {0, 0},
         {1, 1},
         cells({{1, 0}, {1, 1}})},
        // Both detours cost the same: equal f and g, the lower column is taken first.
        {"ties go to the lower column",
         {"...", ".#.", "..."},
         {1, 0},
         {1, 2},
         cells({{0, 0}, {0, 1}, {0, 2}, {1, 2}})},
        // Equal f, g and column: the lower row first, so over the top.
        {"then to the lower row",
         {"...", ".#.", "..."},
         {0, 1},
         {2, 1},
         cells({{0, 0}, {1, 0}, {2, 0}, {2, 1}})},
        {"goal walled off: empty", {"..#.", "..#."}, {0, 0}, {3, 1}, {}},
        {"blocked goal: empty", {"...#"}, {0, 0}, {3, 0}, {}},
        {"goal outside the grid: empty", {"...."}, {0, 0}, {4, 0}, {}},
        {"a blocked start still leaves", {"#..", "..."}, {0, 0}, {2, 0}, cells({{1, 0}, {2, 0}})},
        {"a start just outside the grid steps in",
         {"...", "..."},
         {-1, 0},
         {2, 0},
         cells({{0, 0}, {1, 0}, {2, 0}})},
        {"a start further out finds nothing", {"...", "..."}, {-2, 0}, {2, 0}, {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        const Nav_grid nav = grid_from(c.rows);
        const Path got = astar(c.start, c.goal, nav);
        EXPECT_EQ(got, c.want) << show(got);
        // The test's plain version agrees, so the answers above are the procedure's.
        EXPECT_EQ(plain::astar(c.start.col, c.start.row, c.goal.col, c.goal.row, nav), c.want);
    }
}

// A one-cell-wide snake: the cell at distance k is the (k+1)-th entry taken, so
// the limit of 2000 extractions decides between 1999 and 2000 steps exactly.
TEST(Astar, TheLimitCountsEveryTakenEntry) {
    const int cols = 101, lanes = 25;
    std::vector<std::string> rows;
    Path order;
    for (int lane = 0; lane < lanes; ++lane) {
        rows.push_back(std::string(cols, '.'));
        for (int i = 0; i < cols; ++i) order.push_back({lane % 2 ? cols - 1 - i : i, 2 * lane});
        std::string wall(cols, '#');
        const int gap = lane % 2 ? 0 : cols - 1;
        wall[gap] = '.';
        rows.push_back(wall);
        order.push_back({gap, 2 * lane + 1});
    }
    const Nav_grid nav = grid_from(rows);
    ASSERT_GT(order.size(), 2001u);
    const Path within = astar(order[0], order[1999], nav);
    EXPECT_EQ(within, Path(order.begin() + 1, order.begin() + 2000));
    EXPECT_TRUE(astar(order[0], order[2000], nav).empty());
    // A smaller limit cuts the same way.
    EXPECT_EQ(astar(order[0], order[9], nav, 10).size(), 9u);
    EXPECT_TRUE(astar(order[0], order[10], nav, 10).empty());
}

// ---- Agreement with the plain version on random grids ----

TEST(Astar, MatchesThePlainProcedureOnRandomGrids) {
    std::mt19937 gen(20240611);
    int nonempty = 0, compared = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const int cols = 1 + int(gen() % 40), rows = 1 + int(gen() % 30);
        const double density = (gen() % 60) / 100.0;
        Nav_grid nav(16, cols, rows);
        std::bernoulli_distribution wall(density);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) nav.grid[r][c] = wall(gen);
        Path_finder finder(nav);
        for (int q = 0; q < 25; ++q) {
            // Cells a little outside the grid too.
            const Cell s{int(gen() % (cols + 4)) - 2, int(gen() % (rows + 4)) - 2};
            const Cell g{int(gen() % (cols + 4)) - 2, int(gen() % (rows + 4)) - 2};
            // Small limits make the counting of stale entries visible.
            const int limit = q % 3 == 0 ? 1 + int(gen() % 80) : 2000;
            const Path want = plain::astar(s.col, s.row, g.col, g.row, nav, limit);
            ASSERT_EQ(finder.search(s, g, limit), want)
                << "trial " << trial << " " << s.col << "," << s.row << " -> " << g.col << ","
                << g.row << " limit " << limit;
            ++compared;
            nonempty += !want.empty();
        }
        // World positions through the nearest-free step, served twice (cache).
        for (int q = 0; q < 10; ++q) {
            std::uniform_real_distribution<double> px(-40, cols * 16 + 40), py(-40, rows * 16 + 40);
            const double x = px(gen), y = py(gen), tx = px(gen), ty = py(gen);
            const Path want = plain::compute_path(nav, x, y, tx, ty);
            ASSERT_EQ(*finder.compute_path(x, y, tx, ty), want) << "trial " << trial;
            ASSERT_EQ(*finder.compute_path(x, y, tx, ty), want) << "trial " << trial;
        }
    }
    // The trials must exercise real searches, not only trivial empty answers.
    EXPECT_GT(nonempty, compared / 10);
}

// Larger open areas with scattered pillars: many re-opened cells, long searches.
TEST(Astar, MatchesThePlainProcedureOnLargeOpenGrids) {
    std::mt19937 gen(7);
    for (int trial = 0; trial < 12; ++trial) {
        Nav_grid nav(16, 70, 50);
        for (int k = 0; k < 60; ++k) {
            const int c = int(gen() % 66), r = int(gen() % 46), w = 1 + int(gen() % 4),
                      h = 1 + int(gen() % 4);
            for (int y = r; y < r + h; ++y)
                for (int x = c; x < c + w; ++x) nav.grid[y][x] = 1;
        }
        Path_finder finder(nav);
        for (int q = 0; q < 15; ++q) {
            const Cell s{int(gen() % 70), int(gen() % 50)}, g{int(gen() % 70), int(gen() % 50)};
            ASSERT_EQ(finder.search(s, g), plain::astar(s.col, s.row, g.col, g.row, nav))
                << "trial " << trial << " query " << q;
        }
    }
}

TEST(PathFinder, RepeatedSearchesComeFromTheCache) {
    const Nav_grid nav = grid_from({"......", ".####.", "......"});
    Path_finder finder(nav);
    const auto a = finder.compute_path(1, 1, 80, 40);
    const auto b = finder.compute_path(2, 3, 85, 44);  // same two cells
    EXPECT_EQ(a, b);
    EXPECT_EQ(finder.searches(), 1u);
    EXPECT_EQ(finder.cache_hits(), 1u);
    finder.compute_path(20, 1, 80, 40);  // another start cell
    EXPECT_EQ(finder.searches(), 2u);
}

TEST(PathFinder, CacheStaysWithinItsPathAndCellBounds) {
    // Long paths (a 400-cell corridor) reach the cell bound, many short ones the path bound;
    // a request just answered is served from the cache again either way.
    const Nav_grid corridor = grid_from({std::string(400, '.'), std::string(400, '.')});
    const Nav_grid field = grid_from(std::vector<std::string>(100, std::string(100, '.')));
    struct Case {
        const Nav_grid* nav;
        int requests;
        Cell (*start)(int), (*goal)(int);
    };
    const Case cases[] = {
        {&corridor, 1600,
         [](int i) {
             return Cell{i % 399, i / 400 % 2};
         },
         [](int i) {
             return Cell{399, i / 800};
         }},
        {&field, 9900,
         [](int i) {
             return Cell{i % 99, i / 99};
         },
         [](int i) {
             return Cell{i % 99 + 1, i / 99};
         }},
    };
    for (const Case& c : cases) {
        Path_finder finder(*c.nav);
        size_t most_cells = 0, most_paths = 0;
        for (int i = 0; i < c.requests; ++i) {
            finder.find(c.start(i), c.goal(i));
            most_cells = std::max(most_cells, finder.cached_cells());
            most_paths = std::max(most_paths, finder.cached_paths());
        }
        EXPECT_LE(most_cells, Path_finder::CACHE_CELL_LIMIT);
        EXPECT_LE(most_paths, Path_finder::CACHE_LIMIT);
        EXPECT_TRUE(most_cells > Path_finder::CACHE_CELL_LIMIT * 9 / 10 ||
                    most_paths == Path_finder::CACHE_LIMIT)
            << "the case reaches neither bound";
        const uint64_t hits = finder.cache_hits();
        finder.find(c.start(c.requests - 1), c.goal(c.requests - 1));
        EXPECT_EQ(finder.cache_hits(), hits + 1);
    }
}

// ---- When to search and how the path is walked ----

namespace {

struct Walker {
    Path_finder finder;
    Path_follower follow;
    double x, y;
    uint64_t calls() const { return finder.requests(); }
    bool step(double tx, double ty, double speed = 1.0) {
        return follow.follow(finder, x, y, tx, ty, speed);
    }
};

}  // namespace

TEST(PathFollower, FirstSearchOnTheFifteenthFrameThenEveryFortyFive) {
    // A long open corridor so the path does not run out.
    Walker w{Path_finder(grid_from({std::string(200, '.')})), {}, 0, 0};
    for (int frame = 1; frame <= 14; ++frame) {
        EXPECT_FALSE(w.step(3000, 0, 0.1)) << frame;  // walks straight
        EXPECT_EQ(w.calls(), 0u);
    }
    EXPECT_TRUE(w.step(3000, 0, 0.1));
    EXPECT_EQ(w.calls(), 1u);
    EXPECT_EQ(w.follow.timer, 0);
    for (int frame = 1; frame < 45; ++frame) w.step(3000, 0, 0.1);
    EXPECT_EQ(w.calls(), 1u);
    w.step(3000, 0, 0.1);
    EXPECT_EQ(w.calls(), 2u);
}

TEST(PathFollower, WithoutAPathRetriesEveryFifteenFrames) {
    // The target is walled off: every search comes back empty.
    Walker w{Path_finder(grid_from({"..#..", "..#.."})), {}, 0, 0};
    std::vector<int> search_frames;
    for (int frame = 1; frame <= 60; ++frame) {
        const uint64_t before = w.calls();
        EXPECT_FALSE(w.step(70, 0));
        if (w.calls() != before) search_frames.push_back(frame);
    }
    EXPECT_EQ(search_frames, (std::vector<int>{15, 30, 45, 60}));
}

TEST(PathFollower, AWaypointCountsAsReachedWithinHalfATile) {
    for (int tile : {16, 32}) {
        SCOPED_TRACE(tile);
        const double half = tile / 2;
        // Path (1,0) then (2,0); the first waypoint is (1.5 tile, 0.5 tile).
        for (auto [offset, reached] : {std::pair{half, true}, std::pair{half + 0.01, false}}) {
            Walker w{Path_finder(grid_from({".....", "....."}, tile)), {}, 0, 0};
            w.follow.set_path(std::make_shared<Path>(cells({{1, 0}, {2, 0}})));
            w.follow.timer = 1;  // no search due
            w.x = 1.5 * tile - offset;
            w.y = 0.5 * tile;
            const double x0 = w.x;
            EXPECT_TRUE(w.step(1000, 0, 2.0));
            if (reached) {
                EXPECT_EQ(w.follow.size(), 1u);
                EXPECT_EQ(w.x, x0);  // no move in the frame it arrives
            } else {
                EXPECT_EQ(w.follow.size(), 2u);
                EXPECT_DOUBLE_EQ(w.x, x0 + 2.0);
            }
        }
    }
}

TEST(PathFollower, SteersTheTopLeftCornerToCellCentres) {
    Walker w{Path_finder(grid_from({".....", ".....", "....."}, 16)), {}, 0, 0};
    w.follow.set_path(std::make_shared<Path>(cells({{2, 2}})));
    w.follow.timer = 1;
    w.x = 4;
    w.y = 4;
    w.step(0, 0, 1.0);  // the target does not steer while a path is walked
    // Towards (40, 40), the centre of (2, 2), not the target at (0, 0).
    EXPECT_DOUBLE_EQ(w.x, 4 + std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(w.y, 4 + std::sqrt(0.5));
    // Once the last cell is reached the path is empty and the caller walks straight.
    w.x = 40;
    w.y = 40;
    EXPECT_TRUE(w.step(0, 0));
    EXPECT_TRUE(w.follow.empty());
    EXPECT_FALSE(w.step(0, 0));
}

// Several zombies whose paths share a cell push each other apart short of its centre for good.
// One held there (put back every frame, as the crowd does) gives the waypoint up after
// HELD_FRAMES when within one and a half cells of it, never from farther, and a search from
// short of it that leads to it again goes past it.
TEST(PathFollower, AWaypointHeldOutOfReachIsGivenUp) {
    const int tile = 16;
    for (auto [gap, given_up] :
         {std::pair{17.0, true}, std::pair{24.0, true}, std::pair{24.5, false}}) {
        SCOPED_TRACE(gap);
        Walker w{Path_finder(grid_from({".....", "....."}, tile)), {}, 0, 0};
        w.follow.set_path(std::make_shared<Path>(cells({{2, 0}, {3, 0}})));
        const double x0 = 2.5 * tile - gap, y0 = 0.5 * tile;
        int frames = 0;
        while (w.follow.size() == 2 && frames < 100) {
            w.follow.timer = 1;  // no search due
            w.x = x0;
            w.y = y0;
            w.step(1000, 0, 1.0);
            ++frames;
        }
        if (!given_up) {
            EXPECT_EQ(w.follow.size(), 2u);
            continue;
        }
        EXPECT_EQ(frames, Path_follower::HELD_FRAMES + 1);  // the first frame sets the mark
        EXPECT_EQ(w.x, x0);                                 // no move in the frame it is given up
        w.follow.set_path(std::make_shared<Path>(cells({{2, 0}, {3, 0}})));
        EXPECT_EQ(w.follow.size(), 1u);
        // Only once: a later search that leads there again is walked.
        w.follow.set_path(std::make_shared<Path>(cells({{2, 0}, {3, 0}})));
        EXPECT_EQ(w.follow.size(), 2u);
    }
}

// A zombie that keeps coming closer is never held, however slowly it walks.
TEST(PathFollower, ASlowWalkerIsNotHeld) {
    Walker w{Path_finder(grid_from({std::string(40, '.')})), {}, 0, 0};
    w.follow.set_path(std::make_shared<Path>(cells({{20, 0}, {21, 0}})));
    w.y = 8;
    for (int frame = 0; frame < 1000; ++frame) {
        w.follow.timer = 1;
        w.step(1000, 0, 0.1);
    }
    EXPECT_EQ(w.follow.size(), 2u);
    EXPECT_NEAR(w.x, 100.0, 1e-6);
}
