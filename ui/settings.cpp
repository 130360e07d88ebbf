/*
 * Runs the settings screen: tabs of sliders, toggles, choices and key bindings, held as rows of
 * plain data that drawing, clicks and keys all work on. The constructor copies the default rows
 * and lays the stored settings over them. Each frame then reads the input once, moves a held
 * slider, draws, handles pad, keys and clicks, and presents. Edits change the rows at once, and
 * sound and language follow them live, while window changes and the Back button wait until the
 * mouse button is up. leave_saving writes the file; closing the window skips it.
 */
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

// What the pad does each action with (fixed: the pad's buttons are not bound).
const char* pad_button_of(const std::string& action) {
    // The names on the left must match the labels in SETTINGS_DATA letter for letter, since
    // draw_row looks a row up here by its label. The texts on the right are returned untranslated
    // and go through tr when drawn.
    static constexpr std::pair<const char*, const char*> PAD[] = {
        {"MOVE UP", N_("left stick")},
        {"MOVE DOWN", N_("left stick")},
        {"MOVE LEFT", N_("left stick")},
        {"MOVE RIGHT", N_("left stick")},
        {"RELOAD", "X"},
        {"INTERACT", "A"},
        {"PREVIOUS WEAPON", N_("LB")},
        {"NEXT WEAPON", N_("RB")},
        {"PAUSE", N_("Start")},
        {"DEBUG OVERLAY", N_("Back button")},
    };
    for (const auto& [a, pad] : PAD)
        if (action == a) return pad;
    // An action with no entry gives null, and draw_row then writes no pad text beside the key.
    return nullptr;
}

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for a
// negative char, which the bytes of an accented letter can be.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Live preview while a volume slider moves; a missing or failing mixer is ignored.
void preview_volume(int master, int music, int effects) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // Mix_QuerySpec returns 0 while no audio device is open, so there is nothing to set a volume
    // on.
    if (Mix_QuerySpec(&freq, &format, &channels) == 0) return;
    Mix_VolumeMusic(settings_manager::mixer_level(master * music / 100.0));
    // The master scales the other two: master 50 with effects 40 gives 50 * 40 / 100 = 20 percent,
    // which mixer_level turns into the mixer's own scale.
    const int level = settings_manager::mixer_level(master * effects / 100.0);
    // Asking for -1 channels changes nothing and returns how many there are.
    const int allocated = Mix_AllocateChannels(-1);
    for (int ch = 0; ch < allocated; ++ch) Mix_Volume(ch, level);
}
}  // namespace

// The order is tied to SETTINGS_DATA: tab i shows row list i. Saving and loading also take list 2
// as the key bindings, so a tab put before CONTROLS means changing those uses of data[2] too.
const std::vector<std::string>& Settings::TABS() {
    static const std::vector<std::string> tabs = {N_("AUDIO"), N_("VIDEO"), N_("CONTROLS")};
    return tabs;
}

// The defaults, one list per tab. The label is an identifier as well as a text: find_row, the pad
// table and the stored "controls" object all use it untranslated, so renaming one here breaks its
// lookups and loses the player's stored key. The movement defaults Z, Q, S and D are the usual
// cluster on an AZERTY keyboard.
const std::vector<std::vector<OptionRow>>& Settings::SETTINGS_DATA() {
    static const std::vector<std::vector<OptionRow>> rows = {
        {{"slider", N_("MASTER VOLUME"), 25, 0, false},
         {"slider", N_("MUSIC VOLUME"), 100, 0, false},
         {"slider", N_("EFFECTS VOLUME"), 100, 0, false}},
        {{"toggle", N_("FULLSCREEN"), 0, 0, false},
         {"choice", N_("WINDOW SIZE"), 0, 0, false},
         {"choice", N_("LANGUAGE"), 0, 0, false}},
        {{"keybind", N_("MOVE UP"), 0, SDLK_z, false},
         {"keybind", N_("MOVE DOWN"), 0, SDLK_s, false},
         {"keybind", N_("MOVE LEFT"), 0, SDLK_q, false},
         {"keybind", N_("MOVE RIGHT"), 0, SDLK_d, false},
         {"keybind", N_("RELOAD"), 0, SDLK_r, false},
         {"keybind", N_("INTERACT"), 0, SDLK_e, false},
         {"keybind", N_("PREVIOUS WEAPON"), 0, SDLK_a, false},
         {"keybind", N_("NEXT WEAPON"), 0, SDLK_f, false},
         {"keybind", N_("PAUSE"), 0, SDLK_SPACE, false},
         {"keybind", N_("DEBUG OVERLAY"), 0, SDLK_F1, false}},
    };
    return rows;
}

