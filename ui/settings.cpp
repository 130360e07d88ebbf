#include "ui/settings.h"

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cctype>

#include "engine/paths.h"
#include "ui/settings_manager.h"
#include "ui/text_draw.h"
#include "ui/translation.h"

namespace mirelune {

namespace {
constexpr Color KNOB_CLR{220, 220, 220};
constexpr Color WAITING_CLR{0, 0, 0};
constexpr Color ROW_HOVER{255, 255, 255, 12};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Live preview while the slider moves; a missing or failing mixer is ignored.
void preview_volume(int value) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) == 0) return;
    const int level = settings_manager::mixer_level(value);
    Mix_VolumeMusic(level);
    const int allocated = Mix_AllocateChannels(-1);
    for (int ch = 0; ch < allocated; ++ch) Mix_Volume(ch, level);
}
}  // namespace

const std::vector<std::string>& Settings::TABS() {
    static const std::vector<std::string> tabs = {N_("AUDIO"), N_("VIDEO"), N_("CONTROLS")};
    return tabs;
}

const std::vector<std::vector<OptionRow>>& Settings::SETTINGS_DATA() {
    static const std::vector<std::vector<OptionRow>> rows = {
        {{"slider", N_("MASTER VOLUME"), 25, 0, false}},
        {{"toggle", N_("FULLSCREEN"), 0, 0, false}, {"choice", N_("LANGUAGE"), 0, 0, false}},
        {{"keybind", N_("MOVE UP"), 0, SDLK_z, false},
         {"keybind", N_("MOVE DOWN"), 0, SDLK_s, false},
         {"keybind", N_("MOVE LEFT"), 0, SDLK_q, false},
         {"keybind", N_("MOVE RIGHT"), 0, SDLK_d, false}},
    };
    return rows;
}

Settings::Settings(int /*screen_width*/, int /*screen_height*/) {
    Window& win = open_screen_window("Mirelune");
    width = win.width();
    height = win.height();
    win.canvas().fill(C_BG);

    const std::string path = game_path("assets/font/rubik.ttf");
    font_big_ = Font::try_load(path, 32);
    font_label_ = Font::try_load(path, 20);
    font_small_ = Font::try_load(path, 16);
    if (!font_big_ || !font_label_ || !font_small_) {
        font_big_ = Font::default_font(36);
        font_label_ = Font::default_font(22);
        font_small_ = Font::default_font(18);
    }

    data = SETTINGS_DATA();  // a copy: the defaults stay as they are
    languages = translation::available();
    _load_from_file();
    drop_queued_presses();
}

// ---- layout ---------------------------------------------------------------

Rect Settings::_tab_rect(int i) const {
    return Rect(30, 120 + i * 82, TAB_PANEL_W - 20, 72);
}
Rect Settings::_resume_rect() const {
    return Rect(30, height - 120, 260, 60);
}
Rect Settings::_row_rect(int i) const {
    return Rect(OPT_PANEL_X, CONTENT_Y + i * (ROW_H + ROW_MARGIN), width - 360, ROW_H);
}
Rect Settings::_label_rect(const Rect& row) const {
    return Rect(row.x + 16, row.y, 220, row.h);
}
Rect Settings::_control_rect(const Rect& row) const {
    return Rect(row.x + 240, row.y + 14, row.w - 260, row.h - 28);
}
int Settings::_slider_value_from_x(const Rect& control, int mouse_x) const {
    const double ratio = static_cast<double>(mouse_x - control.x) / std::max(1, control.w);
    return std::clamp(static_cast<int>(ratio * 100), 0, 100);
}
std::pair<Rect, Rect> Settings::_toggle_halves(const Rect& c) const {
    const int half = c.w / 2 - 2;
    return {Rect(c.x, c.y, half, c.h), Rect(c.x + half + 4, c.y, half, c.h)};
}

OptionRow* Settings::find_row(const std::string& label) {
    for (auto& tab : data)
        for (auto& row : tab)
            if (row.label == label) return &row;
    return nullptr;
}
const OptionRow* Settings::find_row(const std::string& label) const {
    return const_cast<Settings*>(this)->find_row(label);
}

// ---- frame ----------------------------------------------------------------

void Settings::frame() {
    const InputSnapshot in = input().poll();
    const int mx = in.mouse_x, my = in.mouse_y;
    const bool left_held = in.button_held(SDL_BUTTON_LEFT);

    if (_click_cd > 0) --_click_cd;
    if (left_held && _slider_drag) _handle_slider_drag(mx, my);
    if (!left_held) _slider_drag.reset();

    const FocusNav nav = focus.read(in);
    focus.clamp(_focus_count());  // a click may have changed the tab
    draw(mx, my);
    if (in.pad_active) draw_focus_outline(Window::instance().canvas(), _focus_rect());
    _handle_pad(nav);
    if (!running) return;

    for (const InputEvent& e : in.events) {
        if (e.type == EventType::Quit) {
            // Closing the window drops the changes.
            running = false;
            next_screen = -1;
            break;
        } else if (e.type == EventType::KeyDown) {
            if (_handle_key(e.key)) return;  // Escape leaves at once
        } else if (e.type == EventType::MouseButtonDown && e.button == SDL_BUTTON_LEFT) {
            if (_click_cd == 0) {
                // Where the press was made: a click acts on what it went down on.
                _handle_click(e.x, e.y);
                _click_cd = CLICK_COOLDOWN;
            }
        }
    }
    // RESUME leaves once the button is up: switching full screen builds a new window, and a
    // window destroyed under a held button leaves SDL believing it held, so that it swallows
    // the next press (the main menu's first click would do nothing).
    if (running && _leave_on_release && !left_held) leave_saving();
    Window::instance().present();
}

