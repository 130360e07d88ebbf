#include "actors/pathfinding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace mirelune {

namespace {

int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

constexpr double STRAIGHT = 1.0;
constexpr double DIAGONAL = 1.414;
// Neighbour steps in search order: the four straight ones, then the diagonals.
constexpr int STEP_DC[8] = {0, 0, 1, -1, 1, 1, -1, -1};
constexpr int STEP_DR[8] = {1, -1, 0, 0, 1, -1, 1, -1};

}  // namespace

Nav_grid build_nav_grid(int map_w_tiles, int map_h_tiles, int tile_w, int tile_h,
                        const std::vector<Rect>& walls) {
    const int tile = std::max(8, tile_w);
    const int cols = std::max<int64_t>(1, int64_t(map_w_tiles) * tile_w / tile);
    const int rows = std::max<int64_t>(1, int64_t(map_h_tiles) * tile_h / tile);
    Nav_grid nav(tile, cols, rows);
    for (const Rect& w : walls) {
        // 64-bit so that absurd object sizes in a map file cannot overflow.
        const int64_t c0 = std::max<int64_t>(0, floor_div(int64_t(w.x) - tile, tile));
        const int64_t c1 =
            std::min<int64_t>(cols - 1, floor_div(int64_t(w.x) + w.w + tile - 1, tile));
        const int64_t r0 = std::max<int64_t>(0, floor_div(int64_t(w.y) - tile, tile));
        const int64_t r1 =
            std::min<int64_t>(rows - 1, floor_div(int64_t(w.y) + w.h + tile - 1, tile));
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c) nav.grid[int(r)][int(c)] = 1;
    }
    return nav;
}

Cell world_to_cell(const Nav_grid& nav, double x, double y) {
    // Pushes in a crowd ask this thousands of times a tick. A tile of a power of two has an
    // exact reciprocal, so the product is the quotient to the last bit, at a fraction of a
    // division's cost; the floor of a number in range needs no library call.
    const int t = nav.tile;
    const bool exact_inverse = t > 0 && (t & (t - 1)) == 0;
    // 2^-k for a tile of 2^k, made from its exponent (a division would cost what it saves).
    const double inverse =
        exact_inverse ? std::bit_cast<double>(uint64_t(1023 - std::countr_zero(unsigned(t))) << 52)
                      : 0.0;
    auto cell = [&](double v) {
        const double q = exact_inverse ? v * inverse : v / t;
        if (q >= -1.0e9 && q <= 1.0e9) {
            const int whole = static_cast<int>(q);  // towards zero
            return q < whole ? whole - 1 : whole;
        }
        // Clamped so that a wild position cannot overflow the integer conversion.
        return static_cast<int>(std::clamp(std::floor(q), -1.0e9, 1.0e9));
    };
    return {cell(x), cell(y)};
}

Cell nearest_free_cell(const Nav_grid& nav, Cell c) {
    if (nav.is_free(c.col, c.row)) return c;
    for (int radius = 1; radius <= 7; ++radius) {
        for (int dc = -radius; dc <= radius; ++dc) {
            // Inner columns of the ring hold only their top and bottom cells.
            const bool edge = std::abs(dc) == radius;
            for (int dr = -radius; dr <= radius; dr += edge ? 1 : 2 * radius) {
                if (nav.is_free(c.col + dc, c.row + dr)) return {c.col + dc, c.row + dr};
            }
        }
    }
    return c;
}

Path astar(Cell start, Cell goal, const Nav_grid& nav, int max_iter) {
    Path_finder finder(nav);
    return finder.search(start, goal, max_iter);
}

Path_finder::Path_finder(Nav_grid nav) : nav_(std::move(nav)), empty_(std::make_shared<Path>()) {
    const int cols = nav_.cols, rows = nav_.rows;
    // Two blocked cells of border: a start just outside the grid can still be
    // expanded, and its neighbours and corner cells are read without bounds checks.
    stride_ = cols + 2 * PAD;
    const size_t padded = size_t(stride_) * (rows + 2 * PAD);
    pfree_.assign(padded, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) pfree_[pidx(c, r)] = !nav_.grid[r][c];

    // Diagonal steps need both side cells free, so what one cell can reach is
    // exactly its 4-connected component: a goal outside it is answered at once.
    component_.assign(padded, -1);
    std::vector<int32_t> stack;
    int32_t next_id = 0;
    const int32_t around[4] = {1, -1, stride_, -stride_};
    for (size_t i = 0; i < padded; ++i) {
        if (!pfree_[i] || component_[i] >= 0) continue;
        component_[i] = next_id;
        stack.push_back(int32_t(i));
        while (!stack.empty()) {
            const int32_t at = stack.back();
            stack.pop_back();
            for (int32_t d : around) {
                const int32_t n = at + d;
                if (pfree_[n] && component_[n] < 0) {
                    component_[n] = next_id;
                    stack.push_back(n);
                }
            }
        }
        ++next_id;
    }
    best_.assign(padded, 0.0);
    parent_.assign(padded, -1);
    stamp_.assign(padded, 0);
}

