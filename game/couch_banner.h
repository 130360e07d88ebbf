#pragma once
// The one-line banner of two players on one screen: how a second player joins, then that he
// has. Shown for a few seconds at the top centre, under the Start ring.
#include <cstdint>
#include <string>

#include "engine/font.h"
#include "engine/rect.h"
#include "engine/window.h"
#include "ui/translation.h"

namespace mirelune {

class Couch_banner {
  public:
    static constexpr int64_t SHOWN_MS = 4000;
    static constexpr int TOP = 84;
    static constexpr const char* JOINED = N_("Joueur 2 a rejoint");
    static constexpr const char* HOW_TO_JOIN = N_("Une autre manette ? Start pour jouer à deux");

    // `text` from `now_ms` on (the game's clock: a pause holds it).
    void show(std::string text, int64_t now_ms);
    void hide() { text_.clear(); }
    // The text shown at `now_ms`, empty once its time is up.
    const std::string& text(int64_t now_ms) const;
    // Draws it on a window `screen_width` wide; the area it covered (empty when nothing shows).
    Rect draw(Canvas& canvas, TextCache& cache, const Font& font, int screen_width,
              int64_t now_ms) const;

  private:
    std::string text_;
    int64_t since_ = 0;
};

}  // namespace mirelune
