#pragma once
// The generators of the asset tool; each writes its files under the game's assets folder.
#include <string>

namespace assetgen {

// Sprite sheets, death strips, weapons, pickups, perks, HUD frames and the window icon.
void generate_sprites(const std::string& out_dir);

// Every sound effect and the music; MP3s are encoded by the `lame` executable at `lame_path`.
void generate_sounds(const std::string& out_dir, const std::string& lame_path);

// One PNG showing every generated sheet frame by frame, every tile set and every icon,
// read back from the assets folder `assets_dir`.
void write_contact_sheet(const std::string& assets_dir, const std::string& png_path);

}  // namespace assetgen
