// The HUD, the prompts, the debug overlay and the game-over screen.
#include <algorithm>

#include "engine/clock.h"
#include "engine/gamepad.h"
#include "engine/window.h"
#include "game/game.h"
#include "ui/focus.h"
#include "ui/palette.h"
#include "ui/text_draw.h"
#include "ui/translation.h"

namespace mirelune {
namespace {
// Window pixels kept free between the HUD and the window's edges. The extractor icon's x of 23 in
// draw_hud is this plus the 3-pixel slot inset, so the two change together.
constexpr int MARGIN = 20;
}  // namespace

// Places the text by its top-left corner, while draw_text_centered takes the middle. Both go
// through the mutable `text_cache_`, which is why const drawing methods can use them.
void Game::draw_text(const Font& f, const std::string& text, Color c, int x, int y) const {
    Window::instance().canvas().blit(text_cache_.get(f, text, c), x, y);
}

void Game::draw_text_centered(const Font& f, const std::string& text, Color c, int cx,
                              int cy) const {
    text_centred(Window::instance().canvas(), text_cache_, f, text, c, cx, cy);
}

// The left column is stacked upwards from the bottom edge: points, ammo, weapon name, health bar,
// perk slots, extractor slot. Each y is worked out from the item below it, so a change of one
// height moves everything above it.
void Game::draw_hud() const {
    Canvas& canvas = Window::instance().canvas();
    const int sw = screen_width, sh = screen_height;
    const Inventory& inv = *player->inventory;

    // Round number, bottom-right. Every text over the world has a dark edge.
    const WorldText round_txt(text_cache_, font, std::to_string(round.round), HUD_RED);
    round_txt.draw(canvas, sw - MARGIN - round_txt.width(), sh - MARGIN - round_txt.height());

    const WorldText points(text_cache_, _hud_font_med, std::to_string(inv.points) + " pts", COPPER);
    const int points_y = sh - MARGIN - points.height();
    points.draw(canvas, MARGIN, points_y);

    // With no weapon in hand this stays at the top of the points, and the health bar sits right
    // above them with no gap for the missing lines.
    int name_y = points_y;
    if (const Weapon* w = player->weapon) {
        const WorldText ammo(text_cache_, _hud_font_big, std::to_string(w->current_ammo), COPPER);
        const int ammo_y = points_y - 4 - ammo.height();
        ammo.draw(canvas, MARGIN, ammo_y);
        const WorldText name(text_cache_, _hud_font_sm, w->name, COPPER);
        name_y = ammo_y - name.height() - 2;
        name.draw(canvas, MARGIN, name_y);
        // The reserve is magazines times their size, so 3 magazines of 30 show "/90". Its y lines
        // up the bottom of the small text with the bottom of the big ammo number.
        const WorldText reserve(text_cache_, _hud_font_sm,
                                "/" + std::to_string(w->magazine * w->magazine_size), COPPER);
        reserve.draw(canvas, MARGIN + ammo.width() + 4, ammo_y + ammo.height() - reserve.height());
    }

    // Health bar.
    const int bar_w = 3 * 44 + 2 * 3, bar_h = 14;
    const int bar_y = name_y - bar_h - 8;
    // Health outside 0 to 100 is clamped, so the fill never leaves the bar and the colour parts
    // below stay within a byte.
    const double ratio = std::clamp(static_cast<double>(player->health) / 100.0, 0.0, 1.0);
    canvas.draw_rect(Rect(MARGIN, bar_y, bar_w, bar_h), Color(30, 30, 30), 0, 3);
    if (ratio > 0) {
        // Goes from red to green as health rises: at 50 health the ratio is 0.5, giving the colour
        // (110, 90, 30) and a fill 69 pixels wide.
        const Color fill(static_cast<uint8_t>(220 * (1 - ratio)), static_cast<uint8_t>(180 * ratio),
                         30);
        canvas.draw_rect(Rect(MARGIN, bar_y, static_cast<int>(bar_w * ratio), bar_h), fill, 0, 3);
    }
    // The outline comes after the fill, which would otherwise cover its left end.
    canvas.draw_rect(Rect(MARGIN, bar_y, bar_w, bar_h), Color(200, 200, 200), 2, 3);

    // Perk slots and the extractor slot.
    const int perks_y = bar_y - 3 - 44;
    for (int i = 0; i < 3; ++i) {
        const int fx = MARGIN + i * 47;
        canvas.blit(_hud_slot_perk, fx, perks_y);
        // The inventory may hold fewer than three entries, or null ones; such a slot keeps its
        // empty frame, as does a perk whose id has no picture.
        if (i < static_cast<int>(inv.perks_inventory.size()) && inv.perks_inventory[i]) {
            auto icon = _perk_images.find(inv.perks_inventory[i]->id);
            if (icon != _perk_images.end()) canvas.blit(icon->second, fx + 3, perks_y + 3);
        }
    }
    const int tool_y = perks_y - 3 - 44;
    canvas.blit(_hud_slot_tool, MARGIN, tool_y);
    if (tool_is_recup) canvas.blit(_hud_tool_img, 23, tool_y + 3);

    // The game-over screen and the pause hold the middle of the screen: no prompt under them.
    if (_overlay_shown()) return;
    if (show_buy_prompt) draw_buy_zone_prompt(buy_prompt_weapon, buy_prompt_price);
    if (show_tool_prompt) _draw_prompt(tr("[E]  Pick up extractor"));
    if (show_perks_prompt) _draw_prompt(perks_prompt_text());
}

// Checked in order: without the extractor nothing else matters, and a running extraction replaces
// the invitation to press the key.
std::string Game::perks_prompt_text() const {
    const Inventory& inv = *player->inventory;
    if (!inv.extractor_tool) return tr("You need an extractor");
    if (inv._extracting) {
        // The start is compared with the world's clock, which stands still while the game is
        // paused, so the countdown does too.
        const int64_t elapsed = world_ms() - inv._extract_start;
        // Whole seconds are dropped from 5: the text shows 5 until 1000 ms have passed, 1 at 4200
        // ms, and 0 from 5000 ms on, never a negative number.
        const int64_t remaining = std::max<int64_t>(0, 5 - elapsed / 1000);
        return tr_fill("Extracting...  {remaining}s", {{"remaining", std::to_string(remaining)}});
    }
    return tr("[E]  Extract perk");
}

// Centred on a line seven tenths down the window, y 504 for a height of 720. The key names are
// swapped for the pad's after translation, on the finished text.
void Game::_draw_prompt(const std::string& text) const {
    world_text_centred(Window::instance().canvas(), text_cache_, prompt_font_,
                       frame_input.pad_active ? pad_names(text) : text, COPPER, screen_width / 2,
                       screen_height / 2 + screen_height / 5);
}

// Any mode other than the three tested reads as a plain purchase. The "full" and "ammo" texts
// leave `price` unused; the restock amount is written in the translated string itself.
std::string Game::buy_prompt_text(const std::string& weapon_name, int price) const {
    if (buy_prompt_mode == "full")
        return tr_fill("{weapon_name}  \u2014  ammo full", {{"weapon_name", weapon_name}});
    if (buy_prompt_mode == "ammo")
        return tr_fill("[E]  Restock ammo  {weapon_name}  \u2014  500 pts",
                       {{"weapon_name", weapon_name}});
    if (buy_prompt_mode == "replace")
        return tr_fill("[E]  Replace weapon with  {weapon_name}  \u2014  {weapon_price} pts",
                       {{"weapon_name", weapon_name}, {"weapon_price", std::to_string(price)}});
    return tr_fill("[E]  Buy  {weapon_name}  \u2014  {weapon_price} pts",
                   {{"weapon_name", weapon_name}, {"weapon_price", std::to_string(price)}});
}

// Unlike _draw_prompt, the text's top, not its middle, lies on the prompt line; banner_keep_clear
// repeats this difference through `top_on_line`.
void Game::draw_buy_zone_prompt(const std::string& weapon_name, int price) const {
    std::string text = buy_prompt_text(weapon_name, price);
    if (frame_input.pad_active) text = pad_names(text);
    const WorldText img(text_cache_, prompt_font_, text, COPPER);
    img.draw(Window::instance().canvas(), screen_width / 2 - img.width() / 2,
             screen_height / 2 + screen_height / 5);
}

// Recomputes where the other methods draw, from the same texts and the same line, so a prompt that
// is moved or reworded there has to be changed here as well.
std::vector<Rect> Game::banner_keep_clear() const {
    std::vector<Rect> out;
    const int line = screen_height / 2 + screen_height / 5;
    const auto prompt = [&](const std::string& text, bool top_on_line) {
        const std::string shown = frame_input.pad_active ? pad_names(text) : text;
        const auto [w, h] = prompt_font_.text_size(shown);
        const int e = prompt_font_.outline_width();
        const int top = top_on_line ? line : line - h / 2;
        // The box grows by the outline on each side. A 200 by 30 text with a 2-pixel outline in a
        // 1280 by 720 window gives x 538, width 204, height 34, and y 502 with its top on the line
        // or 487 when centred.
        out.emplace_back(screen_width / 2 - w / 2 - e, top - e, w + 2 * e, h + 2 * e);
    };
    if (show_buy_prompt) prompt(buy_prompt_text(buy_prompt_weapon, buy_prompt_price), true);
    if (show_tool_prompt) prompt(tr("[E]  Pick up extractor"), false);
    if (show_perks_prompt) prompt(perks_prompt_text(), false);
    if (Weapon* w = player->weapon) {
        const Rect area = weapon_hud.area(*w, screen_width, screen_height, frame_input.pad_active);
        // An area without width means there is nothing to keep clear for the weapon.
        if (area.w > 0) out.push_back(area);
    }
    // The debug overlay's lines and legend at the top-left.
    if (debug) out.emplace_back(10, 10, 560, 6 * 22 + 8 + 3 * 22);
    // Crates within a few steps of the player, where he may be about to buy.
    constexpr int NEAR = 160;  // map pixels between the player's box and the crate's
    const Rect view = map_renderer->view();
    const int zoom = map_renderer->zoom();
    // Twice NEAR because the growth is shared between two opposite sides, leaving 160 on each.
    const Rect around = player->rect.inflate(2 * NEAR, 2 * NEAR);
    for (const Rect& crate : world->buy_zone_collid)
        if (around.colliderect(crate))
            out.emplace_back((crate.x - view.left()) * zoom, (crate.y - view.top()) * zoom,
                             crate.w * zoom, crate.h * zoom);
    return out;
}

// `c` is the player's centre on the screen. With no weapon the line shows an empty name and zeros.
// Spent bullets can still be in the list until _drop_spent, so only live ones are counted.
std::vector<std::string> Game::_debug_lines(std::pair<int, int> c) const {
    const Rect view = map_renderer->view();
    const int zoom = map_renderer->zoom();
    const Weapon* w = player->weapon;
    const auto pt = [](int x, int y) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    };
    return {
        "[PLAYER]  world    : " + pt(player->rect.centerx(), player->rect.centery()),
        "[PLAYER]  screen   : " + pt(c.first, c.second),
        "[CAMERA]  view_rect: " + pt(view.left(), view.top()) + "  zoom=" + std::to_string(zoom),
        "[WEAPON]  slot=" + std::to_string(current_weapon_index) + "  " +
            (w ? w->name : std::string()) + "  ammo=" + std::to_string(w ? w->current_ammo : 0) +
            "/" + std::to_string(w ? w->magazine * w->magazine_size : 0),
        "[BULLETS] active   : " +
            std::to_string(std::count_if(bullets.begin(), bullets.end(),
                                         [](const Bullet& b) { return b.is_alive(); })),
        "[ZOMBIES] alive    : " + std::to_string(zombies->zombies.size()),
    };
}

