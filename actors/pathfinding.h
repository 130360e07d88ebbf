#pragma once
// The navigation grid laid over a map and the zombies' path search on it.
//
// The search is a fixed procedure, not "any shortest path": neighbour order,
// step costs, the Manhattan heuristic, the heap order (f, g, col, row), the
// absence of a closed set and the 2000-extraction limit all shape the path a
// zombie walks, so every change here must keep the results bit-for-bit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "actors/path_cell.h"
#include "actors/search_queue.h"
#include "engine/rect.h"

namespace mirelune {

// Blocked flags stored flat, read as grid[row][col].
class Nav_cells {
  public:
    Nav_cells() = default;
    Nav_cells(int cols, int rows) : cols_(cols), data_(static_cast<size_t>(cols) * rows, 0) {}
    const uint8_t* operator[](int row) const {
        return data_.data() + static_cast<size_t>(row) * cols_;
    }
    uint8_t* operator[](int row) { return data_.data() + static_cast<size_t>(row) * cols_; }

  private:
    int cols_ = 0;
    std::vector<uint8_t> data_;
};

// The navigation record: built once per map, read-only afterwards.
struct Nav_grid {
    Nav_cells grid;  // rows x cols, true = blocked
    int tile = 8;    // side of a cell in world pixels
    int cols = 1;
    int rows = 1;

    Nav_grid() : grid(1, 1) {}
    Nav_grid(int tile_, int cols_, int rows_)
        : grid(cols_, rows_), tile(tile_), cols(cols_), rows(rows_) {}

    bool inside(int col, int row) const { return col >= 0 && row >= 0 && col < cols && row < rows; }
    bool is_free(int col, int row) const { return inside(col, row) && !grid[row][col]; }
};

// Cells of at least 8 pixels; every wall, grown by one cell on each side, blocks
// every cell it touches, so zombies keep their distance from wall faces.
Nav_grid build_nav_grid(int map_w_tiles, int map_h_tiles, int tile_w, int tile_h,
                        const std::vector<Rect>& walls);

Cell world_to_cell(const Nav_grid& nav, double x, double y);

// The cell itself when free, else the first free cell on rings 1 to 7 (columns
// left to right, each top to bottom), else the cell itself even when blocked.
Cell nearest_free_cell(const Nav_grid& nav, Cell c);

// One search from start to goal: the cells after the start up to and including
// the goal, or empty (same cell, unreachable, or 2000 extractions spent).
// Cells outside the grid count as blocked.
Path astar(Cell start, Cell goal, const Nav_grid& nav, int max_iter = 2000);

// The search engine shared by all zombies of a map. Paths depend only on the
// static grid and their two end cells, so results are kept and handed out again;
// a wave of zombies standing in a few cells costs a few searches.
class Path_finder {
  public:
    // The cache is emptied when it would hold more paths or more cells in all than this: long
    // paths would otherwise take tens of megabytes before the count is reached.
    static constexpr size_t CACHE_LIMIT = 1 << 13;
    static constexpr size_t CACHE_CELL_LIMIT = 1 << 17;

    explicit Path_finder(Nav_grid nav);

    const Nav_grid& nav() const { return nav_; }

    // Start = cell of (from_x, from_y), goal = cell of (to_x, to_y), each moved to
    // its nearest free cell, then the search. The result stays valid while held.
    std::shared_ptr<const Path> compute_path(double from_x, double from_y, double to_x,
                                             double to_y);
    // The search between two cells taken as they are (no nearest-free step), cached.
    std::shared_ptr<const Path> find(Cell start, Cell goal);
    // The same search without the cache.
    Path search(Cell start, Cell goal, int max_iter = 2000);
    // The answer of `find` when it costs no search (none needed, or cached), else null.
    std::shared_ptr<const Path> find_if_free(Cell start, Cell goal);
    // The cells a search from (from_x, from_y) to (to_x, to_y) starts and ends on.
    std::pair<Cell, Cell> end_cells(double from_x, double from_y, double to_x, double to_y) const;

    // Where the zombies' searches wait their turn when a tick's budget is spent.
    Search_queue& queue() { return queue_; }
    const Search_queue& queue() const { return queue_; }
    // Heap extractions of every search run so far.
    uint64_t extractions() const { return extractions_; }

    // Searches actually run and searches served from the cache.
    uint64_t searches() const { return searches_; }
    uint64_t cache_hits() const { return hits_; }
    // Every path asked for, however it was answered.
    uint64_t requests() const { return requests_; }
    void clear_cache() {
        cache_.clear();
        cached_cells_ = 0;
    }
    // Paths and cells the cache holds now: both are bounded.
    size_t cached_paths() const { return cache_.size(); }
    size_t cached_cells() const { return cached_cells_; }

