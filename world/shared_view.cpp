#include "world/shared_view.h"

#include <algorithm>

namespace mirelune {
namespace {

// One axis of limit_step: the mover's box [pos, pos + size), the other's [lo, hi).
double limit_axis(double from, double to, int size, int lo, int hi, int room) {
    if (to == from) return to;
    const double span_from = std::max(from + size, double(hi)) - std::min(from, double(lo));
    const double allowed = std::max(double(room), span_from);
    if (to > from) return std::min(to, std::max(from, lo + allowed - size));
    return std::max(to, std::min(from, hi - allowed));
}

}  // namespace

Shared_view Shared_view::of_screen(int screen_w, int screen_h, int zoom, int screen_margin) {
    zoom = std::max(1, zoom);
    return {std::max(1, screen_w / zoom), std::max(1, screen_h / zoom),
            std::max(1, screen_margin / zoom)};
}

Vec2 Shared_view::center(const Rect& a, const Rect& b) {
    return {(a.x + a.w / 2.0 + b.x + b.w / 2.0) / 2.0, (a.y + a.h / 2.0 + b.y + b.h / 2.0) / 2.0};
}

bool Shared_view::fits(const Rect& a, const Rect& b) const {
    const int span_x = std::max(a.right(), b.right()) - std::min(a.left(), b.left());
    const int span_y = std::max(a.bottom(), b.bottom()) - std::min(a.top(), b.top());
    return span_x <= width - 2 * margin && span_y <= height - 2 * margin;
}

Vec2 Shared_view::limit_step(Vec2 from, Vec2 to, const Rect& mover, const Rect& other) const {
    // The rect lies at the position's integer part: a truncation of under a pixel, which the
    // margin absorbs.
    return {limit_axis(from.x, to.x, mover.w, other.left(), other.right(), width - 2 * margin),
            limit_axis(from.y, to.y, mover.h, other.top(), other.bottom(), height - 2 * margin)};
}

}  // namespace mirelune
