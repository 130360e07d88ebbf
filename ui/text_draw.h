#pragma once
// Text from the text cache, centred: the one centring rule of every screen and the HUD (the
// image's left edge at centre - width / 2, its top at centre - height / 2).
#include <algorithm>
#include <string>

#include "engine/color.h"
#include "engine/font.h"
#include "engine/rect.h"
#include "engine/window.h"

namespace mirelune {

// Centred on (cx, cy), or on `r` in both directions.
void text_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                  int cx, int cy);
void text_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                  const Rect& r);
// Centred on `centre_x`, with its top edge at `top`.
void text_top_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                      int centre_x, int top);

// A text drawn over the world (the HUD, the prompts, the partner panel): ringed by a dark edge
// that lies outside its box, so it reads over the brightest floor, and laid out by the box of
// its glyphs exactly as the plain text would be. The edged image comes from the text cache.
class WorldText {
  public:
    WorldText(TextCache& cache, const Font& f, const std::string& s, Color col)
        : edge_(f.outline_width()), img_(&cache.get(f, s, col, edge_)) {}
    int width() const { return std::max(0, img_->width() - 2 * edge_); }
    int height() const { return std::max(0, img_->height() - 2 * edge_); }
    // The glyphs' box with its top-left corner at (x, y).
    void draw(Canvas& c, int x, int y) const { c.blit(*img_, x - edge_, y - edge_); }

  private:
    int edge_;
    const Image* img_;
};

// WorldText centred on (cx, cy).
void world_text_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                        int cx, int cy);

}  // namespace mirelune