void Settings::leave_saving() {
    _save_to_file();
    settings_manager::apply_audio();
    next_screen = 0;
    running = false;
}

void Settings::_handle_click(int mx, int my) {
    for (int i = 0; i < static_cast<int>(TABS().size()); ++i) {
        if (_tab_rect(i).collidepoint(mx, my)) {
            current_tab = i;
            return;
        }
    }
    if (_resume_rect().collidepoint(mx, my)) {
        _leave_on_release = true;
        return;
    }
    auto& rows = current_rows();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const Rect row = _row_rect(i);
        if (!row.collidepoint(mx, my)) continue;
        const Rect ctrl = _control_rect(row);
        OptionRow& opt = rows[i];
        if (opt.type == "toggle") {
            const auto [on, off] = _toggle_halves(ctrl);
            if (on.collidepoint(mx, my)) opt.value = 1;
            if (off.collidepoint(mx, my)) opt.value = 0;
        } else if (opt.type == "slider") {
            // The value follows the mouse from the next frame on, while held.
            if (ctrl.collidepoint(mx, my)) {
                _slider_drag = i;
                drag_tab_ = current_tab;
            }
        } else if (opt.type == "choice") {
            if (ctrl.collidepoint(mx, my)) _step_language(opt, 1);
        } else if (opt.type == "keybind") {
            if (ctrl.collidepoint(mx, my)) {
                for (auto& r : rows) r.listening = false;
                opt.listening = true;
            }
        }
    }
}

void Settings::_handle_slider_drag(int mx, int /*my*/) {
    if (!_slider_drag) return;
    auto& rows = data[drag_tab_];
    const int i = *_slider_drag;
    if (i < 0 || i >= static_cast<int>(rows.size()) || rows[i].type != "slider") return;
    OptionRow& row = rows[i];
    row.value = _slider_value_from_x(_control_rect(_row_rect(i)), mx);
    if (row.label == "MASTER VOLUME") preview_volume(row.value);
}

void Settings::_nudge_slider(OptionRow& row, int delta) {
    row.value = std::clamp(row.value + delta, 0, 100);
    if (row.label == "MASTER VOLUME") preview_volume(row.value);
}

void Settings::_step_language(OptionRow& row, int delta) {
    const int n = static_cast<int>(languages.size());
    if (n == 0) return;
    row.value = ((row.value + delta) % n + n) % n;
    // At once: every text of the screen is drawn anew in the chosen language.
    translation::use(languages[static_cast<size_t>(row.value)].code);
}

bool Settings::_handle_key(SDL_Keycode key) {
    for (auto& row : current_rows()) {
        if (row.type == "keybind" && row.listening) {
            // Escape cancels the wait and keeps the old key.
            row.listening = false;
            if (key != SDLK_ESCAPE) _bind_key(row, key);
            return false;
        }
    }
    if (key != SDLK_ESCAPE) return false;
    leave_saving();
    return true;
}

void Settings::_bind_key(OptionRow& row, SDL_Keycode key) {
    // One key never moves two ways: the action that had it takes this row's old key.
    for (auto& tab : data)
        for (OptionRow& other : tab)
            if (&other != &row && other.type == "keybind" && other.key == key) other.key = row.key;
    row.key = key;
}

// ---- store ----------------------------------------------------------------

ojson Settings::_settings_object() const {
    const OptionRow* vol = find_row("MASTER VOLUME");
    const OptionRow* fs = find_row("FULLSCREEN");
    const bool fullscreen = fs && fs->value != 0;
    ojson out = ojson::object();
    out["master_volume"] = vol ? vol->value : 25;
    out["music_enabled"] = true;
    out["resolution"] = fullscreen ? "1536x864" : "1280x720";
    out["fullscreen"] = fullscreen;
    ojson controls = ojson::object();
    for (const OptionRow& row : data[2])
        if (row.type == "keybind") controls[row.label] = static_cast<int>(row.key);
    out["controls"] = controls;
    // After the five keys, which an older reader takes as they were.
    const OptionRow* lang = find_row("LANGUAGE");
    if (lang && lang->value >= 0 && lang->value < static_cast<int>(languages.size()))
        out["language"] = languages[static_cast<size_t>(lang->value)].code;
    return out;
}

void Settings::_save_to_file() {
    settings_manager::save(_settings_object());
}

