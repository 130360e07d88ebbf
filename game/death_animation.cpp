/*
 * Plays a strip of frames once at a fixed world point: construction takes the scaled frames from a
 * shared cache, update() steps through them by call count, and draw() shows the current one until
 * done is set.
 */
#include "game/death_animation.h"

#include <map>
#include <utility>

namespace mirelune {

// Zoom is already in the frame size, so draw() scales only the position: zoom 2 and sprite_scale
// 1.5 give 32 * 2 * 1.5 = 96 pixels a side.
DeathAnimation::DeathAnimation(const Image& strip, double x_, double y_, int zoom,
                               double sprite_scale)
    : x(x_), y(y_), frames(frames_for(strip, static_cast<int>(32 * zoom * sprite_scale))) {}

std::shared_ptr<const std::vector<Image>> DeathAnimation::frames_for(const Image& strip, int size) {
    // Keyed by the strip's pixels; the entry keeps the strip alive so the key stays unique.
    struct Entry {
        Image strip;
        std::shared_ptr<const std::vector<Image>> frames;
    };
    static std::map<std::pair<const void*, int>, Entry> cache;
    const auto key = std::make_pair(strip.id(), size);
    if (auto it = cache.find(key); it != cache.end()) return it->second.frames;
    auto made = std::make_shared<std::vector<Image>>();
    for (int i = 0; i < N_FRAMES; ++i) {
        Image frame = Image::create(FRAME_W, FRAME_H, true);
        frame.blit(strip.subsurface(Rect(FRAME_W * i, 0, FRAME_W, FRAME_H)), 0, 0);
        frame.set_colorkey(Color(0, 0, 0));
        Image scaled = frame.scaled(size, size);
        scaled.set_colorkey(Color(0, 0, 0));
        made->push_back(scaled);
    }
    cache.emplace(key, Entry{strip, made});
    return made;
}

void DeathAnimation::update() {
    if (done) return;
    // Each frame lasts 5 updates, so the sixth ends on update 30, leaving _frame at 6, one past
    // the last index.
    if (++_timer >= FRAME_DELAY) {
        _timer = 0;
        if (++_frame >= N_FRAMES) done = true;
    }
}

void DeathAnimation::draw(Canvas& canvas, const Rect& view, int zoom) const {
    if (done || !frames || _frame >= static_cast<int>(frames->size())) return;
    // World to window pixels: x 150 with the view's left at 100 and zoom 2 gives 100.
    const int sx = static_cast<int>((x - view.left()) * zoom);
    const int sy = static_cast<int>((y - view.top()) * zoom);
    canvas.blit((*frames)[_frame], sx, sy);
}

}  // namespace mirelune
