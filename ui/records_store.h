#pragma once
// The player's records: for each map and mode, the best round reached (with the kills and the
// time survived of that game) and the number of games played. Kept in records.json in the
// settings' folder (settings_location.h), read under the settings' bounds and written whole
// through a temporary file, so a crash or a full disk never loses the old records. A file read
// and found not to be records is moved aside to records.json.bad-<date> (the KEEP_BAD newest are
// kept; one log line) and a fresh one begins; one that could not be read at all is left as it
// is, and not written over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/json_file.h"

namespace mirelune {

enum class Record_mode { solo, two_players, coop_host, coop_client };
// The key of a mode in the file: "solo", "two_players", "coop_host", "coop_client".
const char* record_mode_key(Record_mode mode);
// The name of a mode as the screens show it: "Solo", "2 joueurs, un écran" (two players on one
// screen), "Co-op (hôte)", "Co-op (client)".
const char* record_mode_label(Record_mode mode);

struct Record {
    int best_round = 0;   // 0: no game finished yet
    int kills = 0;        // of the game that reached best_round
    int64_t time_ms = 0;  // time survived in that game
    int games = 0;        // games played on this map in this mode
};

class Records_store {
  public:
    static constexpr const char* FILE_NAME = "records.json";
    static constexpr std::size_t KEEP_BAD = 5;
    // records.json beside settings.json.
    static std::string default_path();

    // Reads `path` now (a missing file is an empty store).
    explicit Records_store(std::string path = default_path());

    Record get(const std::string& map_code, Record_mode mode) const;
    // Counts one finished game and keeps it when it went further than the best; returns
    // whether it did (the first game on a map and mode is a record once it reached round 1).
    bool add_game(const std::string& map_code, Record_mode mode, int round, int kills,
                  int64_t time_ms);
    // Writes the whole file; false (with one "[RECORDS]" log line) when it could not be
    // written, the old file then being left as it was.
    bool save();

    const std::string& path() const { return path_; }

  private:
    void load();
    // Renames the file to a new records.json.bad-<date>, then removes the oldest bad files past
    // KEEP_BAD; the new path, or empty (errno says why).
    std::string move_aside() const;
    static void prune_bad(int dir_fd, const std::string& base);

    std::string path_;
    ojson maps_ = ojson::object();  // map code -> mode key -> record object
    // False when the file could not be read, or a bad one not moved aside: saving would write
    // over it.
    bool may_write_ = true;
};

}  // namespace mirelune
