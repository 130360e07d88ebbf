/*
 * Draws a fixed-size menu button and tests it against the left presses of one frame. The
 * constructor centres the rectangle and renders the label, so draw only fills and blits. A screen
 * passes its input snapshot through left_presses once and can hand the result to is_clicked on
 * several buttons.
 */
#include "ui/button.h"

#include <SDL2/SDL.h>

#include <utility>

namespace mirelune {

Button::Button(std::string text_, int center_y_, std::string action_, const Font& font_,
               Color font_color_, const Canvas& window)
    : text(std::move(text_)),
      action(std::move(action_)),
      center_y(center_y_),
      font_color(font_color_),
      font(font_),
      rect(0, 0, WIDTH, HEIGHT) {
    rect.set_center(window.width() / 2, center_y);
    // Changing text or font_color later does not alter the picture drawn.
    if (font) label_ = font.render(text, font_color);
}

void Button::draw(Canvas& window, bool hovered) const {
    window.draw_rect(rect, hovered ? hover_color : color, 0, RADIUS);
    if (!label_) return;
    const int x = rect.centerx() - label_.width() / 2;
    const int y = rect.centery() - label_.height() / 2;
    window.blit(label_, x, y);
}

bool Button::is_clicked(const std::vector<Press>& presses) const {
    for (const Press& p : presses)
        if (rect.collidepoint(p.x, p.y)) return true;
    return false;
}

std::vector<Press> left_presses(const InputSnapshot& in) {
    std::vector<Press> out;
    for (const InputEvent& e : in.events)
        if (e.type == EventType::MouseButtonDown && e.button == SDL_BUTTON_LEFT)
            out.push_back(Press{e.x, e.y});
    return out;
}

void drop_queued_presses() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // The presses still in the window system's queue reach SDL's own queue first.
    SDL_PumpEvents();
    // Presses of every mouse button go, while releases stay queued.
    SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
}

}  // namespace mirelune
