// A replay file comes from anywhere (shared as a bug report, cut by a crash): the reader must
// end any bytes with a status and, when it is not a clean one, a line saying why, in time and
// memory bounded by the file, and hand out only commands in their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "world/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using mirelune::Replay_reader;
    Replay_reader r(std::make_unique<std::istringstream>(
        std::string(reinterpret_cast<const char*>(data), size)));
    std::vector<mirelune::PlayerCommand> cmds;
    int64_t ticks = 0;
    while (r.next(cmds)) {
        ++ticks;
        if (cmds.size() != static_cast<size_t>(r.header().players) || r.tick() != ticks)
            std::abort();
        for (const auto& c : cmds)
            if (!(c.sanitized() == c)) std::abort();
    }
    if (r.status() == Replay_reader::Status::reading) std::abort();
    if (r.status() != Replay_reader::Status::complete && r.error().empty()) std::abort();
    if (r.status() == Replay_reader::Status::complete && (!r.end() || r.end()->tick != ticks))
        std::abort();
    return 0;
}