inline bool Path_finder::After::operator()(const Entry& a, const Entry& b) const {
    if (a.f != b.f) return a.f > b.f;
    if (a.g != b.g) return a.g > b.g;
    return a.cell > b.cell;
}

inline void Path_finder::heap_push(const Entry& e) {
    heap_.push_back(e);
    std::push_heap(heap_.begin(), heap_.end(), After{});
}

inline Path_finder::Entry Path_finder::heap_pop() {
    std::pop_heap(heap_.begin(), heap_.end(), After{});
    Entry e = heap_.back();
    heap_.pop_back();
    return e;
}

Path Path_finder::search(Cell start, Cell goal, int max_iter) {
    ++searches_;
    if (start == goal) return {};
    // A goal that is blocked or outside is never pushed, so never reached.
    if (!nav_.is_free(goal.col, goal.row)) return {};
    // Beyond the one-cell border every neighbour of the start is outside.
    if (start.col < -1 || start.row < -1 || start.col > nav_.cols || start.row > nav_.rows)
        return {};

    const int32_t s = pidx(start.col, start.row);
    const int32_t g = pidx(goal.col, goal.row);
    const int32_t goal_comp = component_[g];
    bool reachable = component_[s] == goal_comp;
    if (!pfree_[s]) {
        // A blocked start leaves by a straight step (diagonals need those too).
        const int32_t around[4] = {1, -1, stride_, -stride_};
        for (int32_t d : around) reachable = reachable || component_[s + d] == goal_comp;
    }
    if (!reachable) return {};

    if (++cur_stamp_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        cur_stamp_ = 1;
    }
    int32_t offset[8];
    for (int k = 0; k < 8; ++k) offset[k] = STEP_DR[k] * stride_ + STEP_DC[k];

    auto h = [&](int col, int row) {
        return double(std::abs(col - goal.col) + std::abs(row - goal.row));
    };
    heap_.clear();
    stamp_[s] = cur_stamp_;
    best_[s] = 0.0;
    parent_[s] = -1;
    auto entry = [](double f, double cost, int col, int row) {
        return Entry{std::bit_cast<uint64_t>(f), std::bit_cast<uint64_t>(cost),
                     (uint64_t(uint32_t(col + PAD)) << 32) | uint32_t(row + PAD)};
    };
    heap_push(entry(h(start.col, start.row), 0.0, start.col, start.row));

    int taken = 0;
    while (!heap_.empty() && taken < max_iter) {
        const Entry e = heap_pop();
        ++taken;
        ++extractions_;
        const int col = int(e.cell >> 32) - PAD, row = int(uint32_t(e.cell)) - PAD;
        const double eg = std::bit_cast<double>(e.g);
        const int32_t at = pidx(col, row);
        if (at == g) {
            Path path;
            for (int32_t i = g; parent_[i] != -1; i = parent_[i])
                path.push_back({i % stride_ - PAD, i / stride_ - PAD});
            std::reverse(path.begin(), path.end());
            return path;
        }
        // An entry superseded by a cheaper one for its cell: that one was taken
        // earlier and relaxed every neighbour at least as well, so this one can
        // push nothing. It still counts toward the limit.
        if (eg > best_[at]) continue;
        for (int k = 0; k < 8; ++k) {
            const int32_t n = at + offset[k];
            if (!pfree_[n]) continue;
            if (k >= 4 && (!pfree_[at + STEP_DC[k]] || !pfree_[at + STEP_DR[k] * stride_]))
                continue;
            const double ng = eg + (k < 4 ? STRAIGHT : DIAGONAL);
            if (stamp_[n] != cur_stamp_ || ng < best_[n]) {
                stamp_[n] = cur_stamp_;
                best_[n] = ng;
                parent_[n] = at;
                const int nc = col + STEP_DC[k], nr = row + STEP_DR[k];
                heap_push(entry(ng + h(nc, nr), ng, nc, nr));
            }
        }
    }
    return {};
}

