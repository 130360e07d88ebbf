#pragma once
// The colours the screens and the HUD share.
#include "engine/color.h"

namespace mirelune {

// Menu palette, shared by the settings and lobby screens. The main menu and
// the map screen draw plain white on black.
inline constexpr Color C_BG{10, 10, 10};
inline constexpr Color C_TEXT{255, 255, 255};
inline constexpr Color C_TEXT_DIM{160, 160, 160};
inline constexpr Color C_ACCENT{255, 255, 255};
inline constexpr Color C_RED{255, 255, 255};
inline constexpr Color C_RED_HOVER{220, 30, 50};
inline constexpr Color C_TAB_ACTIVE{187, 10, 30};
inline constexpr Color C_TAB_IDLE{28, 28, 28};
inline constexpr Color C_TAB_HOVER{40, 40, 40};
inline constexpr Color C_SEP{50, 50, 50};
inline constexpr Color C_OPT_ACTIVE{187, 10, 30};
inline constexpr Color C_OPT_IDLE{35, 35, 35};
inline constexpr Color C_SLIDER_FILL{187, 10, 30};
inline constexpr Color C_SLIDER_BG{50, 50, 50};
inline constexpr Color C_ONLINE{50, 200, 90};
inline constexpr Color C_BOX_BG{22, 22, 22};
inline constexpr Color C_BOX_BORDER{60, 60, 60};

inline constexpr Color MENU_WHITE{255, 255, 255};
inline constexpr Color MENU_BLACK{0, 0, 0};

// The HUD's text colours (points, ammo, prompts, notices) and its red (round, game over).
inline constexpr Color COPPER{184, 115, 51};
inline constexpr Color HUD_RED{187, 10, 30};
// Player 2's colour, the same whether he plays over the network or beside player 1.
inline constexpr Color PLAYER2_BLUE{100, 160, 255};

}  // namespace mirelune
