#pragma once
// The clickable label of the main menu and the map screen. The palette and the window helpers
// every screen shares are in their own headers, included here for the screens.
#include <functional>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/font.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/rect.h"
#include "engine/window.h"
#include "ui/palette.h"
#include "ui/screen_window.h"

namespace mirelune {

// Where the left button went down this frame, in event order.
struct Press {
    int x = 0, y = 0;
};

// A screen's controls act on presses made on that screen, taken from the press events: a click
// of any length counts once, one that goes down and up within a frame included, and a button
// still held from the screen before (a long click that changed the screen) is no press at all.
std::vector<Press> left_presses(const InputSnapshot& in);

// Drops the left-button presses that wait in the event queue. A screen calls it at the end of its
// constructor: a press made while the screen before still showed (during its pause after a
// click, or while this one was being built) belongs to that screen, not to this one.
void drop_queued_presses();

class Button {
  public:
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 70;
    static constexpr int RADIUS = 16;

    // Centred horizontally in `window`; `rect` is fixed here, from the
    // window's width at construction.
    Button(std::string text, int center_y, std::string action, const Font& font, Color font_color,
           const Canvas& window);

    // Rounded fill and the centred label; lighter under the pointer.
    void draw(Canvas& window, bool hovered = false) const;
    bool contains(int x, int y) const { return rect.collidepoint(x, y); }
    // One of this frame's presses (left_presses) is inside the button (right and bottom edges
    // outside). The held state does not count.
    bool is_clicked(const std::vector<Press>& presses) const;

    std::string text;
    std::string action;
    int center_y = 0;
    int width = WIDTH;
    int height = HEIGHT;
    Color color = MENU_BLACK;
    Color hover_color{40, 40, 40};
    Color font_color = MENU_WHITE;
    Font font;
    Rect rect;

  private:
    Image label_;  // rendered once: the label never changes
};

}  // namespace mirelune
