#include "ui/join_lobby.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/utf8.h"
#include "net/messages.h"
#include "net/network_client.h"
#include "ui/join_text.h"
#include "ui/translation.h"

namespace mirelune {

namespace {
// The transport's failure texts are its own, in French without accents; shown, they are
// translated, with what follows a known opening (a character, a system message) kept as given.
std::string shown_error(const std::string& text) {
    static constexpr std::pair<const char*, const char*> OPENINGS[] = {
        {"Code invalide : ", N_("Code invalide : {detail}")},
        {"Erreur reseau : ", N_("Erreur reseau : {detail}")},
        {"Handshake WS echoue : ", N_("Handshake WS echoue : {detail}")},
        {"URI invalide : ", N_("URI invalide : {detail}")},
    };
    // The texts the lobby and the join code give whole.
    static constexpr const char* WHOLE[] = {
        N_("Code vide."),
        N_("Code invalide : nombre trop grand pour \xC3\xAAtre converti"),
        N_("Connexion refusee - verifiez le code."),
        N_("Connexion expiree - verifiez que vous etes sur le meme reseau."),
    };
    for (const char* w : WHOLE)
        if (text == w) return tr(w);
    for (const auto& [opening, msgid] : OPENINGS) {
        const std::string_view o(opening);
        if (text.compare(0, o.size(), o) == 0)
            return tr_fill(msgid, {{"detail", text.substr(o.size())}});
    }
    return tr(text);
}
}  // namespace

namespace {

// Longest text rendered whole in the code field; the middle of a longer one is
// rendered instead, so a huge paste never asks for a huge surface.
constexpr size_t FIELD_RENDER_MAX = 512;

}  // namespace

using join_text::middle_code_points;
using join_text::pop_code_point;

// ---- screen -------------------------------------------------------------------------

JoinLobby::JoinLobby(int /*screen_width*/, int /*screen_height*/,
                     std::shared_ptr<NetworkClient> client)
    : client_(client ? std::move(client) : std::make_shared<NetworkClient>()) {
    next_screen = 5;
    is_host = false;
    Window& win = open_screen_window(tr(CAPTION));
    width = win.width();
    height = win.height();
    win.canvas().fill(C_BG);
    fonts_ = lobby::Fonts::load(30);
    network = client_;

    field_rect = Rect(width / 2 - 280, height / 2 - 100, 560, 60);
    connect_rect = Rect(0, 0, 240, 55);
    // 9 px below its first place, clear of the code field above it.
    connect_rect.set_center(width / 2, height / 2 - 5);
    back_rect = lobby::back_rect(width, height);
    // Typed characters arrive as text events.
    input().start_text_input();
    drop_queued_presses();
}

JoinLobby::~JoinLobby() {
    input().stop_text_input();
}

bool JoinLobby::can_connect() const {
    return !_connecting && !_connected && !join_text::trim(_input_text).empty();
}

void JoinLobby::leave(int code, bool stop_transport) {
    if (stop_transport) client_->stop();
    next_screen = code;
    running = false;
}

void JoinLobby::_try_connect() {
    const std::string code = join_text::trim(_input_text);
    if (code.empty()) return;
    _connecting = true;
    _status_msg = STATUS_CONNECTING;
    _status_color = C_TEXT_DIM;
    // A code that cannot be read fails inside connect(); the next frame shows why.
    client_->connect(code);
}

void JoinLobby::frame() {
    const InputSnapshot in = input().poll();

    if (++_cursor_timer >= 30) {
        _cursor_timer = 0;
        _cursor_visible = !_cursor_visible;
    }
    if (++_anim_timer >= 30) {
        _anim_timer = 0;
        _anim_dot = (_anim_dot + 1) % 3;
    }

    // The transport turns `connecting` false only once the outcome is in place.
    if (_connecting && !client_->connecting()) {
        _connecting = false;
        if (client_->connected()) {
            _connected = true;
            _status_msg = STATUS_CONNECTED;
            _status_color = C_ONLINE;
            if (!_hello_sent) {
                client_->send(HelloMsg{}.to_json());
                _hello_sent = true;
            }
        } else if (const auto err = client_->error()) {
            _status_msg = *err;
            _status_color = lobby::ERROR_RED;
        }
    }
    // A host who leaves his lobby (or a connection that drops) must not leave this player
    // waiting for a start that cannot come: back to the code field, the code kept for a new
    // attempt, which greets again.
    if (_connected && !client_->connected()) {
        _connected = false;
        _hello_sent = false;
        _status_msg = STATUS_HOST_LEFT;
        _status_color = lobby::ERROR_RED;
        log_line("[NET][CLIENT] le host a quitte le salon");
    }

    // Taken every frame, connected or not, so that nothing piles up while the screen waits.
    for (const Message& m : client_->take_messages()) {
        if (!_connected || message_type(m) != StartMsg::TYPE) continue;
        const StartMsg start = StartMsg::from_json(m);
        selected_map = start.map;
        client_->set_rejoin_token(start.token.value_or(""));
        if (running) leave(6, false);  // the co-op game takes the transport over
    }

    const FocusNav nav = focus.read(in);
    focus.move(nav.step(), 3);
    const Rect* const controls[] = {&field_rect, &connect_rect, &back_rect};
    const Rect& focused = *controls[focus.index];
    draw(in.mouse_x, in.mouse_y);
    if (in.pad_active) draw_focus_outline(Window::instance().canvas(), focused);
    if (running && nav.back) leave(0, true);
    // A is a click on the focused control.
    if (running && nav.activate) handle_press(focused.centerx(), focused.centery());

    for (const InputEvent& e : in.events) {
        if (e.type == EventType::Quit) {
            // Closing the window quits, whatever else this frame decided.
            leave(-1, true);
            break;
        }
        if (!running) continue;
        if (e.type == EventType::KeyDown)
            handle_key(e);
        else if (e.type == EventType::TextInput)
            handle_text(e.text);
        else if (e.type == EventType::MouseButtonDown && e.button == SDL_BUTTON_LEFT)
            handle_press(e.x, e.y);
    }
    Window::instance().present();
}

void JoinLobby::handle_key(const InputEvent& e) {
    if (e.key == SDLK_ESCAPE) {
        leave(0, true);
        return;
    }
    // Editing still works during an attempt, but not once connected.
    if (!_input_active || _connected) return;
    if (e.key == SDLK_BACKSPACE) {
        pop_code_point(_input_text);
    } else if (e.key == SDLK_RETURN || e.key == SDLK_KP_ENTER) {
        if (!_connecting) _try_connect();
    } else if (e.key == SDLK_v && (e.mod & KMOD_CTRL)) {
        // Pasted whole and unfiltered: the surrounding white space goes when
        // the attempt starts.
        std::string pasted = join_text::valid_utf8(input().clipboard_text());
        while (!pasted.empty() && pasted.back() == '\0') pasted.pop_back();
        _input_text += pasted;
    }
}

void JoinLobby::handle_text(const std::string& utf8) {
    if (!_input_active || _connected) return;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t n = decode_utf8(utf8, i, cp);
        if (n == 0) {
            ++i;
            continue;
        }
        if (join_text::accepts(cp)) _input_text.append(utf8, i, n);
        i += n;
    }
}

