#include "world/zombie_separation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace mirelune {

namespace {

// Grids span the zombies' own extent; positions beyond it (or beyond this many cells) fall in the
// border cells, which keeps every pair of near zombies in neighbouring cells.
constexpr int32_t MAX_CELLS_ACROSS = 1024;

// Whether zombies at `a` and `b` may be closer than the radius. False only where push_pair
// surely finds them apart (a square at or beyond the radius has a root at or beyond it); a
// position that is not a number goes on to push_pair, as before.
inline bool may_touch(Vec2 a, Vec2 b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return !(std::abs(dx) >= SEPARATION_RADIUS || std::abs(dy) >= SEPARATION_RADIUS ||
             dx * dx + dy * dy >= SEPARATION_RADIUS * SEPARATION_RADIUS);
}

// Pair (i, j) of the pass: pushed apart when closer than the radius. Returns whether it pushed.
// `ma` and `mb`: the footing's memos of a and b, kept by the caller (null: asked anew), and
// `rooms` the rooms found in the pass.
bool push_pair(Zombie_entity& a, Zombie_entity& b, size_t j, const Zombie_footing& footing,
               Zombie_footing::Memo* ma = nullptr, Zombie_footing::Memo* mb = nullptr,
               Zombie_footing::Rooms* rooms = nullptr) {
    const auto push = [&](Zombie_entity& z, Zombie_footing::Memo* m, double x, double y) {
        if (m)
            footing.push_known(z, x, y, *m, rooms);
        else
            footing.push(z, x, y);
    };
    const double dx = a.position.x - b.position.x, dy = a.position.y - b.position.y;
    // Most pairs are far apart: rule them out before the square root.
    if (std::abs(dx) >= SEPARATION_RADIUS || std::abs(dy) >= SEPARATION_RADIUS) return false;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d >= SEPARATION_RADIUS) return false;
    if (d > 0) {
        const double by = (SEPARATION_RADIUS - d) * 0.5;
        push(a, ma, dx / d * by, dy / d * by);
        push(b, mb, -dx / d * by, -dy / d * by);
    } else {
        // Zombies of one wave start stacked on their spawn point and, moving alike, would stay
        // one sprite for good. A small nudge along a direction of the pair's own breaks the tie;
        // from the next pass on the rule above pulls them apart. Big fixed-angle shoves here
        // added up over a stack and threw zombies into walls.
        const double a_dir = 2.399963229728653 * static_cast<double>(j);
        const double ux = std::cos(a_dir) * SEPARATION_STACK_NUDGE;
        const double uy = std::sin(a_dir) * SEPARATION_STACK_NUDGE;
        push(a, ma, ux, uy);
        push(b, mb, -ux, -uy);
    }
    return true;
}

// Cells a hair wider than the radius, so that the cell of a point can be found by one
// multiplication: its rounding is far below the margin, and zombies closer than the radius
// still lie in neighbouring cells.
constexpr double CELL_PER_PIXEL = 1.0 / (SEPARATION_RADIUS * (1.0 + 1.0 / (1 << 20)));

int32_t clamp_cell(double v, int32_t n) {
    if (!(v >= 0.0)) return 0;  // NaN too
    if (v >= double(n - 1)) return n - 1;
    return int32_t(v);  // the floor, v being positive
}

}  // namespace

void separate_zombies_all_pairs(const Zombie_list& list, const Zombie_footing& footing) {
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) push_pair(*list[i], *list[j], j, footing);
}

inline int32_t Separation_grid::cell_of(Vec2 p) const {
    return clamp_cell((p.y - y0_) * CELL_PER_PIXEL, rows_) * cols_ +
           clamp_cell((p.x - x0_) * CELL_PER_PIXEL, cols_);
}

void Separation_grid::link(int32_t i, int32_t cell) {
    cell_[i] = cell;
    prev_[i] = -1;
    next_[i] = head_[cell];
    if (next_[i] >= 0) prev_[next_[i]] = i;
    head_[cell] = i;
}

void Separation_grid::unlink(int32_t i) {
    if (prev_[i] >= 0)
        next_[prev_[i]] = next_[i];
    else
        head_[cell_[i]] = next_[i];
    if (next_[i] >= 0) prev_[next_[i]] = prev_[i];
}