void Game::draw_debug_info(std::pair<int, int> c) const {
    Canvas& canvas = Window::instance().canvas();
    const Rect view = map_renderer->view();
    const int zoom = map_renderer->zoom();
    const std::vector<std::string> lines = _debug_lines(c);
    const Color white(255, 255, 255), black(0, 0, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        Image img = debug_font_.render(lines[i], white, black);
        canvas.blit(img, 10, 10 + static_cast<int>(i) * 22);
    }
    // Map to window pixels: a rect at x 500 with the view's left at 400 and a zoom of 2 lands at
    // 200. The outlines below are drawn for the whole map, without testing whether they are in
    // view.
    const auto to_screen = [&](const Rect& r) {
        return Rect(static_cast<int>((r.x - view.left()) * zoom),
                    static_cast<int>((r.y - view.top()) * zoom), r.w * zoom, r.h * zoom);
    };
    for (const Rect& r : world->walls) canvas.draw_rect(to_screen(r), Color(220, 50, 50), 1);
    for (const BuyZone& z : world->buy_zone)
        canvas.draw_rect(to_screen(z.rect), Color(255, 220, 0), 1);
    for (const Rect& r : world->buy_zone_collid)
        canvas.draw_rect(to_screen(r), Color(255, 140, 0), 1);
    // N_ only marks the strings for translation; tr() looks them up when the row is drawn. The
    // colours repeat those of the three outlines above and must match them for the legend to be
    // true.
    const std::pair<const char*, Color> legend[] = {
        {N_("Collision mur"), Color(220, 50, 50)},
        {N_("Buy zone (proximite)"), Color(255, 220, 0)},
        {N_("Buy zone (collision)"), Color(255, 140, 0)}};
    // On black like the lines above, so the legend reads over any floor; it goes under those
    // lines, where it fits any window and leaves the HUD's corners clear.
    const int legend_top = 10 + static_cast<int>(lines.size()) * 22 + 8;
    for (int j = 0; j < 3; ++j) {
        canvas.blit(legend_font_.render(tr(legend[j].first), legend[j].second, black), 10,
                    legend_top + j * 22);
    }
}

