#include "ui/replay_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "engine/log.h"
#include "ui/settings_location.h"

namespace mirelune {

namespace {

// The folder itself, never through a link: a "replays" that points elsewhere would have the
// game write and prune there. -1 when it is not a folder of its own.
int open_folder(const std::string& dir) {
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool is_replay_name(const std::string& name) {
    const std::string ext = Replay_store::EXTENSION;
    return name.rfind("replay-", 0) == 0 && name.size() > ext.size() &&
           name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

// The game's own replays in the folder `dfd`, by name (oldest first): regular files only, as
// the folder holds them (a link named like one is left alone, and never followed).
std::vector<std::string> replay_names(int dfd) {
    std::vector<std::string> out;
    const int own = ::dup(dfd);
    if (own < 0) return out;
    DIR* d = ::fdopendir(own);
    if (!d) {
        ::close(own);
        return out;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!is_replay_name(name)) continue;
        struct stat st {};
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        out.push_back(name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::string Replay_store::default_dir() {
    return settings_manager::settings_dir() + "/" + FOLDER;
}

Replay_store::Replay_store(std::string dir) : dir_(std::move(dir)) {}

std::vector<std::string> Replay_store::list() const {
    std::vector<std::string> out;
    const int dfd = open_folder(dir_);
    if (dfd < 0) return out;
    for (const std::string& name : replay_names(dfd)) out.push_back(dir_ + "/" + name);
    ::close(dfd);
    return out;
}

std::optional<std::string> Replay_store::latest() const {
    std::vector<std::string> all = list();
    if (all.empty()) return std::nullopt;
    return all.back();
}

void Replay_store::prune(int dfd, int keep) {
    const std::vector<std::string> all = replay_names(dfd);
    for (size_t i = 0; i + static_cast<size_t>(keep) < all.size(); ++i)
        (void)::unlinkat(dfd, all[i].c_str(), 0);
}

std::string Replay_store::new_path(int64_t start_date, const std::string& map) {
    // Private to the player, as the folder beside it is in the player's own directory.
    if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST) {
        log_line("[REPLAY] Impossible de créer " + dir_ + " : la partie n'est pas enregistrée.");
        return {};
    }
    const int dfd = open_folder(dir_);
    if (dfd < 0) {
        log_line("[REPLAY] " + dir_ + " n'est pas un dossier : la partie n'est pas enregistrée.");
        return {};
    }
    prune(dfd, KEEP - 1);
    const std::time_t t = static_cast<std::time_t>(start_date);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // The map code is the game's own (letters only); a second game in the same second gets a
    // number after the stamp, so names still sort by age. The name is taken by creating the file
    // here, new and never through a link, so no other file or game can be in its place.
    std::string safe;
    for (char c : map)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) safe += c;
    std::string path;
    for (int n = 0; n < 100; ++n) {
        const std::string name = std::string("replay-") + stamp + "-" + (n < 10 ? "0" : "") +
                                 std::to_string(n) + "-" + safe + EXTENSION;
        const int fd =
            ::openat(dfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            path = dir_ + "/" + name;
            break;
        }
        if (errno != EEXIST) break;
    }
    ::close(dfd);
    return path;
}

}  // namespace mirelune