// The sizes passed in are ignored, because the layout has to follow the window that was really
// opened.
Settings::Settings(int /*screen_width*/, int /*screen_height*/) {
    Window& win = open_screen_window("Mirelune");
    width = win.width();
    height = win.height();
    win.canvas().fill(C_BG);

    const std::string path = game_path("assets/font/rubik.ttf");
    font_big_ = Font::try_load(path, 32);
    font_label_ = Font::try_load(path, 20);
    font_small_ = Font::try_load(path, 16);
    // One missing size replaces all three, so the screen never mixes two typefaces.
    if (!font_big_ || !font_label_ || !font_small_) {
        font_big_ = Font::default_font(36);
        font_label_ = Font::default_font(22);
        font_small_ = Font::default_font(18);
    }

    data = SETTINGS_DATA();  // a copy: the defaults stay as they are
    languages = translation::available();
    window_sizes = settings_manager::window_sizes();
    // Has to come after the three lists above: it writes into the rows, and it turns the stored
    // language and window size into indices in those lists.
    _load_from_file();
    drop_queued_presses();
}

// ---- layout ---------------------------------------------------------------

Rect Settings::_tab_rect(int i) const {
    // Drawing and clicking both ask these functions for their rectangles, so what is seen and what
    // can be hit stay the same. Tabs are 72 high and start every 82 pixels, which leaves a gap of
    // 10.
    return Rect(30, 120 + i * 82, TAB_PANEL_W - 20, 72);
}
Rect Settings::_resume_rect() const {
    return Rect(30, height - 120, 260, 60);
}
Rect Settings::_row_rect(int i) const {
    // A tab with more rows than fit at full height packs them closer, above RESUME's foot.
    const int rows = std::max<int>(1, static_cast<int>(data[current_tab].size()));
    // The usual step, or an equal share of the free height when that is smaller: with 560 pixels
    // left for ten rows, the step is at most 56. Few rows are never stretched to fill the space.
    const int step = std::min(ROW_H + ROW_MARGIN, (height - CONTENT_Y - 40) / rows);
    return Rect(OPT_PANEL_X, CONTENT_Y + i * step, width - 360, step - ROW_MARGIN);
}
Rect Settings::_label_rect(const Rect& row) const {
    return Rect(row.x + 16, row.y, 220, row.h);
}
Rect Settings::_control_rect(const Rect& row) const {
    // The margin shrinks with a packed row so that the control keeps a usable height: a row of 80
    // gets 14 above and below, a row of 40 gets 8 and keeps a control of 24.
    const int inset = std::min(14, row.h / 5);
    return Rect(row.x + 240, row.y + inset, row.w - 260, row.h - 2 * inset);
}
int Settings::_slider_value_from_x(const Rect& control, int mouse_x) const {
    // In a window 1280 wide the control is 1280 - 360 - 260 = 660 pixels, so a mouse 333 pixels in
    // gives 0.504 and, cut to a whole number, 50. A drag may run past either end and stops at 0 or
    // 100. The max avoids a division by zero in a very narrow window.
    const double ratio = static_cast<double>(mouse_x - control.x) / std::max(1, control.w);
    return std::clamp(static_cast<int>(ratio * 100), 0, 100);
}
std::pair<Rect, Rect> Settings::_toggle_halves(const Rect& c) const {
    // Two pixels come off each half to leave a gap of 4: a control 200 wide gives 0 to 98 and 102
    // to 200. A click in the gap picks neither side.
    const int half = c.w / 2 - 2;
    return {Rect(c.x, c.y, half, c.h), Rect(c.x + half + 4, c.y, half, c.h)};
}

// Searches every tab by the untranslated label. The pointer leads into data, so it holds only as
// long as data is not assigned or resized.
OptionRow* Settings::find_row(const std::string& label) {
    for (auto& tab : data)
        for (auto& row : tab)
            if (row.label == label) return &row;
    return nullptr;
}
const OptionRow* Settings::find_row(const std::string& label) const {
    // The cast is sound because the search writes nothing; the result goes back out as const.
    return const_cast<Settings*>(this)->find_row(label);
}

