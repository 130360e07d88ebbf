#pragma once
// The pictures of the world's objects: the players' walk frames, the zombies' sheets, the
// power-ups and the hearts, and the bullets' dots. The rules keep only sizes and frame
// numbers; this is what the map's sprite group draws for them.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/rect.h"

namespace mirelune {

class Bullet;
class Canvas;
class Perks_utils;
class Player;
class Sprite;
struct BonusRow;

// The 8 frames of a sheet, cut, scaled and colour-keyed once and shared by
// every zombie of that type and scale.
using Zombie_frames = std::array<Image, 8>;
// Loads assets/npc/zombies/<type>.png from the game directory (AssetError if missing).
std::shared_ptr<const Zombie_frames> zombie_frames(const std::string& type, double sprite_scale);

// The shown frame of a power-up's kind at a sprite scale, made once for the whole program;
// throws AssetError when the image cannot be read.
const Image& bonus_item_image(const BonusRow& row, double sprite_scale);
// The picture of a heart (its perk's "heart" image), empty for a perk the table does not know.
Image heart_image(const Perks_utils& heart);

// A bullet: a small dot of the same size at every zoom.
constexpr int BULLET_RADIUS = 3;  // screen pixels
constexpr Color BULLET_COLOR{255, 220, 50};
void draw_bullet(Canvas& surface, const Bullet& bullet, const Rect& view_rect, int zoom);

// The walk frames of a player sheet (facing right, and mirrored), cut once.
struct Player_frames {
    std::array<Image, 8> right, left;
    const Image& shown(const Player& player) const;
};
// Loads the sheet at `path` (AssetError if missing) for a sprite scale.
std::shared_ptr<const Player_frames> player_frames(const std::string& path, double sprite_scale);

// What the sprite group draws for each sprite of a game: the local player in `player_look`'s
// sheet, zombies, power-ups and hearts by their kind, a partner by his own picture.
class Sprite_pictures {
  public:
    std::shared_ptr<const Player_frames> player_look;
    // A second player on the same screen, in his own outfit.
    const Player* partner = nullptr;
    std::shared_ptr<const Player_frames> partner_look;
    const Image* picture(const Sprite& sprite) const;

  private:
    // The sheets of the zombie types met so far (a wave has two: ordinary and boss), so that a
    // frame of hundreds of zombies builds no path.
    struct Zombie_look {
        std::string type;
        double scale;
        std::shared_ptr<const Zombie_frames> frames;
    };
    mutable std::vector<Zombie_look> zombies_;
    mutable Image heart_;
};

}  // namespace mirelune
