#include "world/zombie_footing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace mirelune {

Zombie_footing::Zombie_footing(const Rect& map_bounds, const std::vector<Rect>& walls,
                               const std::vector<Rect>& crates, const Nav_grid* nav)
    : bounds_(map_bounds), nav_(nav) {
    solid_ = walls;
    wall_count_ = int(walls.size());
    solid_.insert(solid_.end(), crates.begin(), crates.end());
    bcols_ = std::max(1, (bounds_.w + BUCKET - 1) / BUCKET);
    brows_ = std::max(1, (bounds_.h + BUCKET - 1) / BUCKET);
    buckets_.assign(size_t(bcols_) * brows_, {});
    for (int i = 0; i < int(solid_.size()); ++i) {
        const Rect& r = solid_[size_t(i)];
        if (r.w <= 0 || r.h <= 0) continue;
        // 64-bit: a map may claim absurd sizes.
        const int64_t x0 = (int64_t(r.x) - bounds_.x) / BUCKET,
                      x1 = (int64_t(r.x) + r.w - 1 - bounds_.x) / BUCKET;
        const int64_t y0 = (int64_t(r.y) - bounds_.y) / BUCKET,
                      y1 = (int64_t(r.y) + r.h - 1 - bounds_.y) / BUCKET;
        if (r.x < bounds_.x || r.y < bounds_.y || x1 >= bcols_ || y1 >= brows_) {
            outside_.push_back(i);
            continue;
        }
        for (int64_t by = y0; by <= y1; ++by)
            for (int64_t bx = x0; bx <= x1; ++bx) buckets_[size_t(by * bcols_ + bx)].push_back(i);
    }
}

bool Zombie_footing::is_free(const Rect& feet) const {
    if (feet.x < bounds_.x || feet.y < bounds_.y || feet.right() > bounds_.right() ||
        feet.bottom() > bounds_.bottom())
        return false;
    for (int i : outside_)
        if (feet.colliderect(solid_[size_t(i)])) return false;
    const int x0 = (feet.x - bounds_.x) / BUCKET, x1 = (feet.right() - 1 - bounds_.x) / BUCKET;
    const int y0 = (feet.y - bounds_.y) / BUCKET, y1 = (feet.bottom() - 1 - bounds_.y) / BUCKET;
    for (int by = y0; by <= std::min(y1, brows_ - 1); ++by)
        for (int bx = x0; bx <= std::min(x1, bcols_ - 1); ++bx)
            for (int i : buckets_[size_t(by) * size_t(bcols_) + size_t(bx)])
                if (feet.colliderect(solid_[size_t(i)])) return false;
    return true;
}

bool Zombie_footing::overlaps(const Rect& r, int which) const {
    const auto wanted = [&](int i) { return (which & (i < wall_count_ ? WALLS : CRATES)) != 0; };
    for (int i : outside_)
        if (wanted(i) && r.colliderect(solid_[size_t(i)])) return true;
    if (r.w <= 0 || r.h <= 0 || buckets_.empty()) return false;
    // Bucketed obstacles lie inside the map: only the part of r inside it can meet them.
    const int64_t x0 = std::max<int64_t>(0, (int64_t(r.x) - bounds_.x) / BUCKET);
    const int64_t x1 = std::min<int64_t>(bcols_ - 1, (int64_t(r.x) + r.w - 1 - bounds_.x) / BUCKET);
    const int64_t y0 = std::max<int64_t>(0, (int64_t(r.y) - bounds_.y) / BUCKET);
    const int64_t y1 = std::min<int64_t>(brows_ - 1, (int64_t(r.y) + r.h - 1 - bounds_.y) / BUCKET);
    if (int64_t(r.x) + r.w <= bounds_.x || int64_t(r.y) + r.h <= bounds_.y) return false;
    for (int64_t by = y0; by <= y1; ++by)
        for (int64_t bx = x0; bx <= x1; ++bx)
            for (int i : buckets_[size_t(by * bcols_ + bx)])
                if (wanted(i) && r.colliderect(solid_[size_t(i)])) return true;
    return false;
}