  private:
    // A heap entry (f, g, col, row). f and g are never negative, so their bit
    // patterns order like the values; col and row are kept offset by PAD so
    // that they are never negative either and order as one integer.
    struct Entry {
        uint64_t f, g;
        uint64_t cell;  // (col + PAD) << 32 | (row + PAD)
    };
    // Heap order: a comes out after b. A type, not a function pointer, so that it inlines.
    struct After {
        bool operator()(const Entry& a, const Entry& b) const;
    };
    void heap_push(const Entry& e);
    Entry heap_pop();

    static constexpr int PAD = 2;
    int32_t pidx(int col, int row) const { return int32_t(row + PAD) * stride_ + (col + PAD); }

    Nav_grid nav_;
    int stride_ = 0;                  // padded row length
    std::vector<uint8_t> pfree_;      // padded free flags, border blocked
    std::vector<int32_t> component_;  // 4-connected component of each free cell, -1 blocked
    // Scratch of one search, reset by bumping the stamp instead of clearing.
    std::vector<double> best_;
    std::vector<int32_t> parent_;
    std::vector<uint32_t> stamp_;
    uint32_t cur_stamp_ = 0;
    std::vector<Entry> heap_;

    std::unordered_map<uint64_t, std::shared_ptr<const Path>> cache_;
    std::shared_ptr<const Path> empty_;
    size_t cached_cells_ = 0;
    uint64_t searches_ = 0, hits_ = 0, requests_ = 0;
    uint64_t extractions_ = 0;
    Search_queue queue_;
};

// A zombie's path state: the cells still to walk and the frames since its last
// search, with the per-frame steering rule.
class Path_follower {
  public:
    static constexpr int SEARCH_INTERVAL = 45;  // frames between searches with a path
    static constexpr int RETRY_INTERVAL = 15;   // frames between searches without one
    // A waypoint the entity has come no closer to for this many frames, while within
    // HELD_REACH cells of it, counts as reached: zombies pushed apart by the crowd at a
    // cell that several paths share would otherwise all wait short of it for good.
    static constexpr int HELD_FRAMES = 30;
    static constexpr double HELD_REACH = 1.5;

    // One frame of movement towards the target (tx, ty) for an entity at (x, y),
    // both top-left corners. Searches when due, then steers to the next cell
    // centre. Returns false when there is no path to walk: the caller then walks
    // straight at the target. A reached waypoint is dropped and the entity does
    // not move that frame.
    //
    // (ox, oy) is the point of the entity that is steered, relative to its
    // top-left corner; it is also the point whose cell starts and ends a search
    // (the target taken with the same offset). (0, 0) steers the corner itself.
    bool follow(Path_finder& finder, double& x, double& y, double tx, double ty, double speed,
                double ox = 0.0, double oy = 0.0);

    // Cells still to walk, the next one first.
    const Cell* begin() const { return path_ ? path_->data() + next_ : nullptr; }
    const Cell* end() const { return path_ ? path_->data() + path_->size() : nullptr; }
    size_t size() const { return path_ ? path_->size() - next_ : 0; }
    bool empty() const { return size() == 0; }
    Path cells() const { return Path(begin(), end()); }
    void clear() {
        path_.reset();
        next_ = 0;
        reset_hold();
    }
    // A search asked for and waiting its turn in the finder's queue.
    bool waiting() const { return pending_ && !pending_->done; }
    // A new path keeps the hold on its first cell when that is the waypoint already held,
    // and goes past a cell just given up as held (a search from short of it leads to it again).
    void set_path(std::shared_ptr<const Path> p);

    int timer = 0;  // frames since the last search

    // The hold on the current waypoint, for the world's hash.
    struct Hold {
        double mark = -1.0;
        int held = 0;
        bool passed_valid = false;
        Cell passed;
    };
    Hold hold() const { return {mark_, held_, passed_valid_, passed_}; }

  private:
    void reset_hold() {
        mark_ = -1.0;
        held_ = 0;
    }
    std::shared_ptr<const Path> path_;
    size_t next_ = 0;
    double mark_ = -1.0;  // distance to the waypoint when it last came closer; < 0: none yet
    int held_ = 0;        // frames since then
    bool passed_valid_ = false;
    Cell passed_;                             // the last waypoint given up as held
    std::shared_ptr<Search_ticket> pending_;  // the search waiting in the queue, if any
};

}  // namespace mirelune
