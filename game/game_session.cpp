// Around a game: the records it counts in, "Rejouer" on the game-over screen, and the pause of a
// single-player game (the world is simply not stepped, so no timer of the rules runs).
#include "engine/clock.h"
#include "engine/window.h"
#include "game/command_mappers.h"
#include "game/game.h"
#include "ui/button.h"
#include "ui/settings.h"
#include "ui/settings_manager.h"
#include "ui/text_draw.h"
#include "ui/translation.h"

namespace mirelune {

namespace {
constexpr Color RECORD_GOLD{255, 215, 90};
constexpr Color PAUSE_TEXT{230, 230, 230};
}  // namespace

// ---- records ----------------------------------------------------------------

Record_mode Game::record_mode() const {
    if (!network) return Record_mode::solo;
    // A network game whose role is not set yet counts as the host's.
    return is_host.value_or(true) ? Record_mode::coop_host : Record_mode::coop_client;
}

// The flag goes up before the work, so repeated calls on the game-over screen count the game once.
// The best round is read back after add_game, so that it takes this game into account.
void Game::_record_if_over() {
    if (!game_over || recorded) return;
    recorded = true;
    Records_store store(records_path);
    new_record = store.add_game(info.code, record_mode(), round.round, kill_counter, world_ms());
    best_round = store.get(info.code, record_mode()).best_round;
    store.save();
}

// ---- game-over buttons ----------------------------------------------------------

Rect Game::replay_button() const {
    // To the right of "Back to menu", which keeps its place.
    const Rect back = game_over_button();
    Rect button(0, 0, back.w, back.h);
    // Moving the centre by one width plus 20 leaves a gap of 20 pixels. A button 200 wide centred
    // on 400 ends at 500; this one is centred on 620 and starts at 520.
    button.set_center(back.centerx() + back.w + 20, back.centery());
    return button;
}

bool Game::replay_button_pressed(const std::vector<std::pair<int, int>>& presses) const {
    // Without this test a press on the empty place beside the menu button would start a new game.
    if (!offers_replay()) return false;
    const Rect button = replay_button();
    for (const auto& [x, y] : presses)
        if (button.collidepoint(x, y)) return true;
    return false;
}

Rect Game::_over_focused_button() const {
    // Index 1 counts only while the replay is offered; otherwise the focus falls back on the menu
    // button, which is there in both cases.
    return offers_replay() && _over_focus.index == 1 ? replay_button() : game_over_button();
}

// Nothing is reset in place: this game is left in the usual way, then its loop ends with the same
// map selected for the next one.
void Game::_play_again() {
    _on_leave();
    selected_map = info.code;
    next_screen = 1;
    running = false;
}

void Game::_draw_over_extras() const {
    Canvas& canvas = Window::instance().canvas();
    const int sw = screen_width, sh = screen_height;
    if (offers_replay()) _draw_over_button(replay_button(), tr("Rejouer"));
    if (frame_input.pad_active) draw_focus_outline(canvas, _over_focused_button());
    if (!recorded) return;
    // Under the buttons, so that every line above keeps its place.
    draw_text_centered(record_font_,
                       tr_fill("Meilleur round : {round}", {{"round", std::to_string(best_round)}}),
                       Color(230, 230, 230), sw / 2, sh / 2 + 172);
    if (new_record)
        draw_text_centered(record_font_, tr("Nouveau record !"), RECORD_GOLD, sw / 2, sh / 2 + 206);
}

// ---- pause ----------------------------------------------------------------------

void Game::pause() {
    // A second call must not move _paused_at, or resume() would count too short a pause.
    if (paused) return;
    paused = true;
    _paused_at = now_ms();
    _pause_focus.index = 0;
    sound->pause_all();
}

void Game::resume() {
    if (!paused) return;
    paused = false;
    _pause_shot = Image();
    // The tutorial's closing banner counts on the wall clock: it shows as long as it would have.
    tutorial._done_timer += now_ms() - _paused_at;
    sound->resume_all();
}

// A tap is known only at the release: while Start is down this notes when it went down and answers
// false. A hold of START_HOLD_MS or more is no tap, since holding Start is the way to leave. -1
// means not held, and a pad unplugged while held counts as a release.
bool Game::_start_tapped(const InputSnapshot& in) {
    const bool held = in.pad.connected && in.pad.held(PAD_START);
    if (held) {
        if (_pause_start_since < 0) _pause_start_since = now_ms();
        return false;
    }
    if (_pause_start_since < 0) return false;
    const bool tap = now_ms() - _pause_start_since < START_HOLD_MS;
    _pause_start_since = -1;
    return tap;
}

bool Game::_pause_key(SDL_Keycode key) const {
    if (key == SDLK_PAUSE) return true;
    // A pause key bound to a way of moving too moves, and only moves.
    const Controls& c = controls;
    return key == c.pause && key != c.up && key != c.down && key != c.left && key != c.right;
}

bool Game::_pause_asked(const InputSnapshot& in) {
    // Called on every read, before the events, because it keeps the press's start from one frame
    // to the next.
    bool asked = _start_tapped(in);
    for (const InputEvent& e : in.events) {
        if (e.type == EventType::FocusLost) asked = true;
        if (e.type == EventType::KeyDown && _pause_key(e.key)) asked = true;
    }
    return asked;
}

Rect Game::pause_button(int i) const {
    Rect button(0, 0, 320, 64);
    button.set_center(screen_width / 2, screen_height / 2 + i * 80);
    return button;
}

void Game::_paused_input() {
    const InputSnapshot& in = frame_input;
    // Escape leaves, paused or not; Start held for its second too.
    if (_leave_held(in)) {
        _leave_to_menu();
        return;
    }
    const FocusNav nav = _pause_focus.read(in);
    _pause_focus.move(nav.step(), PAUSE_BUTTONS);
    int chosen = -1;  // 0 resume, 1 settings, 2 menu
    if (_start_tapped(in) || nav.back) chosen = 0;
    if (nav.activate) chosen = _pause_focus.index;
    for (const InputEvent& e : in.events) {
        if (e.type == EventType::Quit) {
            running = false;
            next_screen = -1;
            return;
        }
        if (e.type != EventType::KeyDown) continue;
        if (e.key == SDLK_ESCAPE) {
            _leave_to_menu();
            return;
        }
        if (_pause_key(e.key)) chosen = 0;
        if (e.key == SDLK_UP || e.key == SDLK_DOWN)
            _pause_focus.move(e.key == SDLK_UP ? -1 : 1, PAUSE_BUTTONS);
        if (e.key == SDLK_RETURN || e.key == SDLK_KP_ENTER) chosen = _pause_focus.index;
    }
    for (const Press& p : left_presses(in))
        for (int i = 0; i < PAUSE_BUTTONS; ++i)
            if (pause_button(i).collidepoint(p.x, p.y)) chosen = i;
    if (chosen == 0) resume();
    if (chosen == 1) _open_settings();
    if (chosen == 2) _leave_to_menu();
}

void Game::_open_settings() {
    Window& win = Window::instance();
    const bool fullscreen = win.fullscreen();
    Settings settings(screen_width, screen_height);
    settings.run();
    if (settings.next_screen == -1) {
        running = false;
        next_screen = -1;
        return;
    }
    // The game keeps its window (its view was laid out for it): a new size or mode, saved,
    // applies from the next screen.
    win.open(screen_width, screen_height, fullscreen, "Mirelune");
    controls = stored_controls();
    tutorial.set_move_keys(controls.up, controls.left, controls.down, controls.right);
    weapon_hud = Weapon_hud();  // its texts, in the language now chosen
    drop_queued_presses();
}

bool Game::_draw_paused_picture() {
    Canvas& canvas = Window::instance().canvas();
    constexpr int64_t KEEP_ALIVE_MS = 1000;
    const double ring = _start_ring_shown() ? _start_hold_progress() : 0.0;
    const Pause_look look{
        frame_input.mouse_x, frame_input.mouse_y, _pause_focus.index, static_cast<int>(ring * 1000),
        canvas.width(),      canvas.height(),     _pause_variant(),   frame_input.pad_active};
    const int64_t now = now_ms();
    const bool shot_fits = _pause_shot && _pause_shot.width() == canvas.width() &&
                           _pause_shot.height() == canvas.height();
    if (shot_fits && look == _pause_shown && now - _pause_drawn_at < KEEP_ALIVE_MS) return false;
    if (shot_fits) {
        canvas.blit(_pause_shot, 0, 0);
        if (ring > 0) _draw_start_hold_ring();
    } else {
        draw_frame();
        // Start's ring is kept out of the picture: it goes with the hold.
        if (ring <= 0) _pause_shot = canvas.read_pixels();
    }
    draw_overlays();
    _pause_shown = look;
    _pause_drawn_at = now;
    return true;
}

void Game::draw_pause() const {
    Canvas& canvas = Window::instance().canvas();
    const int sw = screen_width, sh = screen_height;
    canvas.draw_rect(Rect(0, 0, sw, sh), Color(0, 0, 0, 160));
    draw_text_centered(over_title_font_, tr("PAUSE"), PAUSE_TEXT, sw / 2, sh / 2 - 110);
    const char* labels[] = {N_("Reprendre"), N_("Settings"), N_("Menu principal")};
    for (int i = 0; i < PAUSE_BUTTONS; ++i) {
        const Rect button = pause_button(i);
        const bool hover = button.collidepoint(frame_input.mouse_x, frame_input.mouse_y);
        canvas.draw_rect(button, hover ? Color(70, 70, 70) : Color(30, 30, 30), 0, 8);
        canvas.draw_rect(button, PAUSE_TEXT, 2, 8);
        draw_text_centered(over_button_font_, tr(labels[i]), PAUSE_TEXT, button.centerx(),
                           button.centery());
    }
    if (frame_input.pad_active) draw_focus_outline(canvas, pause_button(_pause_focus.index));
}

}  // namespace mirelune
