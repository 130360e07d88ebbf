/*
 * Places cached text images by halving their size in integers, so an odd spare pixel falls to the
 * right or below.
 */
#include "ui/text_draw.h"

namespace mirelune {

void text_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                  int cx, int cy) {
    const Image& img = cache.get(f, s, col);
    c.blit(img, cx - img.width() / 2, cy - img.height() / 2);
}

void text_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                  const Rect& r) {
    text_centred(c, cache, f, s, col, r.centerx(), r.centery());
}

void text_top_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                      int centre_x, int top) {
    const Image& img = cache.get(f, s, col);
    c.blit(img, centre_x - img.width() / 2, top);
}

void world_text_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                        int cx, int cy) {
    const WorldText t(cache, f, s, col);
    // The size leaves the edge out and draw() adds it back: a 110 wide image with an edge of 5
    // counts as 100 and is blitted at cx - 55.
    t.draw(c, cx - t.width() / 2, cy - t.height() / 2);
}

}  // namespace mirelune