// Both the drawing and the press test take the rectangle from here, so they cannot drift apart. In
// a 1280 by 720 window it spans x 500 to 780 and y 442 to 498.
Rect Game::game_over_button() const {
    Rect button(0, 0, 280, 56);
    button.set_center(screen_width / 2, screen_height / 2 + 110);
    return button;
}

std::vector<std::pair<int, int>> Game::_game_over_presses(const InputSnapshot& in) const {
    std::vector<std::pair<int, int>> presses;
    for (const InputEvent& e : in.events) {
        if (e.type == EventType::MouseButtonDown && e.button == SDL_BUTTON_LEFT)
            presses.emplace_back(e.x, e.y);
        // The pad's A becomes a press at the centre of the focused button, so the same hit tests
        // serve mouse and pad. It counts only once the game is over, since A has no focused button
        // to press before that.
        if (e.type == EventType::PadButtonDown && e.pad_button == PAD_A && game_over) {
            const Rect b = _over_focused_button();
            presses.emplace_back(b.centerx(), b.centery());
        }
    }
    return presses;
}

bool Game::game_over_button_pressed(const std::vector<std::pair<int, int>>& presses) const {
    const Rect button = game_over_button();
    for (const auto& [x, y] : presses)
        if (button.collidepoint(x, y)) return true;
    return false;
}

