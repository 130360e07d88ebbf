/*
 * Feeds each position into a local track and, when a timeline is set, into the playout too, then
 * sets the rect from one of them. A glide adds a point; a placement restarts both. The playout
 * decides once it holds a point.
 */
#include "game/shown_sprite.h"

#include "engine/clock.h"

namespace mirelune {

void Shown_sprite::_follow(bool glide) {
    if (timeline) {
        // The first point on the timeline: glide to it from where the sprite stands.
        if (glide && playout.empty())
            playout.reset(track.at(now_ms()), timeline->last_stamp() - STATE_INTERVAL_MS);
        if (glide)
            playout.push(position, timeline->last_stamp());
        else
            playout.reset(position, timeline->last_stamp());
    }
    // Comes after the playout, whose first point needs the track as it stood before this position.
    if (glide)
        track.push(position, now_ms());
    else
        track.reset(position, now_ms());
}

void Shown_sprite::update_position(double x, double y) {
    position = {x, y};
    _follow(true);
    update();
}

void Shown_sprite::place(double x, double y) {
    position = {x, y};
    _follow(false);
    sync_rect();
}

void Shown_sprite::update() {
    sync_rect_at(shown_position());
}

Vec2 Shown_sprite::shown_position() const {
    if (timeline && !playout.empty()) return playout.at(timeline->display_time(now_ms()));
    return track.at(now_ms());
}

}  // namespace mirelune