void JoinLobby::handle_press(int x, int y) {
    if (back_rect.collidepoint(x, y)) {
        leave(0, true);
        return;
    }
    if (connect_rect.collidepoint(x, y) && !_connecting && !_connected) _try_connect();
    // A click anywhere else, CONNECTER included, takes the focus from the field.
    _input_active = field_rect.collidepoint(x, y);
}

void JoinLobby::draw(int mx, int my) {
    Canvas& c = Window::instance().canvas();
    TextCache& tc = text_cache_;
    const int sw = width, sh = height;
    const int cx = sw / 2;

    c.fill(C_BG);
    lobby::text_top_centred(c, tc, fonts_.title, tr("REJOINDRE"), C_ACCENT, cx, 40);
    lobby::text_top_centred(c, tc, fonts_.label, tr("CODE DE CONNEXION"), C_TEXT_DIM, cx,
                            sh / 2 - 130);
    draw_field(c);

    const bool enabled = can_connect();
    c.draw_rect(connect_rect, enabled ? C_ACCENT : lobby::BUTTON_DISABLED, 0, 8);
    lobby::text_centred(c, tc, fonts_.body, tr("CONNECTER"),
                        enabled ? lobby::LABEL_BLACK : C_TEXT_DIM, connect_rect);

    lobby::text_top_centred(c, tc, fonts_.status, shown_error(_status_msg), _status_color, cx,
                            sh / 2 + 55);

    if (_connected) {
        const int top = sh / 2 + 110;
        const lobby::PlayerRow host{tr(_host_name), C_TEXT, C_ONLINE, tr("HOST"), C_ACCENT};
        const lobby::PlayerRow me{tr(PLAYER_NAME), C_TEXT, C_ONLINE, tr("PR\xC3\x8AT"), C_ONLINE};
        lobby::draw_player_table(c, tc, fonts_, sw, top, host, me);
        lobby::text_top_centred(c, tc, fonts_.status,
                                tr("En attente du lancement par le host") + lobby::dots(_anim_dot),
                                C_TEXT_DIM, cx, top + 150);  // clear of Retour
    }
    lobby::draw_back_button(c, tc, fonts_, back_rect, mx, my);
}

void JoinLobby::draw_field(Canvas& c) {
    const Rect& f = field_rect;
    c.draw_rect(f, C_BOX_BG, 0, 8);
    c.draw_rect(f, _input_active ? C_ACCENT : C_BOX_BORDER, 2, 8);

    std::string shown = _input_text;
    if (_input_active && _cursor_visible) shown += "|";
    if (shown.size() > FIELD_RENDER_MAX) shown = middle_code_points(shown, FIELD_RENDER_MAX);
    const Image& img = text_cache_.get(fonts_.code, shown, C_TEXT);
    // Centred, so a text wider than the field shows its middle part.
    const std::optional<Rect> old_clip = c.clip();
    c.set_clip(Rect(f.x + 6, f.y + 2, f.w - 12, f.h - 4));
    c.blit(img, f.centerx() - img.width() / 2, f.centery() - img.height() / 2);
    c.set_clip(old_clip);
}

}  // namespace mirelune
