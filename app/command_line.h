#pragma once
// The few options of the game's command line. None is needed to play.
#include <optional>
#include <ostream>
#include <string>

namespace mirelune {

// What to start instead of the main menu.
struct Launch {
    std::optional<std::string> replay;  // --replay FILE: watch this file
    bool verify = false;                // --verify: play it without a window and print the end
};

// Reads the options: --help (usage and controls on `out`, status 0), --version
// (`version` on `out`, status 0), --replay FILE [--verify] (into `launch`), anything else
// (usage on `err`, status 2).
// Returns the exit status when the program should stop, nothing when it should play.
std::optional<int> handle_command_line(int argc, const char* const* argv,
                                       const std::string& version, std::ostream& out,
                                       std::ostream& err, Launch* launch = nullptr);

}  // namespace mirelune
