#include "ui/lobby_widgets.h"

#include "engine/paths.h"
#include "net/wire.h"
#include "ui/translation.h"

namespace mirelune {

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
    // A monospaced face whose 0 and O, 1 and l differ, so that a code reads back as it was
    // given; shipped with the game like the default font, and as required.
    f.code = Font::load(game_path(CODE_FONT), code_size);
    return f;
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
    c.blit(cache.get(fonts.label, tr("JOUEURS"), C_TEXT_DIM), left, top - 28);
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
    text_centred(c, cache, fonts.label, tr("Retour"), C_TEXT_DIM, r);
}

std::string dots(int anim_dot) {
    return std::string(static_cast<size_t>(anim_dot) + 1, '.');
}

}  // namespace lobby

}  // namespace mirelune