std::shared_ptr<const Path> Path_finder::find(Cell start, Cell goal) {
    ++requests_;
    if (start == goal || !nav_.is_free(goal.col, goal.row) || start.col < -1 || start.row < -1 ||
        start.col > nav_.cols || start.row > nav_.rows)
        return empty_;
    const uint64_t s = uint32_t(pidx(start.col, start.row));
    const uint64_t g = uint32_t(pidx(goal.col, goal.row));
    const uint64_t key = (s << 32) | g;
    if (auto it = cache_.find(key); it != cache_.end()) {
        ++hits_;
        return it->second;
    }
    Path p = search(start, goal);
    if (cache_.size() >= CACHE_LIMIT || cached_cells_ + p.size() > CACHE_CELL_LIMIT) clear_cache();
    cached_cells_ += p.size();
    auto shared = p.empty() ? empty_ : std::make_shared<const Path>(std::move(p));
    cache_.emplace(key, shared);
    return shared;
}

std::shared_ptr<const Path> Path_finder::find_if_free(Cell start, Cell goal) {
    if (start == goal || !nav_.is_free(goal.col, goal.row) || start.col < -1 || start.row < -1 ||
        start.col > nav_.cols || start.row > nav_.rows) {
        ++requests_;
        return empty_;
    }
    const uint64_t s = uint32_t(pidx(start.col, start.row));
    const uint64_t g = uint32_t(pidx(goal.col, goal.row));
    const auto it = cache_.find((s << 32) | g);
    if (it == cache_.end()) return nullptr;
    ++requests_;
    ++hits_;
    return it->second;
}

std::pair<Cell, Cell> Path_finder::end_cells(double from_x, double from_y, double to_x,
                                             double to_y) const {
    return {nearest_free_cell(nav_, world_to_cell(nav_, from_x, from_y)),
            nearest_free_cell(nav_, world_to_cell(nav_, to_x, to_y))};
}

std::shared_ptr<const Path> Path_finder::compute_path(double from_x, double from_y, double to_x,
                                                      double to_y) {
    const Cell start = nearest_free_cell(nav_, world_to_cell(nav_, from_x, from_y));
    const Cell goal = nearest_free_cell(nav_, world_to_cell(nav_, to_x, to_y));
    return find(start, goal);
}

bool Path_follower::follow(Path_finder& finder, double& x, double& y, double tx, double ty,
                           double speed, double ox, double oy) {
    timer += 1;
    if (pending_ && pending_->done) {
        // A search that waited its turn arrives: it counts as made now.
        timer = 0;
        set_path(std::move(pending_->path));
        pending_.reset();
    } else if (!pending_ && (timer >= SEARCH_INTERVAL || (empty() && timer >= RETRY_INTERVAL))) {
        const auto [start, goal] = finder.end_cells(x + ox, y + oy, tx + ox, ty + oy);
        if (auto p = finder.queue().ask(finder, start, goal, pending_)) {
            timer = 0;
            set_path(std::move(p));
        }
        // Otherwise the old path (or none) is walked until the answer comes.
    }
    if (empty()) return false;
    const Cell c = *begin();
    const int t = finder.nav().tile;
    const double dx = double(c.col * t + t / 2) - (x + ox);
    const double dy = double(c.row * t + t / 2) - (y + oy);
    const double dist = std::sqrt(dx * dx + dy * dy);
    if (dist <= t / 2) {
        ++next_;
        reset_hold();
        return true;
    }
    if (mark_ < 0 || dist < mark_ - speed * 0.5) {
        mark_ = dist;
        held_ = 0;
    } else if (++held_ >= HELD_FRAMES && dist <= HELD_REACH * t) {
        passed_ = c;
        passed_valid_ = true;
        ++next_;
        reset_hold();
        return true;
    }
    x += dx / dist * speed;
    y += dy / dist * speed;
    return true;
}

void Path_follower::set_path(std::shared_ptr<const Path> p) {
    const bool same_waypoint = !empty() && p && !p->empty() && p->front() == *begin();
    path_ = std::move(p);
    next_ = 0;
    if (!empty() && passed_valid_ && *begin() == passed_) ++next_;
    passed_valid_ = false;
    if (!same_waypoint) reset_hold();
}

}  // namespace mirelune
