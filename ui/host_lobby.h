#pragma once
// The host's lobby: starts the host transport, shows the join code and the
// two players, and leads to the host's map selection once a client is in.
// Also holds the drawing both lobby screens share (fonts, player table,
// Retour button).
#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/font.h"
#include "engine/rect.h"
#include "engine/window.h"
#include "ui/button.h"
#include "ui/screen.h"

namespace mirelune {

class NetworkHost;

namespace lobby {

inline constexpr Color ERROR_RED{220, 60, 60};
inline constexpr Color ROW_FILL{25, 25, 25};
inline constexpr Color DOT_GREY{80, 80, 80};
inline constexpr Color BUTTON_DISABLED{50, 50, 50};
inline constexpr Color BACK_FILL{40, 40, 40};
inline constexpr Color BACK_HOVER{65, 65, 65};
inline constexpr Color LABEL_BLACK{0, 0, 0};

inline constexpr int TABLE_W = 560;
inline constexpr int ROW_H = 64;
inline constexpr int ROW_STEP = 72;

// Game font at 72/28/20/22 px and the default font for the code; all of them
// the default font when the game font is missing.
struct Fonts {
    Font title, body, label, status, code;
    static Fonts load(int code_size);
};

struct PlayerRow {
    std::string name;
    Color name_color;
    Color dot_color;
    std::string tag;
    Color tag_color;
};

// Draws text with its top edge at `top`, centred on `centre_x`.
void text_top_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                      int centre_x, int top);
// Draws text centred on `r` (both directions).
void text_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                  const Rect& r);
// The "JOUEURS" header, its separator and two rows, left edge sw // 2 - 280, top `top`.
void draw_player_table(Canvas& c, TextCache& cache, const Fonts& fonts, int sw, int top,
                       const PlayerRow& first, const PlayerRow& second);
// Retour, 180 x 50 centred at (sw // 2, sh - 40); lighter while hovered.
Rect back_rect(int sw, int sh);
void draw_back_button(Canvas& c, TextCache& cache, const Fonts& fonts, const Rect& r, int mx,
                      int my);
// "." repeated 1 to 3 times, for the waiting animation.
std::string dots(int anim_dot);

}  // namespace lobby

class HostLobby : public Screen {
  public:
    static constexpr const char* PLAYER_1_NAME = "Joueur 1 (vous)";
    static constexpr const char* CAPTION = "Mirelune \xE2\x80\x93 Salon Host";

    // The sizes do not decide the window (see open_screen_window). A test may
    // hand in a transport of its own (short timings); it is started here.
    HostLobby(int screen_width, int screen_height, std::shared_ptr<NetworkHost> host = nullptr);
    ~HostLobby() override;

    void frame() override;

    NetworkHost& host() { return *host_; }

    int width = 0, height = 0;  // the window's actual size
    Rect start_rect;            // 280 x 60, centred at (sw // 2, sh - 100)
    Rect back_rect;             // 180 x 50, centred at (sw // 2, sh - 40)
    std::string _code;
    std::string _client_name;
    bool _client_ready = false;
    int _anim_timer = 0;
    int _anim_dot = 0;

  private:
    void draw(int mx, int my);
    void leave(int code, bool stop_transport);

    std::shared_ptr<NetworkHost> host_;
    lobby::Fonts fonts_;
    TextCache text_cache_;
};

}  // namespace mirelune
