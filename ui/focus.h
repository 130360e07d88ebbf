#pragma once
// Pad navigation of a menu-type screen: the D-pad or the left stick moves a
// focus among the screen's controls in their visual order, A activates the
// focused one (as a click), B goes back (as Escape). The focused control shows
// a thin outline only while the pad is the active device.
#include "engine/input.h"
#include "engine/rect.h"
#include "engine/window.h"

namespace mirelune {

// What the pad asked of the screen this frame.
struct FocusNav {
    int dx = 0;  // -1 left, +1 right (only when not also up or down)
    int dy = 0;  // -1 up, +1 down
    bool activate = false;
    bool back = false;
    // Down or right: +1, up or left: -1, else 0.
    int step() const { return dy != 0 ? dy : dx; }
};

// What a menu key asks of the focus, added into `nav`: the arrows move, Tab moves down (up with
// Shift), Enter and Space act. False for any other key.
bool add_key_nav(SDL_Keycode key, bool shift, FocusNav& nav);

class FocusRing {
  public:
    // A held direction steps again after HOLD_DELAY frames, then every REPEAT frames.
    static constexpr int HOLD_DELAY = 24;
    static constexpr int REPEAT = 8;

    // Call once per frame with that frame's input.
    FocusNav read(const InputSnapshot& in);
    // With `keys` the keyboard moves the focus too: the arrows and Tab (Shift-Tab back) step,
    // Enter and Space act. Screens whose keys mean something else (a key being bound, a code
    // being typed) leave it off.
    bool keys = false;
    // The focus outline shows: the pad is the active device, or the keyboard moved the focus
    // since the pointer last moved.
    bool visible(const InputSnapshot& in) const { return in.pad_active || by_keys_; }
    // Moves the focus by `step` among `count` controls, wrapping round.
    void move(int step, int count);
    // Keeps the focus on one of `count` controls (after the list shrank).
    void clamp(int count);

    int index = 0;  // the first, top-most control when a screen opens

  private:
    PadDirection held_{};
    int held_frames_ = 0;
    bool first_ = true;  // a direction still held from the last screen does not step
    bool by_keys_ = false;
    int mouse_x_ = -1, mouse_y_ = -1;
    void read_keys(const InputSnapshot& in, FocusNav& nav);
};

// The thin outline drawn around the focused control.
void draw_focus_outline(Canvas& canvas, const Rect& r);

}  // namespace mirelune
