#pragma once
// The host's lobby: starts the host transport, shows the join code and the
// two players, and leads to the host's map selection once a client is in.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/font.h"
#include "engine/rect.h"
#include "engine/window.h"
#include "ui/button.h"
#include "ui/focus.h"
#include "ui/lobby_widgets.h"
#include "ui/screen.h"
#include "ui/translation.h"

namespace mirelune {

class NetworkHost;

class HostLobby : public Screen {
  public:
    static constexpr const char* PLAYER_1_NAME = N_("Joueur 1 (vous)");
    static constexpr const char* CAPTION = N_("Mirelune \xE2\x80\x93 Salon Host");

    // The sizes do not decide the window (see open_screen_window). A test may
    // hand in a transport of its own (short timings); it is started here.
    HostLobby(int screen_width, int screen_height, std::shared_ptr<NetworkHost> host = nullptr);
    ~HostLobby() override;

    void frame() override;
    // Why the lobby came back (the joiner left the host's map list): shown in place of the
    // waiting line for NOTICE_MS.
    void show_notice(const std::string& text) override;

    NetworkHost& host() { return *host_; }

    int width = 0, height = 0;  // the window's actual size
    Rect start_rect;            // 280 x 60, centred at (sw // 2, sh - 100)
    Rect back_rect;             // 180 x 50, centred at (sw // 2, sh - 40)
    std::string _code;
    std::string _client_name;
    bool _client_ready = false;
    std::string _notice;
    int64_t _notice_since = 0;
    int _anim_timer = 0;
    int _anim_dot = 0;
    FocusRing focus;  // START, Retour

  private:
    // Ready while a joiner's session is open: one who leaves or is dropped frees the slot.
    void track_client();
    void draw(int mx, int my);
    void leave(int code, bool stop_transport);

    std::shared_ptr<NetworkHost> host_;
    lobby::Fonts fonts_;
    TextCache text_cache_;
};

}  // namespace mirelune
