#pragma once
// The step-by-step banner of a single-player game. The game owns it and
// passes in what it needs at each call, so it knows nothing of the game.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/font.h"
#include "engine/image.h"
#include "engine/rect.h"
#include "engine/tmx_map.h"
#include "engine/window.h"

namespace mirelune {

class Tutorial {
  public:
    static constexpr int STEP_SHOOT = 0;
    static constexpr int STEP_BUY_UZI = 1;
    static constexpr int STEP_BONUS = 2;
    static constexpr int STEP_FIND_TOOL = 3;
    static constexpr int STEP_WAIT_BOSS = 4;
    static constexpr int STEP_KILL_BOSS = 5;
    static constexpr int STEP_EXTRACT_BLOOD = 6;
    static constexpr int STEP_DONE = 7;

    static constexpr double _PULSE_SPEED = 0.06;
    static constexpr double _PULSE_PERIOD = 6.28318;
    static constexpr Color _HIGHLIGHT_CLR{50, 220, 80};
    static constexpr Color _TEXT_CLR{255, 230, 80};
    static constexpr Color _BG_CLR{20, 20, 20};
    static constexpr int _BG_ALPHA = 190;
    static constexpr int64_t _DONE_DURATION = 4000;
    static constexpr int UZI_ID = 31;

    // The banner text of a step (empty for an unknown step).
    static const std::string& message(int step);
    // What the banner shows now: the step's message, the first one led by a line saying how to
    // move (the bound keys, or the pad's stick while the pad is active), pad buttons named on
    // the pad. Lines are split by '\n'.
    std::string text() const;
    // `text` with the pad's names for the keys while the pad plays.
    std::string shown(std::string text) const;
    // The movement keys as bound (SDL key codes), named by the first message.
    void set_move_keys(int up, int left, int down, int right);

    Tutorial() = default;

    bool is_active() const { return !_finished; }
    // Moves on only from next_step - 1: steps are never skipped nor undone.
    void advance(int next_step);

    // Each acts only in its own step; an event seen earlier is not kept.
    void notify_kill(int kill_counter);
    void notify_uzi_bought(const std::vector<std::string>& weapon_names);
    // Any inventory with `weapons_inventory` slots holding weapons (by value
    // or behind a pointer or optional) that have a `name`.
    template <class Inventory>
        requires requires(const Inventory& i) { i.weapons_inventory; }
    void notify_uzi_bought(const Inventory& inventory);
    void notify_bonus_collected();
    void notify_tool_picked();
    void notify_boss_spawned();
    void notify_boss_killed();
    void notify_blood_extracted();

    // Once per frame: the pulse, and the end of the last message.
    void update();
    // `keep_clear`: screen rectangles the banner must not cover (prompts, the weapon's warning,
    // crates the player is near); the banner goes where it covers none of them.
    void draw(Canvas& screen, const std::vector<Rect>& keep_clear = {}) const;
    // Where the banner was drawn last (an empty rectangle before the first draw).
    Rect last_banner() const { return banner_; }
    // Buy zones are records with `rect` (the inflated rectangle, world
    // pixels) and `properties` (the map object's custom properties).
    template <class Zones>
    void draw_uzi_highlight(Canvas& screen, const Zones& buy_zones, const Rect& view_rect,
                            int zoom) const;
    // The same, given the world rectangles of the zones that sell the Uzi.
    void draw_uzi_highlight_rects(Canvas& screen, const std::vector<Rect>& uzi_zones,
                                  const Rect& view_rect, int zoom) const;
    // The "weapons" property names the Uzi.
    static bool sells_uzi(const TmxProperties& properties);
    // The banner's rectangle for a rendered text of tw x th on a sw x sh window.
    static Rect banner_rect(int tw, int th, int sw, int sh);
    // The banner's place: banner_rect near the bottom; while that covers one of `keep_clear`,
    // the same banner near the top, else a third of the way down; when every place covers
    // something, the one that covers least.
    static Rect place_banner(int tw, int th, int sw, int sh, const std::vector<Rect>& keep_clear);
    static constexpr int TOP_PLACE = 20;  // the top of the banner moved up out of the way

    int step = STEP_SHOOT;
    double _pulse = 0.0;
    int64_t _done_timer = 0;
    bool _finished = false;
    mutable Font _font;  // loaded at the first draw
    // Set by the game while the pad is the active device: the banner names pad buttons.
    bool pad_prompts = false;
    // The movement keys' names, "Z Q S D" by default.
    std::string move_keys = "Z Q S D";

  private:
    // Kept apart from _done_timer: a clock reading of 0 is a valid start.
    bool done_started_ = false;
    // The banner's text, rendered again only when what it says changes.
    mutable Image text_;
    mutable std::string text_shown_;
    mutable Rect banner_;
};

template <class Inventory>
    requires requires(const Inventory& i) { i.weapons_inventory; }
void Tutorial::notify_uzi_bought(const Inventory& inventory) {
    std::vector<std::string> names;
    for (const auto& slot : inventory.weapons_inventory) {
        if constexpr (requires { slot->name; }) {
            if (slot) names.push_back(slot->name);
        } else {
            names.push_back(slot.name);
        }
    }
    notify_uzi_bought(names);
}

template <class Zones>
void Tutorial::draw_uzi_highlight(Canvas& screen, const Zones& buy_zones, const Rect& view_rect,
                                  int zoom) const {
    if (step != STEP_BUY_UZI) return;
    std::vector<Rect> rects;
    for (const auto& zone : buy_zones)
        if (sells_uzi(zone.properties)) rects.push_back(zone.rect);
    draw_uzi_highlight_rects(screen, rects, view_rect, zoom);
}

}  // namespace mirelune
