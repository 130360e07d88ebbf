/*
 * Holds one line of text and its start time, and draws it boxed while the caller's clock stays
 * within SHOWN_MS of that start.
 */
#include "game/couch_banner.h"

#include <utility>

#include "ui/palette.h"

namespace mirelune {

void Couch_banner::show(std::string text, int64_t now_ms) {
    text_ = std::move(text);
    since_ = now_ms;
}

const std::string& Couch_banner::text(int64_t now_ms) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    return now_ms - since_ < SHOWN_MS ? text_ : none;
}

Rect Couch_banner::draw(Canvas& canvas, TextCache& cache, const Font& font, int screen_width,
                        int64_t now_ms) const {
    const std::string& shown = text(now_ms);
    if (shown.empty()) return Rect();
    const Image& img = cache.get(font, shown, PLAYER2_BLUE);
    // Leaves 16 pixels each side: 200-pixel text on a 1280 screen gives x 524, width 232.
    const Rect box(screen_width / 2 - img.width() / 2 - 16, TOP, img.width() + 32,
                   img.height() + 12);
    canvas.draw_rect(box, Color(12, 12, 12, 220), 0, 6);
    canvas.draw_rect(box, PLAYER2_BLUE, 2, 6);
    canvas.blit(img, box.x + 16, box.y + 6);
    return box;
}

}  // namespace mirelune
