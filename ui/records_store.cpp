/*
 * Keeps the best game for each map and mode in a JSON file in the settings directory. The
 * constructor loads the file into a JSON tree in memory; get() and add_game() work on that tree,
 * and nothing reaches the disk until save() rewrites the whole file. Values pass through the same
 * range checks when loaded and when looked up. A file that was read but holds no records is
 * renamed out of the way, and when it cannot be read or renamed, a flag makes save() refuse, so
 * the player's file is not overwritten.
 */
#include "ui/records_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "ui/settings_location.h"
#include "ui/settings_manager.h"

namespace mirelune {
namespace {

constexpr int FILE_VERSION = 1;
// Far beyond any game, and small enough for every sum and conversion the screens make.
constexpr int64_t MAX_COUNT = 1'000'000'000;
// 2^50 ms is some 35,000 years. add_game() cuts longer times down to this, because count_of()
// would read a larger one back as 0.
constexpr int64_t MAX_TIME_MS = int64_t(1) << 50;

// A whole number in 0..hi from the file, else 0.
int64_t count_of(const ojson& obj, const char* key, int64_t hi) {
    const auto it = obj.find(key);
    if (it == obj.end()) return 0;
    // Unsigned values are compared before the cast to a signed type: 18446744073709551615 would
    // otherwise turn into -1. A value out of range becomes 0 and is not cut down to `hi`; a
    // fraction, a text or a negative number gives 0 as well.
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        return u > uint64_t(hi) ? 0 : static_cast<int64_t>(u);
    }
    if (!it->is_number_integer()) return 0;
    const int64_t v = it->get<int64_t>();
    return v < 0 || v > hi ? 0 : v;
}

Record record_of(const ojson& obj) {
    Record r;
    if (!obj.is_object()) return r;
    // MAX_COUNT fits in a 32-bit int, so these casts lose nothing.
    r.best_round = static_cast<int>(count_of(obj, "best_round", MAX_COUNT));
    r.kills = static_cast<int>(count_of(obj, "kills", MAX_COUNT));
    r.time_ms = count_of(obj, "time_ms", MAX_TIME_MS);
    r.games = static_cast<int>(count_of(obj, "games", MAX_COUNT));
    return r;
}

// Writes the same four keys that record_of() reads; a new field has to be added to both.
ojson object_of(const Record& r) {
    ojson o = ojson::object();
    o["best_round"] = r.best_round;
    o["kills"] = r.kills;
    o["time_ms"] = r.time_ms;
    o["games"] = r.games;
    return o;
}

std::string why(const BoundedJson& file) {
    switch (file.refusal) {
        case JsonRefusal::unreadable:
            return "illisible";
        case JsonRefusal::too_large:
            return std::to_string(file.size) + " octets, au plus " +
                   std::to_string(settings_manager::MAX_FILE_BYTES);
        case JsonRefusal::too_deep:
            return "imbriqué sur plus de " + std::to_string(settings_manager::MAX_DEPTH) +
                   " niveaux";
        case JsonRefusal::invalid:
            return "JSON invalide";
        case JsonRefusal::none:
            break;
    }
    // Reached when the JSON itself was accepted but has no "maps" object.
    return "contenu inattendu";
}

}  // namespace

// These keys are stored in the file, so changing one would leave the records already saved under
// it unfound.
const char* record_mode_key(Record_mode mode) {
    switch (mode) {
        case Record_mode::solo:
            return "solo";
        case Record_mode::two_players:
            return "two_players";
        case Record_mode::coop_host:
            return "coop_host";
        case Record_mode::coop_client:
            return "coop_client";
    }
    return "solo";
}

const char* record_mode_label(Record_mode mode) {
    switch (mode) {
        case Record_mode::solo:
            return "Solo";
        case Record_mode::two_players:
            return "2 joueurs, un écran";
        case Record_mode::coop_host:
            return "Co-op (hôte)";
        case Record_mode::coop_client:
            return "Co-op (client)";
    }
    return "Solo";
}

std::string Records_store::default_path() {
    return settings_manager::settings_dir() + "/" + FILE_NAME;
}

Records_store::Records_store(std::string path) : path_(std::move(path)) {
    load();
}

void Records_store::load() {
    const BoundedJson file = read_json_file_bounded(path_, settings_manager::MAX_FILE_BYTES,
                                                    settings_manager::MAX_DEPTH);
    if (file.refusal == JsonRefusal::unreadable) {
        if (file.error == ENOENT) return;  // no game finished yet
        // Nothing was read, so nothing is known to be wrong with it (no descriptor left, a pipe
        // or a link in its place): it is neither moved aside nor written over.
        may_write_ = false;
        log_line("[RECORDS] " + std::string(FILE_NAME) + " illisible (" +
                 (file.error == EINVAL ? std::string("pas un fichier ordinaire")
                                       : std::string(std::strerror(file.error))) +
                 ") : laissé tel quel, records non enregistrés");
        return;
    }
    // Points into `file`, so it may be used only while `file` lives.
    const ojson* maps = nullptr;
    if (file.value && file.value->is_object()) {
        const auto it = file.value->find("maps");
        if (it != file.value->end() && it->is_object()) maps = &*it;
    }
    if (maps) {
        for (auto m = maps->begin(); m != maps->end(); ++m) {
            // A damaged entry is skipped without giving up the rest. Map codes and modes unknown
            // to this code are kept and written back by save(), though each record is reduced to
            // its four fields.
            if (!m.value().is_object()) continue;
            for (auto r = m.value().begin(); r != m.value().end(); ++r)
                if (r.value().is_object())
                    maps_[m.key()][r.key()] = object_of(record_of(r.value()));
        }
        return;
    }
    // Read, and not records: kept for the player to look at, beside the few bad ones before it;
    // the game goes on with no records.
    const std::string bad = move_aside();
    // move_aside() leaves errno set to the cause of its failure, which the second message reports.
    if (!bad.empty()) {
        log_line("[RECORDS] " + std::string(FILE_NAME) + " illisible (" + why(file) +
                 ") : renommé en " + bad + ", nouveaux records");
    } else {
        may_write_ = false;
        log_line("[RECORDS] " + std::string(FILE_NAME) + " illisible (" + why(file) +
                 ") et impossible à renommer (" + std::strerror(errno) +
                 ") : records non enregistrés");
    }
}

