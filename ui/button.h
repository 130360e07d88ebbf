#pragma once
// The clickable label of the main menu and the map screen, plus what every
// menu-type screen shares: the palette, the window set-up and the pause
// that follows a click.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/color.h"
#include "engine/font.h"
#include "engine/image.h"
#include "engine/rect.h"
#include "engine/window.h"

namespace mirelune {

// Menu palette, shared by the settings and lobby screens. The main menu and
// the map screen draw plain white on black.
inline constexpr Color C_BG{10, 10, 10};
inline constexpr Color C_TEXT{255, 255, 255};
inline constexpr Color C_TEXT_DIM{160, 160, 160};
inline constexpr Color C_ACCENT{255, 255, 255};
inline constexpr Color C_RED{255, 255, 255};
inline constexpr Color C_RED_HOVER{220, 30, 50};
inline constexpr Color C_TAB_ACTIVE{187, 10, 30};
inline constexpr Color C_TAB_IDLE{28, 28, 28};
inline constexpr Color C_TAB_HOVER{40, 40, 40};
inline constexpr Color C_SEP{50, 50, 50};
inline constexpr Color C_OPT_ACTIVE{187, 10, 30};
inline constexpr Color C_OPT_IDLE{35, 35, 35};
inline constexpr Color C_SLIDER_FILL{187, 10, 30};
inline constexpr Color C_SLIDER_BG{50, 50, 50};
inline constexpr Color C_ONLINE{50, 200, 90};
inline constexpr Color C_BOX_BG{22, 22, 22};
inline constexpr Color C_BOX_BORDER{60, 60, 60};

inline constexpr Color MENU_WHITE{255, 255, 255};
inline constexpr Color MENU_BLACK{0, 0, 0};

// The window rule every screen constructor follows: full screen at the
// desktop size when the stored "fullscreen" is on, else 1280 x 720, whatever
// size the caller asked for. The screen then lays itself out on
// Window::instance().width() / height().
Window& open_screen_window(const std::string& caption = "Mirelune");

// Blocks the whole program for `ms` (the pause after a menu click, which
// keeps one press from also firing a button of the next screen). Tests
// install a hook to see the pause without waiting for it.
void screen_pause(int ms);
void set_screen_pause_hook(std::function<void(int)> hook);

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
