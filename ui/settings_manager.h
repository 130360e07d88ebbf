#pragma once
// The one place that reads and writes settings.json (see settings_location.h)
// and applies the audio settings to the mixer. The file is read again only
// when it has changed (its size, times or identity), so a save is seen by the
// next call and a hand edit too. A file over 64 KB or nested more than 32
// levels is left alone and gives the defaults, with one log line. It sits
// with the screens, below the game and the entry point, so every screen reads
// the stored values without reaching up.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/json_file.h"
#include "engine/window.h"

namespace mirelune::settings_manager {

// Bounds of a file the store reads: a longer or deeper one is not the game's
// (a saved file is a few hundred bytes and nests two levels).
constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
constexpr int MAX_DEPTH = 32;

// The five keys with their defaults, in the written order.
ojson DEFAULTS();
// Default movement bindings: "MOVE UP" 122, "MOVE DOWN" 115, "MOVE LEFT" 113, "MOVE RIGHT" 100.
ojson DEFAULT_CONTROLS();

// settings.json in the folder chosen by settings_location.h.
std::string settings_path();

// The defaults with the file's values laid over them. Unknown keys are kept
// when they hold plain values (not arrays or objects).
ojson load();
// On failure logs the "[SETTINGS]" line and leaves the old file as it was.
void save(const ojson& data);

double get_master_volume();
bool get_music_enabled();
std::pair<int, int> get_resolution();
bool get_fullscreen();
// The windowed size the player chose, "window_size" ("1600x900"); 1280 x 720 when absent,
// unreadable, smaller than that or larger than the desktop.
std::pair<int, int> get_window_size();
// The window sizes offered, 16:9 from 1280 x 720 up, those that fit the desktop.
std::vector<std::pair<int, int>> window_sizes();
// Action label -> SDL keycode, in the stored order (defaults first, then unknown labels).
std::vector<std::pair<std::string, int>> get_controls();
// The actions bound beyond the four movements, with their default keycodes: "RELOAD" R,
// "INTERACT" E, "PREVIOUS WEAPON" A, "NEXT WEAPON" F, "PAUSE" Space, "DEBUG OVERLAY" F1.
// They are stored in "controls" after the four, where an older reader keeps them as they are.
ojson EXTRA_CONTROLS();
// Keycode bound to an action label (its default when the stored value is unusable).
int get_control(const std::string& action);

// Values read from the file, brought into range before any conversion to an
// integer (a file may hold 1e308 or -1 anywhere a number goes).
// Mixer level 0..MIX_MAX_VOLUME for a master volume in percent.
int mixer_level(double volume_percent);
// A stored "master_volume" as the 0..100 the slider shows (fractions truncated).
int volume_percent(const ojson& v, int fallback);
// A stored key code: a whole number that fits an SDL key code, else nothing.
std::optional<int> keycode_of(const ojson& v);

// The master volume, with "music_volume" and "effects_volume" (0..100, 100 when absent) as
// the music's and the effects' shares of it.
void apply_audio();
Window& apply_display(Window& window);

}  // namespace mirelune::settings_manager
