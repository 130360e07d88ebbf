#include "ui/replay_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/log.h"
#include "ui/settings_location.h"

namespace mirelune {
namespace fs = std::filesystem;

std::string Replay_store::default_dir() {
    return settings_manager::settings_dir() + "/" + FOLDER;
}

Replay_store::Replay_store(std::string dir) : dir_(std::move(dir)) {}

std::vector<std::string> Replay_store::list() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        // Only the game's own names: a file the player put there is left alone.
        if (name.rfind("replay-", 0) != 0 || p.extension() != EXTENSION) continue;
        if (!it->is_regular_file(ec)) continue;
        out.push_back(p.string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> Replay_store::latest() const {
    std::vector<std::string> all = list();
    if (all.empty()) return std::nullopt;
    return all.back();
}

void Replay_store::prune(int keep) {
    std::vector<std::string> all = list();
    std::error_code ec;
    for (size_t i = 0; i + static_cast<size_t>(keep) < all.size(); ++i) fs::remove(all[i], ec);
}

std::string Replay_store::new_path(int64_t start_date, const std::string& map) {
    // Private to the player, as the folder beside it is in the player's own directory.
    if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST) {
        log_line("[REPLAY] Impossible de créer " + dir_ + " : la partie n'est pas enregistrée.");
        return {};
    }
    prune(KEEP - 1);
    const std::time_t t = static_cast<std::time_t>(start_date);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // The map code is the game's own (letters only); a second game in the same second gets a
    // number after the stamp, so names still sort by age.
    std::string safe;
    for (char c : map)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) safe += c;
    for (int n = 0; n < 100; ++n) {
        const std::string path = dir_ + "/replay-" + stamp + "-" + (n < 10 ? "0" : "") +
                                 std::to_string(n) + "-" + safe + EXTENSION;
        std::error_code ec;
        if (!fs::exists(path, ec)) return path;
    }
    return {};
}

}  // namespace mirelune
