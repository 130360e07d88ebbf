#pragma once
// The game directory (the folder of the executable, holding assets/ and
// data/ and settings.json). Tests point it at the build's game directory.
#include <string>

namespace mirelune {

std::string game_dir();
void set_game_dir(const std::string& dir);
// game_dir() + "/" + relative
std::string game_path(const std::string& relative);

}  // namespace mirelune
