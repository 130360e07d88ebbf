#pragma once
// The clickable label of the main menu and the map screen. The palette and the window helpers
// every screen shares are in their own headers, included here for the screens.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/color.h"
#include "engine/font.h"
#include "engine/image.h"
#include "engine/rect.h"
#include "engine/window.h"
#include "ui/palette.h"
#include "ui/screen_window.h"

namespace mirelune {

class Button {
  public:
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 70;
    static constexpr int RADIUS = 16;

    // Centred horizontally in `window`; `rect` is fixed here, from the
    // window's width at construction.
    Button(std::string text, int center_y, std::string action, const Font& font, Color font_color,
           const Canvas& window);

    // Rounded black fill and the centred label; a button has no hover look.
    void draw(Canvas& window) const;
    // Polled, not event driven: the left button held with the cursor inside
    // (right and bottom edges outside).
    bool is_clicked(int mouse_x, int mouse_y, uint32_t held_buttons) const;

    std::string text;
    std::string action;
    int center_y = 0;
    int width = WIDTH;
    int height = HEIGHT;
    Color color = MENU_BLACK;
    Color font_color = MENU_WHITE;
    Font font;
    Rect rect;

  private:
    Image label_;  // rendered once: the label never changes
};

}  // namespace mirelune