void Separation_grid::gather(int32_t cell, int32_t after) {
    cand_.clear();
    // Marked in a set of bits over the list as the cells are walked, then read back in list
    // order: cheaper than sorting, a crowd's hundreds and a chase's few alike.
    const int32_t cr = cell / cols_, cc = cell % cols_;
    int32_t lo = INT32_MAX, hi = -1;
    for (int32_t r = std::max(0, cr - 1); r <= std::min(rows_ - 1, cr + 1); ++r)
        for (int32_t c = std::max(0, cc - 1); c <= std::min(cols_ - 1, cc + 1); ++c)
            for (int32_t k = head_[r * cols_ + c]; k >= 0; k = next_[k])
                if (k > after) {
                    bits_[size_t(k) >> 6] |= uint64_t(1) << (k & 63);
                    lo = std::min(lo, k);
                    hi = std::max(hi, k);
                }
    if (hi < 0) return;
    for (size_t w = size_t(lo) >> 6; w <= size_t(hi) >> 6; ++w) {
        for (uint64_t b = bits_[w]; b != 0; b &= b - 1)
            cand_.push_back(int32_t(w * 64 + size_t(std::countr_zero(b))));
        bits_[w] = 0;
    }
}

void Separation_grid::separate(const Zombie_list& list, const Zombie_footing& footing) {
    const int32_t n = int32_t(list.size());
    pushed_ = 0;
    if (n < 2) return;
    double x1 = 0, y1 = 0;
    bool any = false;
    for (const auto& z : list) {
        const Vec2 p = z->position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (!any) {
            x0_ = x1 = p.x;
            y0_ = y1 = p.y;
            any = true;
        }
        x0_ = std::min(x0_, p.x), x1 = std::max(x1, p.x);
        y0_ = std::min(y0_, p.y), y1 = std::max(y1, p.y);
    }
    const auto across = [](double lo, double hi) {
        return int32_t(
            std::min<double>(MAX_CELLS_ACROSS, std::floor((hi - lo) * CELL_PER_PIXEL) + 1));
    };
    cols_ = any ? across(x0_, x1) : 1;
    rows_ = any ? across(y0_, y1) : 1;
    head_.assign(size_t(cols_) * rows_, -1);
    next_.assign(n, -1);
    prev_.assign(n, -1);
    cell_.assign(n, 0);
    pos_.resize(size_t(n));
    memo_.resize(size_t(n));
    rooms_.clear();
    bits_.assign((size_t(n) + 63) / 64, 0);
    for (int32_t i = 0; i < n; ++i) {
        const Zombie_entity& z = *list[size_t(i)];
        pos_[size_t(i)] = z.position;
        memo_[size_t(i)] = footing.memo(z);
    }
    // Linked from the last, so each cell lists its zombies in list order (not needed for the
    // result, since candidates are sorted, but it keeps the sort cheap).
    for (int32_t i = n - 1; i >= 0; --i) link(i, cell_of(list[i]->position));

    const auto follow = [&](int32_t k) {
        const int32_t c = cell_of(pos_[size_t(k)]);
        if (c == cell_[k]) return;
        unlink(k);
        link(k, c);
    };
    for (int32_t i = 0; i < n; ++i) {
        // Nobody after it looks for it again.
        unlink(i);
        Zombie_entity& a = *list[i];
        int32_t at = cell_of(a.position);
        gather(at, i);
        for (size_t k = 0; k < cand_.size(); ++k) {
            const int32_t j = cand_[k];
            if (!may_touch(pos_[size_t(i)], pos_[size_t(j)])) continue;
            Zombie_entity& b = *list[j];
            if (!push_pair(a, b, size_t(j), footing, &memo_[size_t(i)], &memo_[size_t(j)], &rooms_))
                continue;
            ++pushed_;
            pos_[size_t(i)] = a.position;
            pos_[size_t(j)] = b.position;
            follow(j);
            const int32_t now = cell_of(a.position);
            if (now != at) {
                // Its neighbours are those around where it stands now, after j.
                at = now;
                gather(at, j);
                k = size_t(-1);
            }
        }
    }
}

