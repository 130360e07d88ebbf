#pragma once
// The joining player's lobby: the code is typed or pasted, the client
// transport connects and greets the host, and the screen waits for the
// host's start message.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/color.h"
#include "engine/font.h"
#include "engine/input.h"
#include "engine/rect.h"
#include "ui/focus.h"
#include "ui/host_lobby.h"
#include "ui/screen.h"
#include "ui/translation.h"

namespace mirelune {

class NetworkClient;

class JoinLobby : public Screen {
  public:
    static constexpr const char* PLAYER_NAME = N_("Joueur 2 (vous)");
    static constexpr const char* CAPTION = N_("Mirelune \xE2\x80\x93 Rejoindre une partie");
    static constexpr const char* STATUS_ENTER = N_("Entrez le code fourni par le host");
    static constexpr const char* STATUS_CONNECTING = N_("Connexion en cours\xE2\x80\xA6");
    static constexpr const char* STATUS_CONNECTED = N_("Connect\xC3\xA9 au salon !");
    static constexpr const char* STATUS_HOST_LEFT = N_("Le host a quitt\xC3\xA9 le salon.");

    // The sizes do not decide the window (see open_screen_window). A test may
    // hand in a transport of its own (short timings); it is not connected here.
    JoinLobby(int screen_width, int screen_height, std::shared_ptr<NetworkClient> client = nullptr);
    ~JoinLobby() override;

    void frame() override;

    NetworkClient& client() { return *client_; }
    // The typed text is worth an attempt: not blank, none under way, not connected.
    bool can_connect() const;

    int width = 0, height = 0;  // the window's actual size
    Rect field_rect;            // 560 x 60 at (sw // 2 - 280, sh // 2 - 100)
    Rect connect_rect;          // 240 x 55 centred at (sw // 2, sh // 2 - 5)
    Rect back_rect;             // as on the host lobby

    std::string _input_text;
    bool _input_active = true;
    bool _cursor_visible = true;
    int _cursor_timer = 0;
    int _anim_timer = 0;
    int _anim_dot = 0;
    std::string _status_msg = STATUS_ENTER;
    Color _status_color = C_TEXT_DIM;
    bool _connecting = false;
    bool _connected = false;
    bool _hello_sent = false;
    std::string _host_name = N_("Joueur 1 (host)");
    // The code field (typed on the keyboard or pasted), CONNECTER, Retour.
    FocusRing focus;

    void _try_connect();

  private:
    void handle_key(const InputEvent& e);
    void handle_text(const std::string& utf8);
    void handle_press(int x, int y);
    void leave(int code, bool stop_transport);
    void draw(int mx, int my);
    void draw_field(Canvas& c);

    std::shared_ptr<NetworkClient> client_;
    lobby::Fonts fonts_;
    TextCache text_cache_;
};

}  // namespace mirelune