// ---- frame ----------------------------------------------------------------

void Settings::frame() {
    const InputSnapshot in = input().poll();
    const int mx = in.mouse_x, my = in.mouse_y;
    const bool left_held = in.button_held(SDL_BUTTON_LEFT);

    if (_click_cd > 0) --_click_cd;
    // The drag runs before the release is looked at and before this frame's events, so a press
    // handled below starts to follow the mouse in the next frame.
    if (left_held && _slider_drag) _handle_slider_drag(mx, my);
    if (!left_held) _slider_drag.reset();

    const FocusNav nav = focus.read(in);
    focus.clamp(_focus_count());  // a click may have changed the tab
    // Drawn before the events are handled, so a change made by a click or key shows one frame
    // later. The focus outline has to follow, as draw begins by filling the whole canvas.
    draw(mx, my);
    // Moving the mouse hides the outline that the keyboard brought up; a pad in use keeps it
    // shown.
    if (in.mouse_x != last_mouse_x_ || in.mouse_y != last_mouse_y_) _keys_focus = false;
    last_mouse_x_ = in.mouse_x;
    last_mouse_y_ = in.mouse_y;
    if (in.pad_active || _keys_focus)
        draw_focus_outline(Window::instance().canvas(), _focus_rect());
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
            // A press that comes during the cooldown is dropped, not kept for later. The count
            // goes down by one each frame.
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
    if (running && _apply_window_on_release && !left_held) {
        _apply_window_on_release = false;
        _apply_window();
    }
    // Follows the window change, so if both were waiting for the same release, the new window is
    // in place before the screen ends. The test on running keeps a Quit handled above from saving.
    if (running && _leave_on_release && !left_held) leave_saving();
    Window::instance().present();
}

void Settings::leave_saving() {
    // The save comes before apply_audio, which is given no values from this screen.
    _save_to_file();
    settings_manager::apply_audio();
    next_screen = 0;
    running = false;
}

