#include "ui/settings_location.h"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string settings_dir() {
    const std::string game = game_dir();
    if (dir_is_writable(game)) return game;
    // SDL creates the folder; without a home it gives nothing and the game
    // directory stays, where a save then fails with the store's usual line.
    char* pref = SDL_GetPrefPath("", "mirelune");
    if (!pref) return game;
    std::string dir = pref;
    SDL_free(pref);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string settings_path() {
    return settings_dir() + "/settings.json";
}

void log_settings_path() {
    log_line("[SETTINGS] Fichier des réglages : " + settings_path());
}

}  // namespace mirelune::settings_manager
