#pragma once
// Where settings.json lives: the game directory while the player may write
// there (a build, a copied directory), otherwise the player's own directory,
// as in an installed game: $XDG_DATA_HOME/mirelune, or ~/.local/share/mirelune
// when that variable is unset, empty or not an absolute path.
#include <string>

namespace mirelune::settings_manager {

// Whether the player may create files in `dir`. The directory's own permission
// bits decide, for root as for anyone: root passes every access check, so a
// read-only install would otherwise look writable to it.
bool dir_is_writable(const std::string& dir);

// The player's own folder for the game by the XDG rule, without a trailing
// slash; empty when neither XDG_DATA_HOME nor HOME holds an absolute path.
std::string player_data_dir();

// The folder holding settings.json, without a trailing slash. The player's
// folder is created (0700) when it is chosen.
std::string settings_dir();

// Logs the one "[SETTINGS]" line naming the file in use; called once at start.
void log_settings_path();

}  // namespace mirelune::settings_manager
