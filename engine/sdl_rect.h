#pragma once
// Our rectangles as SDL's, for the drawing calls: the one place a Rect meets SDL.
#include <SDL2/SDL_rect.h>

#include "engine/rect.h"

namespace mirelune {

inline SDL_Rect to_sdl(const Rect& r) {
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

}  // namespace mirelune