Rect Zombie_footing::feet_at(const Sprite& s, Vec2 p) {
    // The feet keep their place in the rect, whose corner is the integer part of the position.
    const auto whole = [](double v) { return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9)); };
    return Rect(whole(p.x) + (s.feet.x - s.rect.x), whole(p.y) + (s.feet.y - s.rect.y), s.feet.w,
                s.feet.h);
}

bool Zombie_footing::on_grid(const Sprite& s, Vec2 p) const {
    if (!nav_) return true;
    const auto [ox, oy] = feet_centre(s);
    const Cell c = world_to_cell(*nav_, p.x + ox, p.y + oy);
    return nav_->is_free(c.col, c.row);
}

Zombie_footing::Room Zombie_footing::Rooms::around(const Zombie_footing& footing, const Sprite& s,
                                                   Vec2 p) {
    const int fx = s.feet.x - s.rect.x, fy = s.feet.y - s.rect.y;
    for (size_t k = 0; k < found_.size(); ++k) {
        const Found& f = found_[(next_ + found_.size() - 1 - k) % found_.size()];
        if (f.room.holds(p) && f.fx == fx && f.fy == fy && f.fw == s.feet.w && f.fh == s.feet.h)
            return f.room;
    }
    constexpr int REACH = 6;
    const Room room = footing.room_around(s, p, REACH);
    if (!room.holds(p)) return room;
    const Found f{fx, fy, s.feet.w, s.feet.h, room};
    if (found_.size() < KEPT)
        found_.push_back(f);
    else
        found_[next_] = f;
    next_ = (next_ + 1) % KEPT;
    return room;
}

void Zombie_footing::push_tested(Sprite& s, double dx, double dy, Memo& m, Rooms* rooms) const {
    const Vec2 p = s.position;
    // A zombie on a walkable cell stays on one: steered from a cell beside a wall to the next
    // cell of its path, its feet would clip the wall's corner and hold it there.
    const bool keep_on_grid = m.on_grid;
    // A crowd pushes each zombie dozens of times a tick, mostly within a few cells: the room
    // around where it stands answers both tests for all of them (the room only holds places
    // that pass them, so the push goes where the tests alone would send it).
    if (rooms && keep_on_grid && !m.room.holds(p) && !(p == m.sought)) {
        m.room = rooms->around(*this, s, p);
        m.sought = p;
    }
    for (const Vec2 to : {Vec2{p.x + dx, p.y + dy}, Vec2{p.x + dx, p.y}, Vec2{p.x, p.y + dy}}) {
        if (m.room.holds(to)) {
            s.position = to;
            m.on_grid = true;
            return;
        }
        if (is_free_at(s, to) && (!keep_on_grid || on_grid(s, to))) {
            s.position = to;
            m.on_grid = keep_on_grid || on_grid(s, to);
            return;
        }
    }
}

namespace {
// The next double down.
double below(double v) {
    return std::nextafter(v, -std::numeric_limits<double>::infinity());
}
}  // namespace

