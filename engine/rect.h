#pragma once
// Integer axis-aligned rectangle with readable and assignable anchors.
// Assigned fractional values are truncated toward zero. No SDL here: the rules use it; the
// drawing code hands it to SDL through engine/sdl_rect.h.
#include <utility>
#include <vector>

namespace mirelune {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;

    Rect() = default;
    Rect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
    // Truncates every value toward zero (a map object at 100.5 starts at 100).
    static Rect from_floats(double x, double y, double w, double h);

    int left() const { return x; }
    int top() const { return y; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    int width() const { return w; }
    int height() const { return h; }
    int centerx() const { return x + w / 2; }
    int centery() const { return y + h / 2; }
    std::pair<int, int> center() const { return {centerx(), centery()}; }
    std::pair<int, int> topleft() const { return {x, y}; }
    std::pair<int, int> topright() const { return {right(), y}; }
    std::pair<int, int> bottomleft() const { return {x, bottom()}; }
    std::pair<int, int> bottomright() const { return {right(), bottom()}; }
    std::pair<int, int> midtop() const { return {centerx(), y}; }
    std::pair<int, int> midbottom() const { return {centerx(), bottom()}; }
    std::pair<int, int> midleft() const { return {x, centery()}; }
    std::pair<int, int> midright() const { return {right(), centery()}; }

    // Anchor assignment moves the rectangle; its size is kept.
    void set_left(double v);
    void set_top(double v);
    void set_right(double v);
    void set_bottom(double v);
    void set_centerx(double v);
    void set_centery(double v);
    void set_center(double cx, double cy);
    void set_topleft(double l, double t);
    void set_topright(double r, double t);
    void set_bottomleft(double l, double b);
    void set_bottomright(double r, double b);
    void set_midtop(double cx, double t);
    void set_midbottom(double cx, double b);
    void set_midleft(double l, double cy);
    void set_midright(double r, double cy);
    void set_width(double v);
    void set_height(double v);

    // left <= px < right and top <= py < bottom.
    bool collidepoint(double px, double py) const;
    // Overlap of at least one pixel; rectangles that only touch do not collide.
    // Inline: footing tests run it for every wall near every pushed zombie.
    bool colliderect(const Rect& o) const {
        // An empty rectangle covers no pixel, so it overlaps nothing.
        if (w <= 0 || h <= 0 || o.w <= 0 || o.h <= 0) return false;
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    // Index of the first rectangle of `list` that collides, or -1.
    int collidelist(const std::vector<Rect>& list) const;

    Rect move(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
    // Grows by dx, dy in total, keeping the centre (odd amounts as integer halves).
    Rect inflate(int dx, int dy) const;

    bool operator==(const Rect& o) const = default;
};

}  // namespace mirelune
