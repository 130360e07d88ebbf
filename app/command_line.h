#pragma once
// The few options of the game's command line. None is needed to play.
#include <optional>
#include <ostream>
#include <string>

namespace mirelune {

// Reads the options: --help (usage and controls on `out`, status 0), --version
// (`version` on `out`, status 0), anything else (usage on `err`, status 2).
// Returns the exit status when the program should stop, nothing when it should play.
std::optional<int> handle_command_line(int argc, const char* const* argv,
                                       const std::string& version, std::ostream& out,
                                       std::ostream& err);

}  // namespace mirelune
