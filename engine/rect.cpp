/*
 * Places, resizes and tests integer rectangles stored as a top-left corner and a size. The anchor
 * setters work out x or y from the current w and h, so set the size before a right, bottom or
 * centre anchor.
 */
#include "engine/rect.h"

#include <cstddef>

namespace mirelune {
namespace {
// Assigned values are truncated toward zero, so 100.9 and -0.5 land on 100 and 0.
inline int trunc_int(double v) {
    // The truncated value must fit an int; for NaN or anything larger the cast is undefined.
    return static_cast<int>(v);
}
}  // namespace

Rect Rect::from_floats(double x, double y, double w, double h) {
    return Rect(trunc_int(x), trunc_int(y), trunc_int(w), trunc_int(h));
}

void Rect::set_left(double v) {
    x = trunc_int(v);
}
void Rect::set_top(double v) {
    y = trunc_int(v);
}
void Rect::set_right(double v) {
    x = trunc_int(v) - w;
}
void Rect::set_bottom(double v) {
    y = trunc_int(v) - h;
}
void Rect::set_centerx(double v) {
    // Halves w just as centerx() does, so odd widths read back exactly: w 5 centred on 10 gives x
    // 8, and 8 + 2 is 10.
    x = trunc_int(v) - w / 2;
}
void Rect::set_centery(double v) {
    y = trunc_int(v) - h / 2;
}
void Rect::set_center(double cx, double cy) {
    set_centerx(cx);
    set_centery(cy);
}
void Rect::set_topleft(double l, double t) {
    set_left(l);
    set_top(t);
}
void Rect::set_topright(double r, double t) {
    set_right(r);
    set_top(t);
}
void Rect::set_bottomleft(double l, double b) {
    set_left(l);
    set_bottom(b);
}
void Rect::set_bottomright(double r, double b) {
    set_right(r);
    set_bottom(b);
}
void Rect::set_midtop(double cx, double t) {
    set_centerx(cx);
    set_top(t);
}
void Rect::set_midbottom(double cx, double b) {
    set_centerx(cx);
    set_bottom(b);
}
void Rect::set_midleft(double l, double cy) {
    set_left(l);
    set_centery(cy);
}
void Rect::set_midright(double r, double cy) {
    set_right(r);
    set_centery(cy);
}
void Rect::set_width(double v) {
    // x stays put, so the right edge and centre shift.
    w = trunc_int(v);
}
void Rect::set_height(double v) {
    h = trunc_int(v);
}

bool Rect::collidepoint(double px, double py) const {
    // The point isn't truncated: with x 0, -0.5 is outside.
    return px >= x && px < x + w && py >= y && py < y + h;
}

int Rect::collidelist(const std::vector<Rect>& list) const {
    for (size_t i = 0; i < list.size(); ++i)
        if (colliderect(list[i])) return static_cast<int>(i);
    return -1;
}

Rect Rect::inflate(int dx, int dy) const {
    // An odd dx of 3 moves the left edge by 1 and the right by 2.
    return Rect(x - dx / 2, y - dy / 2, w + dx, h + dy);
}

}  // namespace mirelune