int64_t Hit_grid::cell_key(int64_t cx, int64_t cy) const {
    const int64_t c = std::clamp<int64_t>(cx - cx0_, 0, cols_ - 1);
    const int64_t r = std::clamp<int64_t>(cy - cy0_, 0, rows_ - 1);
    return r * cols_ + c;
}

namespace {
int64_t floor_div(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
}  // namespace

void Hit_grid::build(const Zombie_list& list) {
    boxes_.clear();
    removed_.assign(list.size(), 0);
    removed_sorted_.clear();
    side_ = 1;
    for (const auto& z : list) {
        const Box b{static_cast<int>(z->position.x), static_cast<int>(z->position.y),
                    static_cast<int>(28 * z->sprite_scale)};
        boxes_.push_back(b);
        side_ = std::max(side_, b.size);
    }
    int64_t cx1 = 0, cy1 = 0;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const int64_t cx = floor_div(boxes_[i].x, side_), cy = floor_div(boxes_[i].y, side_);
        if (i == 0) cx0_ = cx1 = cx, cy0_ = cy1 = cy;
        cx0_ = std::min(cx0_, cx), cx1 = std::max(cx1, cx);
        cy0_ = std::min(cy0_, cy), cy1 = std::max(cy1, cy);
    }
    cols_ = boxes_.empty() ? 1 : std::min<int64_t>(MAX_CELLS_ACROSS, cx1 - cx0_ + 1);
    rows_ = boxes_.empty() ? 1 : std::min<int64_t>(MAX_CELLS_ACROSS, cy1 - cy0_ + 1);
    // Counting sort by cell: each cell's range of items_ keeps list order.
    start_.assign(size_t(cols_ * rows_) + 1, 0);
    std::vector<int32_t> key(boxes_.size());
    for (size_t i = 0; i < boxes_.size(); ++i) {
        key[i] = int32_t(cell_key(floor_div(boxes_[i].x, side_), floor_div(boxes_[i].y, side_)));
        ++start_[size_t(key[i]) + 1];
    }
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    items_.assign(boxes_.size(), 0);
    std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < boxes_.size(); ++i) items_[size_t(fill[size_t(key[i])]++)] = int32_t(i);
}

int32_t Hit_grid::first_hit(int px, int py) const {
    if (boxes_.empty()) return -1;
    // A box holds the point only when its corner is at most a side up and to the left of it.
    const int64_t cx = floor_div(px, side_), cy = floor_div(py, side_);
    int64_t keys[4] = {cell_key(cx - 1, cy - 1), cell_key(cx, cy - 1), cell_key(cx - 1, cy),
                       cell_key(cx, cy)};
    std::sort(keys, keys + 4);
    int32_t best = -1;
    for (int k = 0; k < 4; ++k) {
        if (k > 0 && keys[k] == keys[k - 1]) continue;
        for (int32_t at = start_[size_t(keys[k])]; at < start_[size_t(keys[k]) + 1]; ++at) {
            const int32_t i = items_[size_t(at)];
            if (best >= 0 && i >= best) break;
            if (removed_[size_t(i)]) continue;
            const Box& b = boxes_[size_t(i)];
            if (px >= b.x && px < int64_t(b.x) + b.size && py >= b.y &&
                py < int64_t(b.y) + b.size) {
                best = i;
                break;
            }
        }
    }
    if (best < 0) return -1;
    return best - int32_t(std::lower_bound(removed_sorted_.begin(), removed_sorted_.end(), best) -
                          removed_sorted_.begin());
}

void Hit_grid::remove(int32_t index) {
    // From a list index back to the zombie's place when the grid was built.
    int32_t orig = index;
    for (int32_t r : removed_sorted_) {
        if (r > orig) break;
        ++orig;
    }
    if (orig < 0 || size_t(orig) >= removed_.size()) return;
    removed_[size_t(orig)] = 1;
    removed_sorted_.insert(std::upper_bound(removed_sorted_.begin(), removed_sorted_.end(), orig),
                           orig);
}

}  // namespace mirelune
