#pragma once
// The weapon in hand as drawn: its art at the hand on the facing side, turned along the aim,
// and the reload bar and empty-magazine warning at the bottom centre.
#include <utility>

#include "engine/font.h"
#include "engine/image.h"
#include "engine/rect.h"

namespace mirelune {

class Canvas;
class Weapon;

// The held art is the weapon's image at this scale.
constexpr double WEAPON_IMAGE_SCALE = 1.2;

// Where the weapon is drawn: the base image of the current aim (mirrored when facing left),
// turned by `rotation` degrees counter-clockwise about the centre of `rect`, the window box
// grown to hold the turned image.
struct Weapon_pose {
    Image image;
    double rotation = 0.0;
    Rect rect;
};

// The held art of a weapon, pointing right, or its mirror for the left hand (AssetError when
// its image is missing).
const Image& weapon_held_image(const Weapon& weapon, bool flipped);
// The pose of `weapon` held by a player facing `facing` whose centre is at
// `player_screen_center` (window pixels), along the weapon's aim.
Weapon_pose weapon_pose(const Weapon& weapon, int facing, std::pair<int, int> player_screen_center);
void draw_weapon(Canvas& surface, const Weapon_pose& pose);

// Width and height of a w x h image turned by `degrees` (the box grown to hold it).
std::pair<int, int> rotated_size(int w, int h, double degrees);

// The reload bar with its text, or the empty-magazine warning, of the weapon in hand.
class Weapon_hud {
  public:
    static const char* const RELOADING_TEXT;
    static const char* const EMPTY_TEXT;

    // With `pad_prompts` the empty-magazine warning names the pad's reload button.
    void draw(Canvas& surface, const Weapon& weapon, bool pad_prompts = false);
    // The window area draw covers now on a sw x sh window, empty when it draws nothing.
    Rect area(const Weapon& weapon, int sw, int sh, bool pad_prompts = false);

  private:
    Font font_;
    Image reloading_img_, empty_img_, empty_pad_img_;  // rendered on first need
    const Font& font();
};

}  // namespace mirelune
