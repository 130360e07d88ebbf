#include "ui/menu.h"

#include "audio/sound.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/paths.h"
#include "ui/settings_manager.h"
#include "ui/translation.h"

namespace mirelune {

namespace {
struct MenuEntry {
    const char* label;
    const char* action;
    int offset;  // from window height // 2
    int code;
};
constexpr MenuEntry MENU_BUTTONS[] = {
    {N_("Maps"), "map", -130, 2},  {N_("Host"), "host", -40, 4},
    {N_("Join"), "join", 50, 5},   {N_("Settings"), "settings", 140, 3},
    {N_("Quit"), "quit", 230, -1},
};

int code_for(const std::string& action) {
    for (const auto& e : MENU_BUTTONS)
        if (action == e.action) return e.code;
    return 0;
}
}  // namespace

Menu::Menu(int /*screen_width*/, int /*screen_height*/) {
    Window& win = open_screen_window("Mirelune");
    // SDL's clipboard (pasted into the join lobby) is ready once video is up.
    win.set_icon(Image::load(game_path("assets/icon/icon.ico")));
    width = win.width();
    height = win.height();
    win.canvas().fill(MENU_BLACK);

    title_font = Font::load(game_path("assets/font/rubik.ttf"), 100);
    button_font = Font::load(game_path("assets/font/rubik.ttf"), 36);
    title_ = title_font.render("MIRELUNE", MENU_WHITE);
    const int cy = height / 2;
    for (const auto& e : MENU_BUTTONS)
        buttons.emplace_back(tr(e.label), cy + e.offset, e.action, button_font, MENU_WHITE,
                             win.canvas());

    // A new bank loads the menu track, which stops whatever was playing, so
    // the track starts from its beginning on every visit.
    focus.keys = true;
    sound = std::make_unique<Sound>();
    sound->play_music();
    settings_manager::apply_audio();
    drop_queued_presses();
}

Menu::~Menu() = default;

void Menu::activate(const Button& b) {
    screen_pause(200);
    next_screen = code_for(b.action);
    running = false;
}

void Menu::frame() {
    const InputSnapshot in = input().poll();
    if (!_notice.empty() && now_ms() - _notice_since >= NOTICE_MS) {
        _notice.clear();
        dirty_ = true;
    }
    Canvas& canvas = Window::instance().canvas();
    // B does nothing here, as Escape does nothing.
    const FocusNav nav = focus.read(in);
    focus.move(nav.step(), static_cast<int>(buttons.size()));

    const std::vector<Press> presses = left_presses(in);
    for (const Button& b : buttons) {
        if (b.is_clicked(presses)) {
            activate(b);
            return;
        }
    }
    if (nav.activate) {
        activate(buttons[focus.index]);
        return;
    }

    // Keys do nothing here; only closing the window counts.
    if (in.quit_requested()) {
        running = false;
        next_screen = -1;
    }
    // A still picture: drawn and presented again only when something on it may have changed
    // (the pointer, the focus, the device, a notice, the window shown again), so that an idle
    // menu costs next to nothing.
    const Look look{in.mouse_x, in.mouse_y, focus.index, focus.visible(in)};
    if (look != last_look_ || !in.events.empty()) dirty_ = true;
    last_look_ = look;
    if (!dirty_) return;
    dirty_ = false;
    canvas.fill(MENU_BLACK);
    canvas.blit(title_, width / 2 - title_.width() / 2, height / 2 - 280);
    for (const Button& b : buttons) b.draw(canvas, b.contains(in.mouse_x, in.mouse_y));
    if (focus.visible(in)) draw_focus_outline(canvas, buttons[focus.index].rect);
    draw_notice(canvas);
    Window::instance().present();
}

void Menu::show_notice(const std::string& text) {
    _notice = tr(text);
    _notice_since = now_ms();
    dirty_ = true;
    if (!notice_font_) notice_font_ = Font::load(game_path("assets/font/rubik.ttf"), 26);
    notice_img_ = notice_font_.render(_notice, MENU_WHITE);
}

void Menu::draw_notice(Canvas& canvas) const {
    if (_notice.empty()) return;
    // On a dark panel below the buttons, clear of Quit.
    const int w = notice_img_.width() + 40, h = notice_img_.height() + 16;
    const Rect box(width / 2 - w / 2, height - 32 - h, w, h);
    canvas.draw_rect(box, Color(28, 28, 28), 0, 8);
    canvas.draw_rect(box, Color(220, 60, 60), 2, 8);
    canvas.blit(notice_img_, box.x + 20, box.y + 8);
}

}  // namespace mirelune
