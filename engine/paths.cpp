#include "engine/paths.h"

#include <filesystem>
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
        // The folder of the executable, whatever the working directory is (read here rather
        // than through SDL, so that the rules' programs need no SDL at all).
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        g_dir = ec || !exe.has_parent_path() ? std::string(".")
                                             : strip_slash(exe.parent_path().string());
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
