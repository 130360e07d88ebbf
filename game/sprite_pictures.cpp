/*
 * Finds the image to draw for each sprite of the world. Sheets come from the image cache and are
 * cut into square frames, made opaque, scaled when the scale is not 1, and keyed on black.
 * Sprite_pictures::picture chooses by the sprite's dynamic type and hands back a borrowed pointer:
 * into shared frames, into the sprite itself, or to its own heart slot. Zombie frames are held per
 * type and scale in a static map, and each Sprite_pictures remembers the ones it has met in front
 * of that.
 */
#include "game/sprite_pictures.h"

#include <map>
#include <tuple>
#include <typeinfo>

#include "actors/bullet.h"
#include "actors/player.h"
#include "actors/zombie_entity.h"
#include "engine/image_cache.h"
#include "engine/paths.h"
#include "engine/window.h"
#include "game/remote_player.h"
#include "game/visual_zombie.h"
#include "pickups/bonus.h"
#include "pickups/perks_utils.h"

namespace mirelune {

std::shared_ptr<const Zombie_frames> zombie_frames(const std::string& type, double sprite_scale) {
    // A wave creates hundreds of zombies in one frame: cut the sheet once.
    static std::map<std::tuple<std::string, double>, std::shared_ptr<const Zombie_frames>> cache;
    const std::string path = game_path("assets/npc/zombies/" + type + ".png");
    // The exact scale is part of the key, so one type at two scales is cut twice. A sheet that
    // fails to load throws before anything is stored here.
    auto key = std::make_tuple(path, sprite_scale);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    const Image& sheet = image_cache::get(path);
    auto frames = std::make_shared<Zombie_frames>();
    // Truncated, not rounded: a scale of 1.3 gives 41 pixels, not 42.
    const int side = static_cast<int>(32 * sprite_scale);
    for (int i = 0; i < 8; ++i) {
        Image frame = sheet.subsurface(Rect(i * 32, 0, 32, 32)).opaque();
        if (sprite_scale != 1.0) frame = frame.scaled(side, side);
        frame.set_colorkey(Color{0, 0, 0, 255});
        (*frames)[i] = frame;
    }
    cache.emplace(key, frames);
    return frames;
}
const Image& bonus_item_image(const BonusRow& row, double scale) {
    // Every item of a kind shows the same frame: cut and scaled once, shared.
    const std::string path = game_path("assets/bonus/" + row.image);
    const Image& sheet = image_cache::get(path);
    // The scale enters the key as text with six decimals, so scales that print alike share one
    // image.
    return image_cache::derived("item:" + path + ":" + std::to_string(scale), [&] {
        Image frame = sheet.subsurface(Rect(0, 0, 32, 32)).opaque();
        if (scale != 1.0) {
            const int size = static_cast<int>(32 * scale);
            frame = frame.scaled(size, size);
        }
        frame.set_colorkey(Color(0, 0, 0));
        return frame;
    });
}
Image heart_image(const Perks_utils& heart) {
    const int size = Perks_utils::heart_size(heart.sprite_scale);
    const PerkRow* row = heart.perks_data->find(heart.id);
    // A heart the table does not know (only a peer can ask for one): nothing drawn.
    if (!row || !row->heart) return Image();
    const std::string path = game_path("assets/perks/" + *row->heart);
    const Image& sheet = image_cache::get(path);
    // Keyed by pixel size rather than scale, so scales that truncate to the same size share one
    // picture.
    return image_cache::derived("heart:" + path + ":" + std::to_string(size), [&] {
        Image frame = sheet.subsurface(Rect(0, 0, 32, 32)).opaque();
        if (heart.sprite_scale != 1.0) frame = frame.scaled(size, size);
        frame.set_colorkey(Color(0, 0, 0));
        return frame;
    });
}

void draw_bullet(Canvas& surface, const Bullet& bullet, const Rect& view_rect, int zoom) {
    // The zoom is applied before truncation, so the dot can move by single screen pixels: 10.6
    // world units into the view at zoom 2 gives 21, not 20.
    const int sx = static_cast<int>((bullet.world_pos.x - view_rect.left()) * zoom);
    const int sy = static_cast<int>((bullet.world_pos.y - view_rect.top()) * zoom);
    surface.draw_circle(sx, sy, BULLET_RADIUS, BULLET_COLOR);
}

// Only a facing of exactly -1 takes the mirrored set. The player's direction is used as the frame
// index without a check, so it must stay within 0 to 7.
const Image& Player_frames::shown(const Player& player) const {
    return player.facing == -1 ? left[player.direction] : right[player.direction];
}

// Unlike zombie_frames, this remembers nothing: each call cuts and mirrors the whole sheet again,
// so callers should hold on to the result.
std::shared_ptr<const Player_frames> player_frames(const std::string& path, double sprite_scale) {
    const Image& sheet = image_cache::get(path);
    const int size = static_cast<int>(Player::FRAME * sprite_scale);
    auto frames = std::make_shared<Player_frames>();
    // FRAMES must not exceed 8, the number of slots on each side of Player_frames.
    for (int i = 0; i < Player::FRAMES; ++i) {
        // Transparent pixels of the sheet become black, the colour key.
        Image frame =
            sheet.subsurface(Rect(i * Player::FRAME, 0, Player::FRAME, Player::FRAME)).opaque();
        if (sprite_scale != 1.0) frame = frame.scaled(size, size);
        frame.set_colorkey(Color(0, 0, 0));
        Image mirrored = frame.flipped(true, false);
        mirrored.set_colorkey(Color(0, 0, 0));
        frames->right[i] = frame;
        frames->left[i] = mirrored;
    }
    return frames;
}

// Null means there is nothing to draw: a type not handled here, a player without a look, or a
// zombie of the host without a sheet.
const Image* Sprite_pictures::picture(const Sprite& sprite) const {
    // Zombies first: they are nearly every sprite of a late round. Their exact type is told
    // at once; a cast through the hierarchy costs more than the rest of the lookup.
    const auto* z = typeid(sprite) == typeid(Zombie_entity)
                        ? static_cast<const Zombie_entity*>(&sprite)
                        : dynamic_cast<const Zombie_entity*>(&sprite);
    if (z) {
        for (const Zombie_look& look : zombies_)
            if (look.scale == z->sprite_scale && look.type == z->type)
                return &(*look.frames)[z->direction];
        // Growing the vector moves the looks but not the frames, which sit behind shared pointers,
        // so pictures returned earlier stay valid.
        zombies_.push_back({z->type, z->sprite_scale, zombie_frames(z->type, z->sprite_scale)});
        return &(*zombies_.back().frames)[z->direction];
    }
    // The host's zombies as the client shows them: the same sheets.
    if (const auto* v = dynamic_cast<const VisualZombie*>(&sprite)) return v->picture();
    if (const auto* r = dynamic_cast<const RemotePlayer*>(&sprite)) return &r->image;
    if (const auto* p = dynamic_cast<const Player*>(&sprite)) {
        if (p == partner && partner_look) return &partner_look->shown(*p);
        return player_look ? &player_look->shown(*p) : nullptr;
    }
    if (const auto* b = dynamic_cast<const Bonus*>(&sprite))
        return &bonus_item_image(b->bonus, b->sprite_scale);
    if (const auto* h = dynamic_cast<const Perks_utils*>(&sprite)) {
        // One slot serves every heart, so a returned picture must be drawn before the next heart
        // is asked for. An unknown heart gives a pointer to an empty image, not null.
        heart_ = heart_image(*h);
        return &heart_;
    }
    return nullptr;
}

}  // namespace mirelune
