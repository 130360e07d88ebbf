#include "app/command_line.h"

#include <string_view>

namespace mirelune {
namespace {

constexpr const char* USAGE = "Usage: mirelune [--help | --version]\n";

constexpr const char* HELP =
    "Mirelune: survive the waves of zombies, alone or two in co-op over the LAN.\n"
    "Start it without options to play.\n"
    "\n"
    "Controls: Z Q S D move (re-bind in Settings), mouse aims, left button fires,\n"
    "wheel switches weapon, R reloads, E buys / picks up / extracts,\n"
    "F1 debug overlay, Space or Pause pauses, Escape back to the menu.\n"
    "\n"
    "Settings: settings.json in the game directory, or in ~/.local/share/mirelune/\n"
    "when the game directory is read-only (an installed game); records.json beside it.\n";

}  // namespace

std::optional<int> handle_command_line(int argc, const char* const* argv,
                                       const std::string& version, std::ostream& out,
                                       std::ostream& err) {
    bool help = false, show_version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            show_version = true;
        } else {
            err << "mirelune: unknown option '" << arg << "'\n"
                << USAGE << "Try 'mirelune --help'.\n";
            return 2;
        }
    }
    if (help) {
        out << USAGE << "\n" << HELP;
        return 0;
    }
    if (show_version) {
        out << "mirelune " << version << "\n";
        return 0;
    }
    return std::nullopt;
}

}  // namespace mirelune