// Renames the file within its own directory and returns the new path, or an empty string on
// failure. The renames and the pruning go through one directory descriptor, so they act on the
// same directory even if its path changes meanwhile.
std::string Records_store::move_aside() const {
    const auto slash = path_.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash);
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return {};
    // To the nanosecond, so that names sort by age even when the oldest of a second was pruned.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    gmtime_r(&now.tv_sec, &tm);
    char stamp[48];
    const size_t len = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // Nine digits with leading zeros, so that 42 ns becomes .000000042 and text order is also time
    // order.
    std::snprintf(stamp + len, sizeof stamp - len, ".%09ld", static_cast<long>(now.tv_nsec));
    std::string moved;
    for (int n = 0; n < 100 && moved.empty(); ++n) {
        const std::string name =
            base + ".bad-" + stamp + (n == 0 ? std::string() : "-" + std::to_string(n));
        // Never over an older one: each bad file is a player's records that could be mended.
        if (::renameat2(dfd, base.c_str(), dfd, name.c_str(), RENAME_NOREPLACE) == 0) {
            moved = name;
        } else if (errno == EINVAL || errno == ENOSYS) {
            // A file system without that rename: look first, then rename.
            struct stat st {};
            if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
            if (::renameat(dfd, base.c_str(), dfd, name.c_str()) == 0)
                moved = name;
            else
                break;
        } else if (errno != EEXIST) {
            // Another name would not help against other errors, such as a directory that cannot be
            // written; only a name already taken moves on to the next suffix.
            break;
        }
    }
    // Pruning and close() may change errno, so the rename's value is saved here and put back for
    // load().
    const int err = errno;
    if (!moved.empty()) prune_bad(dfd, base);
    ::close(dfd);
    errno = err;
    if (moved.empty()) return {};
    return slash == std::string::npos ? moved : dir + "/" + moved;
}

void Records_store::prune_bad(int dir_fd, const std::string& base) {
    // closedir() also closes the descriptor given to fdopendir(), so the stream gets a duplicate
    // and `dir_fd` stays open for the calls below and for the caller.
    const int own = ::dup(dir_fd);
    if (own < 0) return;
    DIR* d = ::fdopendir(own);
    if (!d) {
        ::close(own);
        return;
    }
    // The older form without a stamp sorts first, as the oldest.
    const std::string prefix = base + ".bad";
    std::vector<std::string> bad;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // For a base of "x" this takes "x.bad" and "x.bad-..." but not "x.badge".
        if (name != prefix && name.rfind(prefix + "-", 0) != 0) continue;
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            bad.push_back(name);
    }
    ::closedir(d);
    std::sort(bad.begin(), bad.end());
    // Deletes from the oldest end until KEEP_BAD names remain: with KEEP_BAD + 2 files, the first
    // two go. Adding to i, not subtracting from size(), avoids an unsigned wrap when there are
    // fewer.
    for (size_t i = 0; i + KEEP_BAD < bad.size(); ++i) (void)::unlinkat(dir_fd, bad[i].c_str(), 0);
}

// A map or mode without an entry gives a default Record, so callers need no separate test for a
// first game.
Record Records_store::get(const std::string& map_code, Record_mode mode) const {
    const auto m = maps_.find(map_code);
    if (m == maps_.end()) return {};
    const auto r = m->find(record_mode_key(mode));
    return r == m->end() ? Record{} : record_of(*r);
}

// Counts the game and returns whether it beat the best round. Kills and time belong to that best
// game and are not maxima of their own: after a best of round 7 with 40 kills, a game of round 7
// with 60 kills adds one to `games` and changes nothing else. Call save() afterwards to keep the
// result.
bool Records_store::add_game(const std::string& map_code, Record_mode mode, int round, int kills,
                             int64_t time_ms) {
    Record r = get(map_code, mode);
    // Stops at MAX_COUNT, since one more would be read back as 0.
    if (r.games < MAX_COUNT) ++r.games;
    const bool beaten = round > r.best_round;
    if (beaten) {
        r.best_round = round;
        r.kills = kills < 0 ? 0 : kills;
        r.time_ms = time_ms < 0 ? 0 : std::min(time_ms, MAX_TIME_MS);
    }
    maps_[map_code][record_mode_key(mode)] = object_of(r);
    return beaten;
}

bool Records_store::save() {
    // load() has already logged the reason, so this refusal is silent.
    if (!may_write_) return false;
    ojson out = ojson::object();
    out["version"] = FILE_VERSION;
    out["maps"] = maps_;
    std::string error;
    if (write_text_file(path_, dump_json_pretty(out), &error)) return true;
    log_line("[RECORDS] Impossible d'écrire " + std::string(FILE_NAME) + " : " + error);
    return false;
}

}  // namespace mirelune
