/*
 * Shows the other co-op player from what network updates say. Each update stores the new position,
 * facing and weapon, swaps in the walking frame and loads another weapon picture only when the
 * weapon has changed. Cut and scaled pictures are kept in image_cache, so a stream of updates does
 * not repeat that work. Drawing the weapon then uses the rect, facing and angle as they stand
 * after the last update.
 */
#include "game/remote_player.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/clock.h"
#include "engine/data_tables.h"
#include "engine/image_cache.h"
#include "engine/json_file.h"
#include "engine/paths.h"
#include "engine/window.h"
#include "net/coop_messages.h"

namespace mirelune {
namespace {

// Tables are kept per path, so a different data path loads its own. A std::map never moves its
// entries, so the returned reference stays good after later insertions.
const CoopTables& weapon_pairs() {
    static std::map<std::string, CoopTables> cache;
    const std::string path = game_path("data/weapons.json");
    auto it = cache.find(path);
    if (it == cache.end()) {
        it = cache.emplace(path, CoopTables::from(load_weapons_table(path), Perks_table{})).first;
    }
    return it->second;
}

}  // namespace

std::string player_sheet_path(int player_number) {
    return game_path(player_number == 2 ? "assets/player/player2.png" : "assets/player/player.png");
}

// _sheet_path is declared before _sheet in the class and so is ready when _sheet is loaded from
// it; the two declarations must keep that order.
RemotePlayer::RemotePlayer(double x, double y, double scale, int player_number)
    : _sheet_path(player_sheet_path(player_number)), _sheet(image_cache::get(_sheet_path)) {
    // Must be set before _make_frame, which reads it for both the cache key and the size.
    _sprite_scale = scale;
    sprite_scale = scale;
    set_image(_make_frame(direction, 0));
    position = {x, y};
    save_location();
    track.reset(position, now_ms());
    sync_rect();
}

// Only "left" is mirrored; every other facing, the initial "down" included, gets the sheet's frame
// as it is.
Image RemotePlayer::_make_frame(const std::string& facing, int anim_frame) const {
    // Every "input" and every new visual zombie asks for a frame: each one is cut once.
    const int index = frame_index(anim_frame);
    const bool left = facing == "left";
    // The key names all that changes the picture: sheet, frame, side and scale. Leaving one out
    // would hand one avatar a frame cut for another.
    const std::string key = "avatar:" + _sheet_path + ":" + std::to_string(index) +
                            (left ? ":l:" : ":r:") + std::to_string(_sprite_scale);
    return image_cache::derived(key, [&] {
        Image frame = _sheet.subsurface(Rect(FRAME * index, 0, FRAME, FRAME)).opaque();
        if (left) frame = frame.flipped(true, false);
        if (_sprite_scale != 1.0) {
            // The side is cut to whole pixels: a scale of 1.7 gives 54.4, so 54.
            const int side = static_cast<int>(FRAME * _sprite_scale);
            frame = frame.scaled(side, side);
        }
        frame.set_colorkey(Color(0, 0, 0));
        return frame;
    });
}

void RemotePlayer::update_state(double x, double y, const std::string& facing, double angle,
                                const std::string& category, int id, int anim_frame) {
    position = {x, y};
    _follow(true);
    direction = facing;
    set_image(_make_frame(direction, anim_frame));
    update();
    weapon_angle = angle;
    weapon_category = category;
    weapon_id = id;
    _load_weapon_surface(category, id);
}

void RemotePlayer::_load_weapon_surface(const std::string& category, int id) {
    std::pair<std::string, int> key{category, id};
    // The pair comes from the peer, so one the table does not know becomes the default before any
    // file path is built from it.
    if (!weapon_pairs().has_weapon(category, id)) key = {DEFAULT_WEAPON_CAT, DEFAULT_WEAPON_ID};
    // Compared after that replacement, so an unknown weapon sent repeatedly loads the default just
    // once.
    if (_weapon_loaded_key == key) return;
    const std::string path =
        game_path("assets/weapons/" + key.first + "/" + std::to_string(key.second) + ".png");
    const Image& raw = image_cache::try_get(path);
    if (!raw) return;  // keep showing the previous weapon
    _weapon_raw = image_cache::derived("avatar-weapon:" + path, [&] {
        return raw.scaled(static_cast<int>(raw.width() * WEAPON_SCALE),
                          static_cast<int>(raw.height() * WEAPON_SCALE));
    });
    // Set only once the picture is there, so a failed load is tried again at the next update.
    _weapon_loaded_key = key;
}

void RemotePlayer::draw_weapon(Canvas& surface, const Rect& view_rect, int zoom) const {
    if (!_weapon_raw) return;
    // The centre is zoomed to window pixels first, since the hand offsets added below are already
    // in window pixels.
    const double cx = (rect.centerx() - view_rect.left()) * zoom;
    const double cy = (rect.centery() - view_rect.top()) * zoom;
    const bool right = direction == "right";
    // Facing left the picture is drawn mirrored, so an angle of 180 needs no turn and 170 gives
    // -10.
    const double r = right ? std::clamp(weapon_angle, -90.0, 90.0) : weapon_angle - 180.0;
    const double ax = right ? HAND_X : -HAND_X;  // the anchor's y is 0
    const double hx = cx + ax, hy = cy + HAND_Y;
    const double rad = r * M_PI / 180.0;
    // Counter-clockwise on screen, with y downward.
    const int centre_x = static_cast<int>(hx - ax * std::cos(rad));
    // The picture is placed by its middle, set back from the hand. With the sprite's centre at
    // (100, 100), facing right at angle 0, the hand is at (108, 118) and the middle at (100, 118).
    const int centre_y = static_cast<int>(hy - ax * std::sin(rad));
    Rect dst(0, 0, _weapon_raw.width(), _weapon_raw.height());
    dst.set_center(centre_x, centre_y);
    surface.blit_ex(_weapon_raw, dst, r, !right);
}

}  // namespace mirelune
