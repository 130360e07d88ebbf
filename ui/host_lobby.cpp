/*
 * Runs the host's waiting room from the opening of the transport until the player starts, goes
 * back or quits. Each frame polls input, updates the joiner's state, draws, and only then decides
 * whether to leave, so the picture and the START test rest on the same _client_ready. The exits go
 * through leave, which records the next screen and clears running. The transport is stopped on
 * each exit except the one to the map screen, which goes on using the connection.
 */
#include "ui/host_lobby.h"

#include <SDL2/SDL.h>

#include <utility>

#include "engine/clock.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "net/messages.h"
#include "net/network_host.h"
#include "net/wire.h"
#include "ui/translation.h"

namespace mirelune {

// draw compares the name with PLAYER_2_NAME but translates the literal, so the build must fail if
// the two ever differ.
static_assert(std::string_view(PLAYER_2_NAME) == "Joueur 2",
              "the catalogues hold the default name");

// ---- host lobby ---------------------------------------------------------------

HostLobby::HostLobby(int /*screen_width*/, int /*screen_height*/, std::shared_ptr<NetworkHost> host)
    : host_(host ? std::move(host) : std::make_shared<NetworkHost>()) {
    next_screen = 4;
    is_host = true;
    Window& win = open_screen_window(tr(CAPTION));
    width = win.width();
    height = win.height();
    win.canvas().fill(C_BG);
    fonts_ = lobby::Fonts::load(32);

    network = host_;
    // Before the first frame: the player sees the code at once.
    _code = host_->start();
    _client_name = PLAYER_2_NAME;

    start_rect = Rect(0, 0, 280, 60);
    start_rect.set_center(width / 2, height - 100);
    back_rect = lobby::back_rect(width, height);
    drop_queued_presses();
}

HostLobby::~HostLobby() = default;

void HostLobby::leave(int code, bool stop_transport) {
    if (stop_transport) host_->stop();
    next_screen = code;
    running = false;
}

void HostLobby::frame() {
    const InputSnapshot in = input().poll();

    // The dots step on every 30th frame, with _anim_dot going 0, 1, 2 and back to 0.
    if (++_anim_timer >= 30) {
        _anim_timer = 0;
        _anim_dot = (_anim_dot + 1) % 3;
    }
    // Runs before the pad and mouse decisions below, so START answers to this frame's connection
    // state.
    track_client();
    if (!_notice.empty() && now_ms() - _notice_since >= NOTICE_MS) _notice.clear();

    const FocusNav nav = focus.read(in);
    focus.move(nav.step(), 2);
    // Must stay a reference: the test for the back button below compares addresses, not
    // rectangles.
    const Rect& focused = focus.index == 0 ? start_rect : back_rect;
    draw(in.mouse_x, in.mouse_y);
    if (in.pad_active) draw_focus_outline(Window::instance().canvas(), focused);
    // Activating START with no joiner does nothing. Leaving here does not end the frame: the
    // events are still scanned for a Quit.
    if (nav.back || (nav.activate && &focused == &back_rect))
        leave(0, true);
    else if (nav.activate && _client_ready)
        leave(7, false);

    // The first event that leaves decides, except that closing the window
    // always quits.
    for (const InputEvent& e : in.events) {
        // Tested before running, so -1 replaces a code set earlier in the frame. The transport may
        // then be stopped a second time, which stop has to allow.
        if (e.type == EventType::Quit) {
            leave(-1, true);
            break;
        }
        if (!running) continue;
        if (e.type == EventType::KeyDown && e.key == SDLK_ESCAPE) {
            leave(0, true);
        } else if (e.type == EventType::MouseButtonDown && e.button == SDL_BUTTON_LEFT) {
            if (back_rect.collidepoint(e.x, e.y))
                leave(0, true);
            else if (_client_ready && start_rect.collidepoint(e.x, e.y))
                leave(7, false);  // the map screen needs the transport running
        }
    }
    Window::instance().present();
}

// Empties the transport's messages each frame and keeps only the greeting's name; readiness comes
// from connected() alone.
void HostLobby::track_client() {
    for (const Message& m : host_->take_messages()) {
        if (message_type(m) != HelloMsg::TYPE) continue;
        // The name is drawn: no control character of the peer's reaches the screen.
        _client_name = printable(HelloMsg::from_json(m).name);
    }
    // Ready as soon as the connection is accepted, before any greeting; the greeting of a
    // joiner already gone does not bring him back.
    const bool present = host_->connected();
    // True only on the frame the connection is lost, since _client_ready is cleared just below;
    // the log line is written once per departure.
    if (_client_ready && !present) {
        log_line("[NET][HOST] le joueur 2 a quitte le salon, le code reste valable");
        _client_name = PLAYER_2_NAME;
    }
    _client_ready = present;
}

void HostLobby::show_notice(const std::string& text) {
    // Translated here once, so draw shows the stored text as it is.
    _notice = tr(text);
    _notice_since = now_ms();
}

void HostLobby::draw(int mx, int my) {
    Canvas& c = Window::instance().canvas();
    TextCache& tc = text_cache_;
    const int sw = width, sh = height;
    const int cx = sw / 2;

    c.fill(C_BG);
    lobby::text_top_centred(c, tc, fonts_.title, tr("SALON"), C_ACCENT, cx, 40);
    lobby::text_top_centred(c, tc, fonts_.label, tr("CODE DE CONNEXION"), C_TEXT_DIM, cx,
                            sh / 2 - 220);

    // With a window 720 high the box covers y 168 to 238, between its caption at 140 and the hint
    // at 245; the player table starts at 300.
    const Rect box(cx - 300, sh / 2 - 192, 600, 70);
    c.draw_rect(box, C_BOX_BG, 0, 8);
    c.draw_rect(box, C_ACCENT, 2, 8);
    lobby::text_centred(c, tc, fonts_.code, _code, C_TEXT, box);

    // 5 px above its first place, so that its descenders keep clear of "JOUEURS".
    lobby::text_top_centred(c, tc, fonts_.label, tr("Communiquez ce code au joueur distant"),
                            C_TEXT_DIM, cx, sh / 2 - 115);

    const int top = sh / 2 - 60;
    const lobby::PlayerRow me{tr(PLAYER_1_NAME), C_TEXT, C_ONLINE, tr("HOST"), C_ACCENT};
    // The greeting's name is the peer's own, shown as sent; only the default is ours.
    const std::string shown_name =
        _client_name == PLAYER_2_NAME ? tr(N_("Joueur 2")) : _client_name;
    const lobby::PlayerRow peer =
        _client_ready
            ? lobby::PlayerRow{shown_name, C_TEXT, C_ONLINE, tr("PR\xC3\x8AT"), C_ONLINE}
            : lobby::PlayerRow{shown_name, C_TEXT_DIM, lobby::DOT_GREY, "\xE2\x80\xA6", C_TEXT_DIM};
    lobby::draw_player_table(c, tc, fonts_, sw, top, me, peer);

    // The notice hides the waiting line until frame clears it; once a joiner is ready, neither is
    // drawn.
    if (!_client_ready && !_notice.empty())
        lobby::text_top_centred(c, tc, fonts_.status, _notice, lobby::ERROR_RED, cx, top + 164);
    else if (!_client_ready)
        lobby::text_top_centred(c, tc, fonts_.status,
                                tr("En attente du joueur 2") + lobby::dots(_anim_dot), C_TEXT_DIM,
                                cx, top + 164);

    // Uses the same flag that frame checks before leaving, so the button looks enabled exactly
    // when a press on it would start.
    c.draw_rect(start_rect, _client_ready ? C_ACCENT : lobby::BUTTON_DISABLED, 0, 10);
    lobby::text_centred(c, tc, fonts_.body, tr("START"),
                        _client_ready ? lobby::LABEL_BLACK : C_TEXT_DIM, start_rect);
    lobby::draw_back_button(c, tc, fonts_, back_rect, mx, my);
}

}  // namespace mirelune
