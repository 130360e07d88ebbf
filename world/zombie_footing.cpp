#include "world/zombie_footing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
    const double ox = s.feet.x - s.rect.x + s.feet.w / 2.0;
    const double oy = s.feet.y - s.rect.y + s.feet.h / 2.0;
    const Cell c = world_to_cell(*nav_, p.x + ox, p.y + oy);
    return nav_->is_free(c.col, c.row);
}

bool Zombie_footing::push_known(Sprite& s, double dx, double dy, bool on_grid_now) const {
    const Vec2 p = s.position;
    // A zombie on a walkable cell stays on one: steered from a cell beside a wall to the next
    // cell of its path, its feet would clip the wall's corner and hold it there.
    const bool keep_on_grid = on_grid_now;
    for (const Vec2 to : {Vec2{p.x + dx, p.y + dy}, Vec2{p.x + dx, p.y}, Vec2{p.x, p.y + dy}}) {
        if (is_free_at(s, to) && (!keep_on_grid || on_grid(s, to))) {
            s.position = to;
            return keep_on_grid || on_grid(s, to);
        }
    }
    return on_grid_now;
}

std::optional<Vec2> Zombie_footing::nearest_free_position(const Sprite& s, int max_rings) const {
    const double ox = s.feet.x - s.rect.x + s.feet.w / 2.0;
    const double oy = s.feet.y - s.rect.y + s.feet.h / 2.0;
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
