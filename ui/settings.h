#pragma once
// The settings screen: AUDIO, VIDEO and CONTROLS tabs on the left, the rows
// of the chosen tab on the right, RESUME below the tabs. Leaving by RESUME
// or Escape saves through the settings store.
#include <SDL2/SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/font.h"
#include "engine/input.h"
#include "engine/json_file.h"
#include "engine/rect.h"
#include "ui/button.h"
#include "ui/focus.h"
#include "ui/screen.h"
#include "ui/translation.h"

namespace mirelune {

struct OptionRow {
    std::string type;   // "slider", "toggle", "choice" or "keybind"
    std::string label;  // shown in the row; also names its store key
    int value = 0;      // slider: 0..100; toggle: 0 (OFF) or 1 (ON); choice: the index
    SDL_Keycode key = 0;
    bool listening = false;
};

class Settings : public Screen {
  public:
    static constexpr int TAB_PANEL_W = 280;
    static constexpr int OPT_PANEL_X = 320;
    static constexpr int ROW_H = 72;
    static constexpr int ROW_MARGIN = 8;
    static constexpr int CONTENT_Y = 80;
    static constexpr int CLICK_COOLDOWN = 10;  // frames
    // Room kept right of a key's field for the pad's button.
    static constexpr int PAD_LABEL_W = 220;

    static const std::vector<std::string>& TABS();
    // The default rows of each tab, in TABS order.
    static const std::vector<std::vector<OptionRow>>& SETTINGS_DATA();

    // The sizes do not decide the window (see open_screen_window).
    Settings(int screen_width, int screen_height);

    void frame() override;

    Rect _tab_rect(int i) const;
    Rect _resume_rect() const;
    Rect _row_rect(int i) const;
    Rect _label_rect(const Rect& row) const;
    Rect _control_rect(const Rect& row) const;
    int _slider_value_from_x(const Rect& control, int mouse_x) const;
    // The ON and OFF halves of a toggle's control.
    std::pair<Rect, Rect> _toggle_halves(const Rect& control) const;

    void _handle_click(int mx, int my);
    void _handle_slider_drag(int mx, int my);
    // True when the key left the screen (Escape with no field waiting).
    bool _handle_key(SDL_Keycode key);
    // Gives `key` to a key row; the row that held it already gets the row's old key instead.
    void _bind_key(OptionRow& row, SDL_Keycode key);
    // The settings object written by RESUME and Escape.
    ojson _settings_object() const;
    void _save_to_file();
    void _load_from_file();

    // The pad (settings_pad.cpp). Focus order: the tabs, the rows of the current
    // tab, RESUME. Left and right move a slider by SLIDER_STEP or set a toggle.
    static constexpr int SLIDER_STEP = 5;
    int _focus_count() const;
    Rect _focus_rect() const;
    void _handle_pad(const FocusNav& nav);
    void _nudge_slider(OptionRow& row, int delta);
    // The volumes as the sliders stand, heard at once.
    void _preview_audio() const;
    // A choice row's names, and its next (+1) or previous (-1) one, in use at once.
    std::vector<std::string> _choices(const OptionRow& row) const;
    void _step_choice(OptionRow& row, int delta);
    // Re-opens the window by the FULLSCREEN and WINDOW SIZE rows and lays the screen out anew.
    void _apply_window();
    FocusRing focus;

    // Rows of the current tab, and a row by its label (nullptr when absent).
    std::vector<OptionRow>& current_rows() { return data[current_tab]; }
    OptionRow* find_row(const std::string& label);
    const OptionRow* find_row(const std::string& label) const;

    int width = 0, height = 0;  // the window's actual size
    std::vector<std::vector<OptionRow>> data;
    std::vector<translation::Language> languages;   // the LANGUAGE row's choices
    std::vector<std::pair<int, int>> window_sizes;  // the WINDOW SIZE row's
    bool _apply_window_on_release = false;
    bool _keys_focus = false;  // the keyboard moved the focus since the pointer last moved
    int last_mouse_x_ = -1, last_mouse_y_ = -1;
    int current_tab = 0;
    std::optional<int> _slider_drag;
    int _click_cd = 0;
    bool _leave_on_release = false;  // RESUME was pressed: leave, saving, once the button is up

  private:
    void leave_saving();
    void draw(int mx, int my);
    void draw_row(const OptionRow& row, const Rect& r, int mx, int my);
    void text_at(const Font& f, const std::string& s, Color c, int x, int centre_y);
    void text_centred(const Font& f, const std::string& s, Color c, const Rect& r);

    int drag_tab_ = 0;
    Font font_big_, font_label_, font_small_;
    TextCache text_cache_;
};

}  // namespace mirelune
