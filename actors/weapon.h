#pragma once
// The weapon in a player's hand: magazine and spare magazines, reload, the
// three firing modes, the aim that follows the mouse on the facing side, and
// the reload and empty-magazine messages at the bottom centre.
#include <optional>
#include <string>
#include <utility>

#include "actors/bullet.h"
#include "engine/data_tables.h"
#include "engine/font.h"
#include "engine/image.h"
#include "engine/rect.h"

namespace mirelune {

class Canvas;
class Player;

class Weapon {
  public:
    static constexpr int RELOAD_TIME = 90;  // frames
    static constexpr int SPARE_MAGAZINES = 5;
    static constexpr int BURST_ID = 32;  // the weapon that fires three-round bursts
    static constexpr int BURST_SHOTS = 3;
    static constexpr int BURST_SPACING = 4;  // frames
    static constexpr double IMAGE_SCALE = 1.2;

    // A weapon of the row's kind. Throws AssetError when its image is missing.
    Weapon(const WeaponRow& row, Player& player);

    // held: the left button is down now; just_pressed: a press came this frame.
    std::optional<Bullet> try_fire(bool held, bool just_pressed);
    void reload();
    // Once per frame for the weapon in hand, after try_fire: timers, then the
    // aim at the mouse (window pixels) and the placement at the hand.
    void update(std::pair<int, int> player_screen_center, int mouse_x, int mouse_y);
    void draw(Canvas& surface) const;
    // With `pad_prompts` the empty-magazine warning names the pad's reload button.
    void draw_hud(Canvas& surface, bool pad_prompts = false);
    // The window area draw_hud covers now on a sw x sh window (the reload bar and its text, or
    // the empty-magazine warning), empty when it draws nothing.
    Rect hud_area(int sw, int sh, bool pad_prompts = false);

    std::string name;
    int id = 0;
    std::string category;
    int damage = 0;
    int magazine_size = 0;
    bool automatic = false;
    int price = 0;
    std::string sound;

    int current_ammo = 0;
    int magazine = SPARE_MAGAZINES;
    Player* player;
    bool reloading = false;
    int reload_timer = 0;
    static constexpr int FIRE_RATE = 6;  // frames between shots of an automatic weapon
    int fire_rate = FIRE_RATE;
    int _fire_timer = 0;
    int _burst_remaining = 0;
    int _burst_timer = 0;

    double angle = 0.0;  // degrees: 0 right, 90 up, -90 down, 180 left

    // The art at 1.2 scale, pointing right, and its mirror for the left hand.
    Image weapon_image;
    Image weapon_image_flipped;
    // The base image of the current aim (mirrored when facing left); it is
    // drawn turned by `rotation` degrees, counter-clockwise on screen.
    Image image;
    double rotation = 0.0;
    // Screen rectangle of the turned image (its bounding box grown to hold it).
    Rect rect;

    // The messages' texts, as drawn.
    static const char* const RELOADING_TEXT;
    static const char* const EMPTY_TEXT;

  private:
    Font font_;
    Image reloading_img_, empty_img_, empty_pad_img_;  // rendered on first need
    const Font& font();
};

// Width and height of a w x h image turned by `degrees` (the box grown to hold it).
std::pair<int, int> rotated_size(int w, int h, double degrees);

}  // namespace mirelune
