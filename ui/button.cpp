#include "ui/button.h"

#include <SDL2/SDL.h>

#include <utility>

#include "ui/settings_manager.h"

namespace mirelune {

namespace {
std::function<void(int)>& pause_hook() {
    static std::function<void(int)> hook;
    return hook;
}
}  // namespace

Window& open_screen_window(const std::string& caption) {
    Window& win = Window::instance();
    win.open(1280, 720, settings_manager::get_fullscreen(), caption);
    win.set_caption(caption);
    return win;
}

void screen_pause(int ms) {
    if (pause_hook()) {
        pause_hook()(ms);
        return;
    }
    SDL_Delay(static_cast<Uint32>(ms));
}

void set_screen_pause_hook(std::function<void(int)> hook) {
    pause_hook() = std::move(hook);
}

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
