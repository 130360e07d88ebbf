#pragma once
// Where the recorded games are kept: replays/ beside settings.json (the same folder, by the same
// rule, settings_location.h), one file a game, named after its start so that the names sort by
// age. The KEEP most recent stay; a new game's file removes the older ones.
#include <optional>
#include <string>
#include <vector>

namespace mirelune {

class Replay_store {
  public:
    static constexpr int KEEP = 20;
    static constexpr const char* FOLDER = "replays";
    static constexpr const char* EXTENSION = ".mrep";

    // replays/ beside settings.json.
    static std::string default_dir();
    explicit Replay_store(std::string dir = default_dir());

    // A path for a new game's file, started at `start_date` (Unix seconds) on `map`: the file is
    // made here, empty, under a name nothing had (a symbolic link included). Makes the folder
    // first, and removes the oldest files so that with the new one KEEP remain. Empty (one
    // "[REPLAY]" log line) when the folder cannot be made or is a link. Only regular files of
    // the game's names are listed and removed, never anything through a link.
    std::string new_path(int64_t start_date, const std::string& map);
    // The replays in the folder, oldest first.
    std::vector<std::string> list() const;
    // The newest replay, when there is one.
    std::optional<std::string> latest() const;

    const std::string& dir() const { return dir_; }

  private:
    void prune(int dir_fd, int keep);
    std::string dir_;
};

}  // namespace mirelune