Zombie_footing::Room Zombie_footing::room_around(const Sprite& s, Vec2 p, int reach) const {
    const Room none;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || s.feet.w <= 0 || s.feet.h <= 0) return none;
    // The corner feet_at puts a position's feet from.
    const auto whole = [](double v) { return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9)); };
    const Rect feet = feet_at(s, p);
    if (std::abs(p.x) > 1.0e8 || std::abs(p.y) > 1.0e8 || !is_free(feet) || !on_grid(s, p))
        return none;
    Room room;
    if (nav_) {
        // The free cells around the feet centre's, grown a side at a time while the new row or
        // column is free all along.
        const auto [ox, oy] = feet_centre(s);
        const Cell c = world_to_cell(*nav_, p.x + ox, p.y + oy);
        int c0 = c.col, c1 = c.col, r0 = c.row, r1 = c.row;
        bool left = true, right = true, up = true, down = true;
        const auto column_free = [&](int col) {
            for (int r = r0; r <= r1; ++r)
                if (!nav_->is_free(col, r)) return false;
            return true;
        };
        const auto row_free = [&](int row) {
            for (int col = c0; col <= c1; ++col)
                if (!nav_->is_free(col, row)) return false;
            return true;
        };
        for (int k = 0; k < reach; ++k) {
            left = left && column_free(c0 - 1);
            c0 -= left;
            right = right && column_free(c1 + 1);
            c1 += right;
            up = up && row_free(r0 - 1);
            r0 -= up;
            down = down && row_free(r1 + 1);
            r1 += down;
        }
        // Feet centres from the first cell's edge to just before the last's far edge. The cells
        // grow with the position, so the room's ends decide: each is checked, and the far one
        // brought in by a few steps of the last bit where the sum with the offset rounds up.
        const double tile = nav_->tile;
        room = {c0 * tile - ox, r0 * tile - oy, below((c1 + 1) * tile - ox),
                below((r1 + 1) * tile - oy)};
        for (int k = 0; k < 4 && world_to_cell(*nav_, room.x1 + ox, room.y0 + oy).col > c1; ++k)
            room.x1 = below(room.x1);
        for (int k = 0; k < 4 && world_to_cell(*nav_, room.x0 + ox, room.y1 + oy).row > r1; ++k)
            room.y1 = below(room.y1);
        // The near end likewise reaches down to the last position whose sum rounds up into the
        // first cell: a zombie pressed against a blocked cell stands there.
        for (int k = 0; k < 4; ++k) {
            const double x = below(room.x0), y = below(room.y0);
            const Cell d = world_to_cell(*nav_, x + ox, y + oy);
            if (d.col < c0 && d.row < r0) break;
            if (d.col >= c0) room.x0 = x;
            if (d.row >= r0) room.y0 = y;
        }
        const Cell a = world_to_cell(*nav_, room.x0 + ox, room.y0 + oy);
        const Cell b = world_to_cell(*nav_, room.x1 + ox, room.y1 + oy);
        if (a.col != c0 || a.row != r0 || b.col != c1 || b.row != r1) return none;
    } else {
        const double span = reach * 16.0;
        room = {p.x - span, p.y - span, p.x + span, p.y + span};
    }
    // However large a map's cells, a room reads the obstacles of a bounded number of buckets.
    constexpr double MAX_SPAN = 256;
    room.x0 = std::max(room.x0, p.x - MAX_SPAN), room.x1 = std::min(room.x1, p.x + MAX_SPAN);
    room.y0 = std::max(room.y0, p.y - MAX_SPAN), room.y1 = std::min(room.y1, p.y + MAX_SPAN);
    // Every feet rect of the room lies in [l, r) x [t, b): cut that back, keeping the feet where
    // the sprite stands, until it lies in the map and no wall or crate meets it.
    const int fx = s.feet.x - s.rect.x, fy = s.feet.y - s.rect.y;
    const int wx0 = whole(room.x0), wy0 = whole(room.y0);
    const int wx1 = whole(room.x1), wy1 = whole(room.y1);
    int64_t l = std::max<int64_t>(int64_t(wx0) + fx, bounds_.x);
    int64_t t = std::max<int64_t>(int64_t(wy0) + fy, bounds_.y);
    int64_t r = std::min<int64_t>(int64_t(wx1) + fx + feet.w, int64_t(bounds_.x) + bounds_.w);
    int64_t b = std::min<int64_t>(int64_t(wy1) + fy + feet.h, int64_t(bounds_.y) + bounds_.h);
    bool stuck = false;
    const auto cut = [&](const Rect& o) {
        if (o.w <= 0 || o.h <= 0) return;
        if (!(l < int64_t(o.x) + o.w && o.x < r && t < int64_t(o.y) + o.h && o.y < b)) return;
        // The obstacle misses the feet where the sprite stands, so it lies wholly on one side
        // of them at least: cut that side, the one that leaves the most.
        const int64_t w = r - l, h = b - t;
        int64_t best = -1;
        int side = -1;
        const auto consider = [&](bool ok, int64_t keep, int which) {
            if (ok && keep > best) best = keep, side = which;
        };
        consider(int64_t(o.x) + o.w <= feet.x, (r - (int64_t(o.x) + o.w)) * h, 0);
        consider(o.x >= feet.right(), (int64_t(o.x) - l) * h, 1);
        consider(int64_t(o.y) + o.h <= feet.y, (b - (int64_t(o.y) + o.h)) * w, 2);
        consider(o.y >= feet.bottom(), (int64_t(o.y) - t) * w, 3);
        if (side == 0) l = int64_t(o.x) + o.w;
        if (side == 1) r = o.x;
        if (side == 2) t = int64_t(o.y) + o.h;
        if (side == 3) b = o.y;
        stuck |= side < 0;  // cannot be, the feet being free: but then no room
    };
    for (int i : outside_) cut(solid_[size_t(i)]);
    const int64_t bx0 = (l - bounds_.x) / BUCKET, bx1 = (r - 1 - bounds_.x) / BUCKET;
    const int64_t by0 = (t - bounds_.y) / BUCKET, by1 = (b - 1 - bounds_.y) / BUCKET;
    for (int64_t by = by0; by <= std::min<int64_t>(by1, brows_ - 1); ++by)
        for (int64_t bx = bx0; bx <= std::min<int64_t>(bx1, bcols_ - 1); ++bx)
            for (int i : buckets_[size_t(by * bcols_ + bx)]) cut(solid_[size_t(i)]);
    if (stuck) return none;
    // Back from feet rects to corners: whole(x) within [lo, hi] for every x of the room, since
    // whole() grows with x and keeps whole numbers. With hi not below zero, all of [hi, hi + 1)
    // truncates to hi or less: zombies pressed against a wall stand in that last pixel.
    const auto last_below = [](int64_t hi) { return hi >= 0 ? below(double(hi + 1)) : double(hi); };
    room.x0 = std::max(room.x0, double(l - fx));
    room.x1 = std::min(room.x1, last_below(r - feet.w - fx));
    room.y0 = std::max(room.y0, double(t - fy));
    room.y1 = std::min(room.y1, last_below(b - feet.h - fy));
    return room;
}

