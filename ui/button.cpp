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
    if (font) label_ = font.render(text, font_color);
}

void Button::draw(Canvas& window) const {
    window.draw_rect(rect, color, 0, RADIUS);
    if (!label_) return;
    const int x = rect.centerx() - label_.width() / 2;
    const int y = rect.centery() - label_.height() / 2;
    window.blit(label_, x, y);
}

bool Button::is_clicked(int mouse_x, int mouse_y, uint32_t held_buttons) const {
    return rect.collidepoint(mouse_x, mouse_y) && (held_buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
}

}  // namespace mirelune
