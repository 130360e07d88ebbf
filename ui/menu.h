#pragma once
// The main menu: the title, five buttons and the menu music.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/font.h"
#include "engine/image.h"
#include "ui/button.h"
#include "ui/focus.h"
#include "ui/screen.h"

namespace mirelune {

class Sound;

class Menu : public Screen {
  public:
    // The sizes do not decide the window (see open_screen_window).
    Menu(int screen_width, int screen_height);
    ~Menu() override;

    void frame() override;
    // A line from the screen before (the partner is gone), at the bottom for NOTICE_MS.
    void show_notice(const std::string& text) override;

    int width = 0, height = 0;  // the window's actual size
    Font title_font;            // game font, 100 px
    Font button_font;           // game font, 36 px
    std::vector<Button> buttons;
    std::unique_ptr<Sound> sound;
    FocusRing focus;  // over `buttons`, top to bottom

    std::string _notice;
    int64_t _notice_since = 0;

  private:
    // What the picture shows besides its fixed parts.
    struct Look {
        int mouse_x = -1, mouse_y = -1, focus = -1;
        bool pad = false;
        bool operator==(const Look&) const = default;
    };
    Look last_look_;
    bool dirty_ = true;
    void activate(const Button& b);
    void draw_notice(Canvas& canvas) const;
    Image title_;
    Font notice_font_;
    Image notice_img_;
};

}  // namespace mirelune
