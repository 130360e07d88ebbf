#include "engine/paths.h"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>

#include <mutex>
#include <optional>

namespace mirelune {
namespace {
std::mutex g_mutex;
std::optional<std::string> g_dir;

std::string strip_slash(std::string d) {
    while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
    return d;
}
}  // namespace

std::string game_dir() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_dir) {
        // The folder of the executable, whatever the working directory is.
        char* base = SDL_GetBasePath();
        g_dir = base ? strip_slash(base) : std::string(".");
        if (base) SDL_free(base);
    }
    return *g_dir;
}

void set_game_dir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_dir = strip_slash(dir);
}

std::string game_path(const std::string& relative) {
    return game_dir() + "/" + relative;
}

}  // namespace mirelune
