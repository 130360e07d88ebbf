#pragma once
// The drawing both lobby screens share: fonts, the player table, the Retour button.
#include <string>

#include "engine/color.h"
#include "engine/font.h"
#include "engine/rect.h"
#include "engine/window.h"
#include "ui/palette.h"
#include "ui/text_draw.h"

namespace mirelune {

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

// The join code's face (DejaVu Sans Mono).
inline constexpr const char* CODE_FONT = "assets/font/mono.ttf";

// Game font at 72/28/20/22 px, all of them the default font when the game font is missing, and
// the code's own face, which has no fallback (a missing file ends the game naming it).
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

// The screens' centring helpers (ui/text_draw.h), named here for the lobbies' drawing.
using mirelune::text_centred;
using mirelune::text_top_centred;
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

}  // namespace mirelune
