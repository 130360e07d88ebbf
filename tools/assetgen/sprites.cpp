/*
 * Gathers every generated picture into one list, each with its relative path, file format and
 * frame width, then writes the list out under a given folder. Building is separate from writing,
 * so the contact sheet can draw the same list without reading the image files back.
 */
#include "sprites.h"

#include "characters.h"
#include "draw.h"
#include "generators.h"
#include "icon.h"
#include "items.h"

namespace assetgen {

std::vector<ImageAsset> build_images() {
    std::vector<ImageAsset> a;
    // The last value is the frame width by which the contact sheet cuts a strip; 0 marks a single
    // picture.
    a.push_back({"player/player.png", make_player_sheet(), ImageFormat::Png, 32});
    a.push_back({"player/player2.png", make_player2_sheet(), ImageFormat::Png, 32});
    a.push_back({"npc/zombies/german.png", make_zombie_sheet(), ImageFormat::Png, 32});
    a.push_back({"npc/zombies/boss.png", make_boss_sheet(), ImageFormat::Png, 32});
    a.push_back({"npc/zombies/death_german.gif", make_zombie_death_strip(), ImageFormat::Gif, 32});
    a.push_back({"npc/zombies/death_boss.gif", make_boss_death_strip(), ImageFormat::Gif, 32});
    for (auto& w : make_weapons())
        a.push_back({"weapons/" + w.first, w.second, ImageFormat::Png, 0});
    // Item names already hold their folder, unlike the weapon names above.
    for (auto& w : make_items()) a.push_back({w.first, w.second, ImageFormat::Png, 0});
    a.push_back({"icon/icon.ico", make_window_icon(), ImageFormat::Ico, 0});
    for (auto& icon : make_desktop_icons()) a.push_back(icon);
    return a;
}

void generate_sprites(const std::string& out_dir) {
    for (auto& a : build_images()) {
        std::string path = out_dir + "/" + a.path;
        // There is no default, so a new format needs its own case or its images are silently not
        // written.
        switch (a.format) {
            case ImageFormat::Png:
                write_png(path, a.image);
                break;
            case ImageFormat::Gif:
                write_gif(path, a.image);
                break;
            case ImageFormat::Ico:
                write_ico(path, a.image);
                break;
        }
    }
}

}  // namespace assetgen
