#pragma once
// Text from the text cache, centred: the one centring rule of every screen and the HUD (the
// image's left edge at centre - width / 2, its top at centre - height / 2).
#include <string>

#include "engine/color.h"
#include "engine/font.h"
#include "engine/rect.h"
#include "engine/window.h"

namespace mirelune {

// Centred on (cx, cy), or on `r` in both directions.
void text_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                  int cx, int cy);
void text_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                  const Rect& r);
// Centred on `centre_x`, with its top edge at `top`.
void text_top_centred(Canvas& c, TextCache& cache, const Font& f, const std::string& s, Color col,
                      int centre_x, int top);

}  // namespace mirelune
