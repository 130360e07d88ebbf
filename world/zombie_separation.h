#pragma once
// Overlapping zombies pushed apart, and bullets tested against zombies, by a
// uniform grid: each zombie meets only those in the cells around its own
// instead of every other zombie of the wave.
//
// Both give exactly what comparing every pair gives. Separation goes through
// the pairs in list order (i < j) and each push moves the zombies at once, so a
// later pair sees where earlier pushes left them: the grid follows every push,
// and a zombie's neighbours are looked up again whenever it changes cell.
#include <cstdint>
#include <memory>
#include <vector>

#include "actors/zombie_entity.h"
#include "world/zombie_footing.h"

namespace mirelune {

// Zombies whose top-left corners are closer than this are pushed apart.
inline constexpr double SEPARATION_RADIUS = 28.0;
// The push given to two zombies on the very same point, along a direction of their own.
inline constexpr double SEPARATION_STACK_NUDGE = 0.5;

using Zombie_list = std::vector<std::shared_ptr<Zombie_entity>>;

// One pass over every pair, comparing all of them: what the grid must match.
void separate_zombies_all_pairs(const Zombie_list& zombies, const Zombie_footing& footing);

class Separation_grid {
  public:
    // The same pass as separate_zombies_all_pairs, at the cost of the pairs that are near.
    void separate(const Zombie_list& zombies, const Zombie_footing& footing);
    // Pairs of the last pass that were close enough to be pushed apart.
    uint64_t pushed() const { return pushed_; }

  private:
    int32_t cell_of(Vec2 p) const;
    void link(int32_t i, int32_t cell);
    void unlink(int32_t i);
    // Into cand_: the zombies after `after` in the cells around `cell`, in list order.
    void gather(int32_t cell, int32_t after);

    double x0_ = 0, y0_ = 0;
    int32_t cols_ = 1, rows_ = 1;
    std::vector<int32_t> head_, next_, prev_, cell_;
    // The zombies' positions side by side, kept equal to theirs: most pairs are told apart
    // from these alone, without reaching each zombie.
    std::vector<Vec2> pos_;
    // What the footing keeps of each through its pushes (each push needs it).
    std::vector<Zombie_footing::Memo> memo_;
    Zombie_footing::Rooms rooms_;
    std::vector<int32_t> cand_;
    std::vector<uint64_t> bits_;  // gather's, clear between its calls
    uint64_t pushed_ = 0;
};

// The first zombie of the list whose hit box (a square of int(28 x scale) from its top-left
// corner, in whole pixels) holds a point, found among the zombies of the point's cells.
class Hit_grid {
  public:
    // Indexes `zombies` as they stand (they do not move while bullets are tested).
    void build(const Zombie_list& zombies);
    // The list index of the first zombie hit at (px, py) among those not removed, or -1.
    int32_t first_hit(int px, int py) const;
    // A zombie taken off the list: it is hit no more, and those after it move up one place.
    void remove(int32_t index);

  private:
    struct Box {
        int x, y, size;
    };
    int64_t cell_key(int64_t cx, int64_t cy) const;
    int side_ = 28;
    int64_t cx0_ = 0, cy0_ = 0, cols_ = 1, rows_ = 1;
    std::vector<Box> boxes_;
    std::vector<uint8_t> removed_;
    std::vector<int32_t> removed_sorted_;  // places at build time of those removed, ascending
    std::vector<int32_t> start_, items_;   // cells as ranges of items_, in list order
};

}  // namespace mirelune