// The red veil is partly transparent, so the last picture of the world stays visible. The extras
// come last because the focus outline has to lie over the button already drawn.
void Game::draw_game_over() const {
    Canvas& canvas = Window::instance().canvas();
    const int sw = screen_width, sh = screen_height;
    canvas.draw_rect(Rect(0, 0, sw, sh), Color(80, 0, 0, 180));
    draw_text_centered(over_title_font_, tr("GAME OVER"), HUD_RED, sw / 2, sh / 2 - 110);
    draw_text_centered(over_round_font_,
                       tr_fill("Round reached : {round}", {{"round", std::to_string(round.round)}}),
                       Color(230, 230, 230), sw / 2, sh / 2 - 20);
    draw_text_centered(
        over_kills_font_,
        tr_fill("Zombies killed : {kills}", {{"kills", std::to_string(kill_counter)}}), COPPER,
        sw / 2, sh / 2 + 30);
    _draw_over_button(game_over_button(), tr("Back to menu"));
    _draw_over_extras();
}

// The lighter fill follows the mouse alone; the pad's focus is shown by the outline that
// _draw_over_extras adds.
void Game::_draw_over_button(const Rect& button, const std::string& label) const {
    Canvas& canvas = Window::instance().canvas();
    const bool hover = button.collidepoint(frame_input.mouse_x, frame_input.mouse_y);
    canvas.draw_rect(button, hover ? Color(140, 20, 20) : Color(80, 10, 10), 0, 8);
    canvas.draw_rect(button, HUD_RED, 2, 8);
    draw_text_centered(over_button_font_, label, Color(230, 230, 230), button.centerx(),
                       button.centery());
}

void Game::_draw_waiting_for_teammate() const {
    Canvas& canvas = Window::instance().canvas();
    canvas.draw_rect(Rect(0, 0, screen_width, screen_height), Color(0, 0, 0, 140));
    draw_text_centered(wait_big_font_, tr("You are dead"), Color(220, 60, 60), screen_width / 2,
                       screen_height / 2 - 20);
    draw_text_centered(wait_small_font_, tr("Waiting for the next round..."), Color(200, 200, 200),
                       screen_width / 2, screen_height / 2 + 30);
}

}  // namespace mirelune
