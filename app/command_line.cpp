/*
 * Turns the arguments into either an exit status or a launch request. One pass over the arguments
 * collects flags and stops at the first one it does not know; what to do is decided only after
 * that pass, so the order of valid options does not matter. The caller's launch object is written
 * at the very end, once nothing can fail.
 */
#include "app/command_line.h"

#include <string_view>

namespace mirelune {
namespace {

constexpr const char* USAGE = "Usage: mirelune [--help | --version | --replay FILE [--verify]]\n";

// Adjacent literals join into one string, so every printed line needs its own \n, and the columns
// are aligned by hand with spaces.
constexpr const char* HELP =
    "Mirelune: survive the waves of zombies, alone or two in co-op over the LAN.\n"
    "Start it without options to play.\n"
    "\n"
    "Controls         keyboard and mouse             game controller\n"
    "  move           Z Q S D (re-bind in Settings)  left stick or D-pad\n"
    "  aim            mouse                          right stick\n"
    "  fire           left mouse button              right trigger\n"
    "  weapon slot    mouse wheel                    left / right shoulder\n"
    "  reload         R                              X (west)\n"
    "  use            E                              A (south)\n"
    "  debug overlay  F1                             Back\n"
    "  pause          Space or Pause                 Start, a short press\n"
    "  to the menu    Escape                         Start, held for one second\n"
    "  menus          mouse on a button              D-pad or left stick, A; B goes back\n"
    "Use: buy at a crate, pick up the extractor, extract a perk from a boss heart.\n"
    "\n"
    "Settings: settings.json in the game directory, or in ~/.local/share/mirelune/\n"
    "when the game directory is read-only (an installed game); records.json beside it.\n"
    "\n"
    "Replays: every single-player game is recorded in replays/ beside settings.json\n"
    "(the 20 most recent are kept); the map list's last line plays the last one again.\n"
    "  --replay FILE           watch FILE: Space pauses, Right / Left (or the shoulders)\n"
    "                          go to x2, x4, x8 and back, Escape leaves\n"
    "  --replay FILE --verify  play FILE without a window as fast as it goes and print\n"
    "                          the final tick, round, kills, points and world hash (status\n"
    "                          0), or where the hash first differed (status 1)\n";

}  // namespace

std::optional<int> handle_command_line(int argc, const char* const* argv,
                                       const std::string& version, std::ostream& out,
                                       std::ostream& err, Launch* launch) {
    bool help = false, show_version = false;
    Launch wanted;
    // Starts at 1 because argv[0] is by convention the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            show_version = true;
        } else if (arg == "--replay" && i + 1 < argc && argv[i + 1][0] != '\0') {
            // The increment consumes the file name so that the loop does not read it as an option.
            // When the name is absent or empty, the condition above fails and --replay itself is
            // reported as unknown. If the option is repeated, the last file wins.
            wanted.replay = argv[++i];
        } else if (arg == "--verify") {
            wanted.verify = true;
        } else {
            err << "mirelune: unknown option '" << arg << "'\n"
                << USAGE << "Try 'mirelune --help'.\n";
            // Returns at once, so "--help --bogus" prints the error and gives 2, not the help.
            return 2;
        }
    }
    // Tested before the version and before the --verify check: "--help --verify" prints the help
    // and returns 0.
    if (help) {
        out << USAGE << "\n" << HELP;
        return 0;
    }
    if (show_version) {
        out << "mirelune " << version << "\n";
        return 0;
    }
    // Checked after the loop so that --verify may come before --replay.
    if (wanted.verify && !wanted.replay) {
        err << "mirelune: --verify needs --replay FILE\n" << USAGE;
        return 2;
    }
    // Callers that pass no launch object still get the options checked.
    if (launch) *launch = wanted;
    return std::nullopt;
}

}  // namespace mirelune
