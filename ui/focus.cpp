/*
 * Turns pad and keyboard input into focus steps and actions for a menu screen. FocusRing::read
 * times the held pad direction first, then read_keys adds the frame's key presses to the same
 * FocusNav. The caller passes the resulting step to move, which keeps the index in range by
 * wrapping. The hold count goes up per read, not by clock time, so read has to run once per frame.
 */
#include "ui/focus.h"

#include <utility>

namespace mirelune {

bool add_key_nav(SDL_Keycode key, bool shift, FocusNav& nav) {
    switch (key) {
        case SDLK_UP:
            nav.dy = -1;
            return true;
        case SDLK_DOWN:
            nav.dy = 1;
            return true;
        case SDLK_LEFT:
            nav.dx = -1;
            return true;
        case SDLK_RIGHT:
            nav.dx = 1;
            return true;
        case SDLK_TAB:
            nav.dy = shift ? -1 : 1;
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            nav.activate = true;
            return true;
        default:
            return false;
    }
}

void FocusRing::read_keys(const InputSnapshot& in, FocusNav& nav) {
    // Tested before the keys, so a key pressed in the same frame as a pointer move still shows the
    // outline.
    if (in.mouse_x != mouse_x_ || in.mouse_y != mouse_y_) by_keys_ = false;
    mouse_x_ = in.mouse_x;
    mouse_y_ = in.mouse_y;
    if (!keys) return;
    for (const InputEvent& e : in.events) {
        if (e.type != EventType::KeyDown) continue;
        if (!add_key_nav(e.key, (e.mod & KMOD_SHIFT) != 0, nav)) continue;
        by_keys_ = true;
    }
    if (nav.dy != 0) nav.dx = 0;
}

FocusNav FocusRing::read(const InputSnapshot& in) {
    FocusNav nav;
    if (!in.pad.connected) {
        held_ = {};
        held_frames_ = 0;
        read_keys(in, nav);
        return nav;
    }
    const PadDirection d = pad_move_direction(in.pad);
    const bool same = d.dx == held_.dx && d.dy == held_.dy;
    held_frames_ = same ? held_frames_ + 1 : 0;
    held_ = d;
    const bool first = std::exchange(first_, false);
    // A new direction fires at once, then at held_frames_ 24, 32, 40. The first read with a pad
    // connected records the direction but never fires.
    const bool fires = !first && d.any() &&
                       (held_frames_ == 0 ||
                        (held_frames_ >= HOLD_DELAY && (held_frames_ - HOLD_DELAY) % REPEAT == 0));
    if (fires) {
        nav.dy = d.dy;
        nav.dx = d.dy == 0 ? d.dx : 0;
    }
    nav.activate = in.pad_pressed(PAD_A);
    nav.back = in.pad_pressed(PAD_B);
    read_keys(in, nav);
    return nav;
}

void FocusRing::move(int step, int count) {
    if (count <= 0) return;
    // The second modulo brings negatives back in range: index 0, step -1, count 3 gives -1, then
    // 2.
    index = ((index + step) % count + count) % count;
}

void FocusRing::clamp(int count) {
    if (index >= count) index = count > 0 ? count - 1 : 0;
}

void draw_focus_outline(Canvas& canvas, const Rect& r) {
    const Rect outline(r.x - 4, r.y - 4, r.w + 8, r.h + 8);
    canvas.draw_rect(outline, Color(255, 230, 80), 2, 6);
}

}  // namespace mirelune
