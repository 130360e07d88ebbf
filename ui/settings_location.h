#pragma once
// Where settings.json lives: the game directory while the player may write
// there (a build, a copied directory), otherwise the player's own directory
// (SDL_GetPrefPath, ~/.local/share/mirelune/ on Linux), as in an installed game.
#include <string>

namespace mirelune::settings_manager {

// Whether the player may create files in `dir`. The directory's own permission
// bits decide, for root as for anyone: root passes every access check, so a
// read-only install would otherwise look writable to it.
bool dir_is_writable(const std::string& dir);

// The folder holding settings.json, without a trailing slash.
std::string settings_dir();

// Logs the one "[SETTINGS]" line naming the file in use; called once at start.
void log_settings_path();

}  // namespace mirelune::settings_manager