void Settings::_handle_click(int mx, int my) {
    // Tabs and the Back button are tested first and return, so a single press never reaches a row
    // as well. For the rows, the click has to hit the control itself; the label does nothing for
    // sliders, choices and keys.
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
            // Full screen changes once the button is up (see RESUME).
            if (opt.label == "FULLSCREEN") _apply_window_on_release = true;
        } else if (opt.type == "slider") {
            // A click on the track moves the knob there; held, the value follows the mouse.
            if (ctrl.collidepoint(mx, my)) {
                _slider_drag = i;
                // The row index means nothing without its tab, and the tab can change by key or
                // pad while the button is still held.
                drag_tab_ = current_tab;
                opt.value = _slider_value_from_x(ctrl, mx);
                _preview_audio();
            }
        } else if (opt.type == "choice") {
            if (ctrl.collidepoint(mx, my)) _step_choice(opt, 1);
        } else if (opt.type == "keybind") {
            if (ctrl.collidepoint(mx, my)) {
                // Clearing the others first means a second click moves the wait to the new row,
                // and one key press cannot be claimed by two.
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
    // _row_rect spaces the rows for the tab on show, which may not be the dragged one, but only x
    // and width count here and those are the same on every tab.
    row.value = _slider_value_from_x(_control_rect(_row_rect(i)), mx);
    _preview_audio();
}

void Settings::_nudge_slider(OptionRow& row, int delta) {
    row.value = std::clamp(row.value + delta, 0, 100);
    _preview_audio();
}

void Settings::_preview_audio() const {
    // Each fallback repeats the default in SETTINGS_DATA, and is used only if the label is not
    // found.
    const auto value = [&](const char* label, int fallback) {
        const OptionRow* r = find_row(label);
        return r ? r->value : fallback;
    };
    preview_volume(value("MASTER VOLUME", 25), value("MUSIC VOLUME", 100),
                   value("EFFECTS VOLUME", 100));
}

// The names come in the same order as languages or window_sizes, because row.value is used as an
// index into both the names and the list behind them. Other labels give an empty list.
std::vector<std::string> Settings::_choices(const OptionRow& row) const {
    std::vector<std::string> out;
    if (row.label == "LANGUAGE")
        for (const auto& l : languages) out.push_back(l.name);
    if (row.label == "WINDOW SIZE")
        for (const auto& [w, h] : window_sizes)
            out.push_back(std::to_string(w) + " \xC3\x97 " + std::to_string(h));
    return out;
}

void Settings::_step_choice(OptionRow& row, int delta) {
    const int n = static_cast<int>(_choices(row).size());
    if (n == 0) return;
    // C++ keeps the sign in a remainder, hence the added n: with three choices, 0 - 1 gives (-1 +
    // 3) % 3 = 2, and 2 + 1 gives 0. The early return above avoids a remainder by zero.
    row.value = ((row.value + delta) % n + n) % n;
    const auto i = static_cast<size_t>(row.value);
    // At once: every text of the screen is drawn anew in the chosen language, the window
    // takes its new size (once no button is held, as for full screen).
    if (row.label == "LANGUAGE") translation::use(languages[i].code);
    if (row.label == "WINDOW SIZE") _apply_window_on_release = true;
}

void Settings::_apply_window() {
    const OptionRow* fs = find_row("FULLSCREEN");
    const OptionRow* size = find_row("WINDOW SIZE");
    // Used when the row holds no valid index into window_sizes.
    std::pair<int, int> wh{1280, 720};
    if (size && size->value >= 0 && size->value < static_cast<int>(window_sizes.size()))
        wh = window_sizes[static_cast<size_t>(size->value)];
    Window& win = Window::instance();
    win.open(wh.first, wh.second, fs && fs->value != 0, win.caption());
    // The real size is read back, since full screen need not have the size asked for, and each
    // rectangle is worked out from these two.
    width = win.width();
    height = win.height();
}

// Returns true once the screen has been left, which tells frame to stop at once. A row waiting for
// a key comes before everything else, so Tab, Enter or an arrow can be bound too instead of moving
// the focus.
bool Settings::_handle_key(SDL_Keycode key) {
    for (auto& row : current_rows()) {
        if (row.type == "keybind" && row.listening) {
            // Escape cancels the wait and keeps the old key.
            row.listening = false;
            if (key != SDLK_ESCAPE) _bind_key(row, key);
            return false;
        }
    }
    if (key != SDLK_ESCAPE) {
        // The keyboard works the screen as the pad does: arrows and Tab move the focus (left
        // and right move a slider or a choice), Enter and Space act.
        FocusNav nav;
        // The screen reads keys without their modifiers: Tab always moves down here.
        if (!add_key_nav(key, false, nav)) return false;
        _keys_focus = true;
        _handle_pad(nav);
        return !running;
    }
    // Reached by Escape with no row waiting on this tab; unlike closing the window, it keeps the
    // changes.
    leave_saving();
    return true;
}

void Settings::_bind_key(OptionRow& row, SDL_Keycode key) {
    // One key never moves two ways: the action that had it takes this row's old key.
    for (auto& tab : data)
        for (OptionRow& other : tab)
            if (&other != &row && other.type == "keybind" && other.key == key) other.key = row.key;
    // Has to come after the loop, which hands out the old key. With RELOAD on R and INTERACT on E,
    // binding RELOAD to E puts INTERACT on R. Keys that were all different stay so.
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
    // Follows the full screen switch alone; the size picked in the list is stored apart, under
    // "window_size".
    out["resolution"] = fullscreen ? "1536x864" : "1280x720";
    out["fullscreen"] = fullscreen;
    ojson controls = ojson::object();
    // Stored as whole-number SDL key codes under the untranslated labels, so changing the language
    // does not lose them.
    for (const OptionRow& row : data[2])
        if (row.type == "keybind") controls[row.label] = static_cast<int>(row.key);
    out["controls"] = controls;
    // After the five keys, which an older reader takes as they were.
    for (const auto& [label, key] :
         {std::pair{"MUSIC VOLUME", "music_volume"}, std::pair{"EFFECTS VOLUME", "effects_volume"}})
        if (const OptionRow* r = find_row(label)) out[key] = r->value;
    if (const OptionRow* size = find_row("WINDOW SIZE");
        size && size->value >= 0 && size->value < static_cast<int>(window_sizes.size())) {
        // An index outside the list is not written at all, and the same goes for the language
        // below.
        const auto [w, h] = window_sizes[static_cast<size_t>(size->value)];
        out["window_size"] = std::to_string(w) + "x" + std::to_string(h);
    }
    const OptionRow* lang = find_row("LANGUAGE");
    if (lang && lang->value >= 0 && lang->value < static_cast<int>(languages.size()))
        out["language"] = languages[static_cast<size_t>(lang->value)].code;
    return out;
}

void Settings::_save_to_file() {
    settings_manager::save(_settings_object());
}

// Each setting is read on its own: one that is absent or of the wrong kind leaves its row at the
// default and does not stop the others.
void Settings::_load_from_file() {
    const ojson s = settings_manager::load();
    if (OptionRow* vol = find_row("MASTER VOLUME")) {
        const auto it = s.find("master_volume");
        // The slider only shows 0..100: other numbers are brought into range.
        if (it != s.end()) vol->value = settings_manager::volume_percent(*it, vol->value);
    }
    for (const auto& [label, key] : {std::pair{"MUSIC VOLUME", "music_volume"},
                                     std::pair{"EFFECTS VOLUME", "effects_volume"}}) {
        OptionRow* r = find_row(label);
        const auto it = s.find(key);
        if (r && it != s.end()) r->value = settings_manager::volume_percent(*it, r->value);
    }
    if (OptionRow* fs = find_row("FULLSCREEN")) {
        const auto it = s.find("fullscreen");
        if (it != s.end() && it->is_boolean()) fs->value = it->get<bool>() ? 1 : 0;
    }
    if (OptionRow* size = find_row("WINDOW SIZE")) {
        // Taken from the same call that open_screen_window uses, so the row agrees with the window
        // on screen. A size that is not in the list leaves the row at index 0.
        const auto stored = settings_manager::get_window_size();
        for (size_t i = 0; i < window_sizes.size(); ++i)
            if (window_sizes[i] == stored) size->value = static_cast<int>(i);
    }
    if (OptionRow* lang = find_row("LANGUAGE")) {
        // The language in use, which the stored one (or the system's) chose at start.
        for (size_t i = 0; i < languages.size(); ++i)
            if (languages[i].code == translation::current()) lang->value = static_cast<int>(i);
    }
    const auto controls = s.find("controls");
    // Leaves the whole function, so the bindings have to stay the last thing loaded.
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
    // The namespace is needed: inside the class, the plain name finds this method, which hides the
    // free function.
    mirelune::text_centred(Window::instance().canvas(), text_cache_, f, s, c, r);
}

// Repaints the whole screen from the rows and the mouse position, and changes no setting. It does
// not present, as frame still adds the focus outline on top.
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
        // The reverse of _slider_value_from_x: on a control of 660 pixels, 25 percent fills 165
        // and the knob sits at that edge. At 0 there is no bar to draw, only the knob.
        const int filled = static_cast<int>(c.w * row.value / 100.0);
        if (filled > 0) canvas.draw_rect(Rect(c.x, c.y, filled, c.h), C_SLIDER_FILL, 0, 3);
        canvas.draw_circle(c.x + filled, c.centery(), 8, KNOB_CLR);
        text_at(font_small_, std::to_string(row.value) + "%", C_TEXT_DIM, c.right() + 12,
                c.centery());
    } else if (row.type == "choice") {
        canvas.draw_rect(c, C_OPT_IDLE, 0, 4);
        const std::vector<std::string> names = _choices(row);
        // Guards the index below; with an empty list even 0 is out of range, and "?" is shown.
        const bool known = row.value >= 0 && row.value < static_cast<int>(names.size());
        const std::string name = known ? names[static_cast<size_t>(row.value)] : "?";
        text_centred(font_small_, "<  " + name + "  >", C_TEXT, c);
    } else if (row.type == "keybind") {
        // The key's field, and on its right what the pad does it with.
        const Rect field(c.x, c.y, c.w - PAD_LABEL_W, c.h);
        canvas.draw_rect(field, row.listening ? WAITING_CLR : C_OPT_IDLE, 0, 4);
        const std::string text =
            row.listening ? tr("APPUIE SUR UNE TOUCHE...") : upper(SDL_GetKeyName(row.key));
        text_centred(font_small_, text, C_TEXT, field);
        if (const char* pad = pad_button_of(row.label))
            text_at(font_small_, tr("Pad: ") + tr(pad), C_TEXT_DIM, field.right() + 16,
                    c.centery());
    }
}

}  // namespace mirelune