void Settings::_load_from_file() {
    const ojson s = settings_manager::load();
    if (OptionRow* vol = find_row("MASTER VOLUME")) {
        const auto it = s.find("master_volume");
        // The slider only shows 0..100: other numbers are brought into range.
        if (it != s.end()) vol->value = settings_manager::volume_percent(*it, vol->value);
    }
    if (OptionRow* fs = find_row("FULLSCREEN")) {
        const auto it = s.find("fullscreen");
        if (it != s.end() && it->is_boolean()) fs->value = it->get<bool>() ? 1 : 0;
    }
    if (OptionRow* lang = find_row("LANGUAGE")) {
        // The language in use, which the stored one (or the system's) chose at start.
        for (size_t i = 0; i < languages.size(); ++i)
            if (languages[i].code == translation::current()) lang->value = static_cast<int>(i);
    }
    const auto controls = s.find("controls");
    if (controls == s.end() || !controls->is_object()) return;
    for (OptionRow& row : data[2]) {
        const auto it = controls->find(row.label);
        // A code that is not a whole number, or no key code at all, keeps the default key.
        if (it == controls->end()) continue;
        if (const auto code = settings_manager::keycode_of(*it))
            row.key = static_cast<SDL_Keycode>(*code);
    }
}

// ---- drawing --------------------------------------------------------------

void Settings::text_at(const Font& f, const std::string& s, Color c, int x, int centre_y) {
    const Image& img = text_cache_.get(f, s, c);
    if (img) Window::instance().canvas().blit(img, x, centre_y - img.height() / 2);
}

void Settings::text_centred(const Font& f, const std::string& s, Color c, const Rect& r) {
    mirelune::text_centred(Window::instance().canvas(), text_cache_, f, s, c, r);
}

void Settings::draw(int mx, int my) {
    Canvas& canvas = Window::instance().canvas();
    canvas.fill(C_BG);

    for (int i = 0; i < static_cast<int>(TABS().size()); ++i) {
        const Rect r = _tab_rect(i);
        const bool selected = i == current_tab;
        canvas.fill_rect(r, selected                 ? C_TAB_ACTIVE
                            : r.collidepoint(mx, my) ? C_TAB_HOVER
                                                     : C_TAB_IDLE);
        if (selected) canvas.fill_rect(Rect(r.x, r.y, 4, r.h), Color(255, 255, 255));
        text_at(font_big_, tr(TABS()[i]), C_TEXT, r.x + 20, r.centery());
    }

    const Rect resume = _resume_rect();
    const bool resume_hover = resume.collidepoint(mx, my);
    canvas.fill_rect(resume, resume_hover ? C_RED_HOVER : C_TAB_IDLE);
    text_at(font_big_, tr("Back"), resume_hover ? C_TEXT : C_RED, resume.x + 20, resume.centery());

    canvas.draw_line(OPT_PANEL_X - 20, 60, OPT_PANEL_X - 20, height - 60, C_SEP);

    const auto& rows = data[current_tab];
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) draw_row(rows[i], _row_rect(i), mx, my);
}

void Settings::draw_row(const OptionRow& row, const Rect& r, int mx, int my) {
    Canvas& canvas = Window::instance().canvas();
    if (r.collidepoint(mx, my)) canvas.fill_rect(r, ROW_HOVER);
    canvas.draw_line(r.x, r.bottom() - 1, r.right() - 1, r.bottom() - 1, C_SEP);
    const Rect label = _label_rect(r);
    text_at(font_label_, tr(row.label), C_TEXT_DIM, label.x, label.centery());

    const Rect c = _control_rect(r);
    if (row.type == "toggle") {
        const auto [on, off] = _toggle_halves(c);
        canvas.fill_rect(on, row.value ? C_OPT_ACTIVE : C_OPT_IDLE);
        canvas.fill_rect(off, row.value ? C_OPT_IDLE : C_OPT_ACTIVE);
        text_centred(font_small_, tr("ON"), C_TEXT, on);
        text_centred(font_small_, tr("OFF"), C_TEXT, off);
    } else if (row.type == "slider") {
        canvas.draw_rect(c, C_SLIDER_BG, 0, 3);
        const int filled = static_cast<int>(c.w * row.value / 100.0);
        if (filled > 0) canvas.draw_rect(Rect(c.x, c.y, filled, c.h), C_SLIDER_FILL, 0, 3);
        canvas.draw_circle(c.x + filled, c.centery(), 8, KNOB_CLR);
        text_at(font_small_, std::to_string(row.value) + "%", C_TEXT_DIM, c.right() + 12,
                c.centery());
    } else if (row.type == "choice") {
        canvas.draw_rect(c, C_OPT_IDLE, 0, 4);
        const bool known = row.value >= 0 && row.value < static_cast<int>(languages.size());
        const std::string name = known ? languages[static_cast<size_t>(row.value)].name : "?";
        text_centred(font_small_, "<  " + name + "  >", C_TEXT, c);
    } else if (row.type == "keybind") {
        canvas.draw_rect(c, row.listening ? WAITING_CLR : C_OPT_IDLE, 0, 4);
        const std::string text =
            row.listening ? tr("APPUIE SUR UNE TOUCHE...") : upper(SDL_GetKeyName(row.key));
        text_centred(font_small_, text, C_TEXT, c);
    }
}

}  // namespace mirelune
