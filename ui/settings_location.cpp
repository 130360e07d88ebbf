#include "ui/settings_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/log.h"
#include "engine/paths.h"
#include "ui/settings_manager.h"

namespace mirelune::settings_manager {
namespace {

bool in_group(gid_t gid) {
    if (gid == getegid()) return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
    return false;
}

// The variable's value when it is an absolute path, without trailing slashes.
std::optional<std::string> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return std::nullopt;
    std::string path = v;
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// Creates `dir` and each missing folder above it, private to the player (0700,
// as the XDG rule asks); folders that exist keep their mode.
bool make_private_dirs(const std::string& dir) {
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool dir_is_writable(const std::string& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // access() still catches a read-only file system and access lists.
    if (access(dir.c_str(), W_OK | X_OK) != 0) return false;
    if (st.st_uid == geteuid()) return (st.st_mode & S_IWUSR) != 0;
    if (in_group(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

std::string player_data_dir() {
    // An unset, empty or relative variable is ignored, as the XDG rule says:
    // a relative one would put the file wherever the game was started from.
    if (const auto data = absolute_env("XDG_DATA_HOME")) return *data + "/mirelune";
    if (const auto home = absolute_env("HOME")) return *home + "/.local/share/mirelune";
    return {};
}

std::string settings_dir() {
    const std::string game = game_dir();
    if (dir_is_writable(game)) return game;
    // Without a home, or where the folder cannot be made, the game directory
    // stays, where a save then fails with the store's usual line.
    const std::string dir = player_data_dir();
    if (dir.empty() || !make_private_dirs(dir)) return game;
    return dir;
}

std::string settings_path() {
    return settings_dir() + "/settings.json";
}

void log_settings_path() {
    log_line("[SETTINGS] Fichier des réglages : " + settings_path());
}

}  // namespace mirelune::settings_manager