std::optional<Vec2> Zombie_footing::nearest_free_position(const Sprite& s, int max_rings) const {
    const auto [ox, oy] = feet_centre(s);
    const int t = nav_ ? nav_->tile : 16;
    const Vec2 p = s.position;
    const int c0 = static_cast<int>(std::floor(std::clamp((p.x + ox) / t, -1.0e6, 1.0e6)));
    const int r0 = static_cast<int>(std::floor(std::clamp((p.y + oy) / t, -1.0e6, 1.0e6)));
    // Cells the zombies walk (free on the grid) first; any spot the feet fit only if none is.
    for (const bool walkable_only : {true, false}) {
        if (walkable_only && !nav_) continue;
        std::optional<Vec2> best;
        double best_d = 0;
        int found_ring = -1;
        for (int ring = 0; ring <= max_rings; ++ring) {
            // A cell of the next ring may still lie nearer than one found on this ring.
            if (found_ring >= 0 && ring > found_ring + 1) break;
            for (int dc = -ring; dc <= ring; ++dc) {
                const bool edge = std::abs(dc) == ring;
                for (int dr = -ring; dr <= ring; dr += (edge || ring == 0) ? 1 : 2 * ring) {
                    const int c = c0 + dc, r = r0 + dr;
                    if (walkable_only && !nav_->is_free(c, r)) continue;
                    const Vec2 at{double(c * t + t / 2) - ox, double(r * t + t / 2) - oy};
                    if (!is_free_at(s, at)) continue;
                    const double d = std::hypot(at.x - p.x, at.y - p.y);
                    if (!best || d < best_d) {
                        best = at;
                        best_d = d;
                        if (found_ring < 0) found_ring = ring;
                    }
                }
            }
        }
        if (best) return best;
    }
    return std::nullopt;
}

}  // namespace mirelune
