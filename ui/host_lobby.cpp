#include "ui/host_lobby.h"

#include <SDL2/SDL.h>

#include <utility>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "net/messages.h"
#include "net/network_host.h"
#include "net/wire.h"

namespace mirelune {

// ---- drawing shared by both lobbies -----------------------------------------

namespace lobby {

Fonts Fonts::load(int code_size) {
    const std::string path = game_path("assets/font/rubik.ttf");
    Fonts f;
    f.title = Font::try_load(path, 72);
    f.body = Font::try_load(path, 28);
    f.label = Font::try_load(path, 20);
    f.status = Font::try_load(path, 22);
    if (!f.title || !f.body || !f.label || !f.status) {
        f.title = Font::default_font(72);
        f.body = Font::default_font(28);
        f.label = Font::default_font(20);
        f.status = Font::default_font(22);
    }
    f.code = Font::default_font(code_size);
    return f;
}

void text_top_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                      int centre_x, int top) {
    const Image& img = cache.get(f, s, col);
    c.blit(img, centre_x - img.width() / 2, top);
}

void text_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                  const Rect& r) {
    const Image& img = cache.get(f, s, col);
    c.blit(img, r.centerx() - img.width() / 2, r.centery() - img.height() / 2);
}

namespace {
void draw_row(Canvas& c, TextCache& cache, const Fonts& fonts, const Rect& row,
              const PlayerRow& p) {
    c.draw_rect(row, ROW_FILL, 0, 6);
    c.draw_rect(row, C_BOX_BORDER, 1, 6);
    c.draw_circle(row.x + 24, row.centery(), 7, p.dot_color);
    // A peer's name can be any length: render no more than the row can show (a
    // huge text would need a huge surface) and keep it inside its row, clear of the tag.
    const Image& tag = cache.get(fonts.label, p.tag, p.tag_color);
    const int tag_x = row.right() - 16 - tag.width();
    const std::optional<Rect> old_clip = c.clip();
    c.set_clip(Rect(row.x + 44, row.y, std::max(0, tag_x - 12 - (row.x + 44)), row.h));
    const Image& name = cache.get(fonts.body, utf8_prefix(p.name, 48), p.name_color);
    c.blit(name, row.x + 44, row.centery() - name.height() / 2);
    c.set_clip(old_clip);
    c.blit(tag, tag_x, row.centery() - tag.height() / 2);
}
}  // namespace

void draw_player_table(Canvas& c, TextCache& cache, const Fonts& fonts, int sw, int top,
                       const PlayerRow& first, const PlayerRow& second) {
    const int left = sw / 2 - TABLE_W / 2;
    c.blit(cache.get(fonts.label, "JOUEURS", C_TEXT_DIM), left, top - 28);
    c.draw_line(left, top - 6, left + TABLE_W, top - 6, C_SEP);
    draw_row(c, cache, fonts, Rect(left, top, TABLE_W, ROW_H), first);
    draw_row(c, cache, fonts, Rect(left, top + ROW_STEP, TABLE_W, ROW_H), second);
}

Rect back_rect(int sw, int sh) {
    Rect r(0, 0, 180, 50);
    r.set_center(sw / 2, sh - 40);
    return r;
}

void draw_back_button(Canvas& c, TextCache& cache, const Fonts& fonts, const Rect& r, int mx,
                      int my) {
    c.draw_rect(r, r.collidepoint(mx, my) ? BACK_HOVER : BACK_FILL, 0, 8);
    text_centred(c, cache, fonts.label, "Retour", C_TEXT_DIM, r);
}

std::string dots(int anim_dot) {
    return std::string(static_cast<size_t>(anim_dot) + 1, '.');
}

}  // namespace lobby

// ---- host lobby ---------------------------------------------------------------

HostLobby::HostLobby(int /*screen_width*/, int /*screen_height*/, std::shared_ptr<NetworkHost> host)
    : host_(host ? std::move(host) : std::make_shared<NetworkHost>()) {
    next_screen = 4;
    is_host = true;
    Window& win = open_screen_window(CAPTION);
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
}

HostLobby::~HostLobby() = default;

void HostLobby::leave(int code, bool stop_transport) {
    if (stop_transport) host_->stop();
    next_screen = code;
    running = false;
}

void HostLobby::frame() {
    const InputSnapshot in = input().poll();

    if (++_anim_timer >= 30) {
        _anim_timer = 0;
        _anim_dot = (_anim_dot + 1) % 3;
    }
    // Ready as soon as the connection is accepted, before any greeting.
    if (!_client_ready && host_->client_joined()) _client_ready = true;
    for (const Message& m : host_->take_messages()) {
        if (message_type(m) != HelloMsg::TYPE) continue;
        // The name is drawn: no control character of the peer's reaches the screen.
        _client_name = printable(HelloMsg::from_json(m).name);
        _client_ready = true;
    }

    draw(in.mouse_x, in.mouse_y);

    // The first event that leaves decides, except that closing the window
    // always quits.
    for (const InputEvent& e : in.events) {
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

void HostLobby::draw(int mx, int my) {
    Canvas& c = Window::instance().canvas();
    TextCache& tc = text_cache_;
    const int sw = width, sh = height;
    const int cx = sw / 2;

    c.fill(C_BG);
    lobby::text_top_centred(c, tc, fonts_.title, "SALON", C_ACCENT, cx, 40);
    lobby::text_top_centred(c, tc, fonts_.label, "CODE DE CONNEXION", C_TEXT_DIM, cx, sh / 2 - 220);

    const Rect box(cx - 300, sh / 2 - 192, 600, 70);
    c.draw_rect(box, C_BOX_BG, 0, 8);
    c.draw_rect(box, C_ACCENT, 2, 8);
    lobby::text_centred(c, tc, fonts_.code, _code, C_TEXT, box);

    lobby::text_top_centred(c, tc, fonts_.label, "Communiquez ce code au joueur distant",
                            C_TEXT_DIM, cx, sh / 2 - 110);

    const int top = sh / 2 - 60;
    const lobby::PlayerRow me{PLAYER_1_NAME, C_TEXT, C_ONLINE, "HOST", C_ACCENT};
    const lobby::PlayerRow peer =
        _client_ready ? lobby::PlayerRow{_client_name, C_TEXT, C_ONLINE, "PR\xC3\x8AT", C_ONLINE}
                      : lobby::PlayerRow{_client_name, C_TEXT_DIM, lobby::DOT_GREY, "\xE2\x80\xA6",
                                         C_TEXT_DIM};
    lobby::draw_player_table(c, tc, fonts_, sw, top, me, peer);

    if (!_client_ready)
        lobby::text_top_centred(c, tc, fonts_.status,
                                "En attente du joueur 2" + lobby::dots(_anim_dot), C_TEXT_DIM, cx,
                                top + 164);

    c.draw_rect(start_rect, _client_ready ? C_ACCENT : lobby::BUTTON_DISABLED, 0, 10);
    lobby::text_centred(c, tc, fonts_.body, "START",
                        _client_ready ? lobby::LABEL_BLACK : C_TEXT_DIM, start_rect);
    lobby::draw_back_button(c, tc, fonts_, back_rect, mx, my);
}

}  // namespace mirelune
