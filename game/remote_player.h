#pragma once
// The other player of a co-op game as this machine shows it: a sprite moved only by network
// updates, with the weapon it holds (on the host, the world's slot 1 stands where it says).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/image.h"
#include "engine/rect.h"
#include "engine/sprite.h"
#include "game/shown_sprite.h"

namespace mirelune {

class Canvas;

// The co-op players' sheets, the same on both machines: the host is player 1, the joiner
// player 2 (another outfit colour, so that each tells himself from his partner).
std::string player_sheet_path(int player_number);
// The numbers of this machine's own player and of its partner.
inline int own_player_number(bool host) {
    return host ? 1 : 2;
}
inline int partner_player_number(bool host) {
    return host ? 2 : 1;
}

class RemotePlayer : public Shown_sprite {
  public:
    static constexpr int FRAME = 32;
    static constexpr double WEAPON_SCALE = 1.7;
    static constexpr int HAND_X = 8, HAND_Y = 18;  // window pixels from the sprite's centre

    // Drawn from the sheet of player `player_number` (1 or 2).
    RemotePlayer(double x, double y, double sprite_scale = 1.0, int player_number = 1);

    // One network update. `position` takes the new point at once; the drawn rect glides there.
    // Facing, walking frame and weapon change at once.
    void update_state(double x, double y, const std::string& direction, double weapon_angle,
                      const std::string& weapon_category, int weapon_id, int anim_frame = 0);
    void draw_weapon(Canvas& surface, const Rect& view_rect, int zoom) const;

    // The picture shown, its size the sprite's.
    void set_image(Image shown) {
        image = std::move(shown);
        width = image.width();
        height = image.height();
    }
    Image image;

    // The frame of the player sheet for a facing and a walking frame (taken modulo 8).
    Image _make_frame(const std::string& direction, int anim_frame) const;
    void _load_weapon_surface(const std::string& category, int id);

    std::string _sheet_path;
    Image _sheet;
    double _sprite_scale = 1.0;
    std::string direction = "down";
    double weapon_angle = 0.0;
    std::string weapon_category = "handgun";
    int weapon_id = 1;
    Image _weapon_raw;
    std::optional<std::pair<std::string, int>> _weapon_loaded_key;
    int64_t health = 100;
};

// Walking frames arrive from the peer: any integer, negatives included, maps to 0..7.
inline int frame_index(int frame) {
    return ((frame % 8) + 8) % 8;
}

}  // namespace mirelune
