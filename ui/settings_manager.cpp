#include "ui/settings_manager.h"

#include <SDL2/SDL_mixer.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>

#include "engine/log.h"

namespace mirelune::settings_manager {
namespace {

bool type_fits(const std::string& key, const ojson& v) {
    if (key == "master_volume") return v.is_number();
    if (key == "music_enabled" || key == "fullscreen") return v.is_boolean();
    if (key == "resolution") return v.is_string();
    if (key == "controls") return v.is_object();
    // Keys the store does not know are kept when they are plain values: the
    // store has no use for anything nested under them.
    return !v.is_structured();
}

// A decimal integer with optional blanks around it ("1280", " 720 ").
bool parse_int(const std::string& s, int& out) {
    size_t i = 0, n = s.size();
    while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(s[n - 1]))) --n;
    if (i == n) return false;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') {
        neg = s[i] == '-';
        ++i;
    }
    if (i == n) return false;
    long long v = 0;
    for (; i < n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 10 + (s[i] - '0');
        if (v > 1000000000LL) return false;
    }
    out = static_cast<int>(neg ? -v : v);
    return true;
}

// What tells one state of the file from another: any change (a save, another
// program's edit, a file put in its place) changes its size, times or inode.
struct FileStamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime, ctime;
    bool operator==(const FileStamp& o) const {
        auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return dev == o.dev && ino == o.ino && size == o.size && same(mtime, o.mtime) &&
               same(ctime, o.ctime);
    }
};

FileStamp stamp_of(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// A file changed in the last two seconds may change again within the same
// tick of the file system's clock without its times moving: read it again
// next time rather than trust its stamp.
bool is_settled(const FileStamp& stamp) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto latest = std::max(stamp.mtime.tv_sec, stamp.ctime.tv_sec);
    return latest + 2 < now.tv_sec;
}

// Read once, not on every call: the last merged settings stay in memory with
// the stamp of the file they came from.
struct Cached {
    std::string path;
    FileStamp stamp;
    ojson merged;
};
// The file last refused, so that it is logged once, not on every call.
struct Refused {
    std::string path;
    FileStamp stamp;
};
std::mutex g_cache_mutex;
std::optional<Cached> g_cache;
std::optional<Refused> g_refused;

}  // namespace

ojson DEFAULT_CONTROLS() {
    ojson c = ojson::object();
    c["MOVE UP"] = 122;
    c["MOVE DOWN"] = 115;
    c["MOVE LEFT"] = 113;
    c["MOVE RIGHT"] = 100;
    return c;
}

ojson EXTRA_CONTROLS() {
    ojson c = ojson::object();
    c["RELOAD"] = 114;
    c["INTERACT"] = 101;
    c["PREVIOUS WEAPON"] = 97;
    c["NEXT WEAPON"] = 102;
    c["PAUSE"] = 32;
    c["DEBUG OVERLAY"] = 0x4000003A;  // F1
    return c;
}

ojson DEFAULTS() {
    ojson d = ojson::object();
    d["master_volume"] = 25;
    d["music_enabled"] = true;
    d["resolution"] = "1280x720";
    d["fullscreen"] = false;
    d["controls"] = DEFAULT_CONTROLS();
    return d;
}

namespace {
ojson merge_over_defaults(const ojson& file) {
    ojson merged = DEFAULTS();
    if (!file.is_object()) return merged;
    for (auto it = file.begin(); it != file.end(); ++it) {
        if (type_fits(it.key(), it.value())) merged[it.key()] = it.value();
    }
    ojson controls = DEFAULT_CONTROLS();
    auto fc = file.find("controls");
    if (fc != file.end() && fc->is_object()) {
        for (auto it = fc->begin(); it != fc->end(); ++it)
            if (!it.value().is_structured()) controls[it.key()] = it.value();
    }
    merged["controls"] = controls;
    return merged;
}
}  // namespace

ojson load() {
    const std::string path = settings_path();
    std::lock_guard lock(g_cache_mutex);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        g_cache.reset();
        return DEFAULTS();
    }
    const FileStamp stamp = stamp_of(st);
    if (g_cache && g_cache->path == path && g_cache->stamp == stamp) return g_cache->merged;
    g_cache.reset();

    const BoundedJson file = read_json_file_bounded(path, MAX_FILE_BYTES, MAX_DEPTH);
    ojson merged = file.value ? merge_over_defaults(*file.value) : DEFAULTS();
    if (file.refusal == JsonRefusal::too_large || file.refusal == JsonRefusal::too_deep) {
        // One line for each state of the file, however many times it is asked for.
        if (!(g_refused && g_refused->path == path && g_refused->stamp == stamp)) {
            g_refused = Refused{path, stamp};
            log_line(file.refusal == JsonRefusal::too_large
                         ? "[SETTINGS] settings.json ignoré (" + std::to_string(file.size) +
                               " octets, au plus " + std::to_string(MAX_FILE_BYTES) +
                               ") : réglages par défaut"
                         : "[SETTINGS] settings.json ignoré (imbriqué sur plus de " +
                               std::to_string(MAX_DEPTH) + " niveaux) : réglages par défaut");
        }
    }
    if (is_settled(stamp)) g_cache = Cached{path, stamp, merged};
    return merged;
}

void save(const ojson& data) {
    std::string error;
    const bool written = write_text_file(settings_path(), dump_json_pretty(data), &error);
    {
        std::lock_guard lock(g_cache_mutex);
        g_cache.reset();
    }
    if (!written) {
        log_line("[SETTINGS] Impossible d'écrire settings.json : " + error);
    }
}

double get_master_volume() {
    ojson s = load();
    const ojson& v = s["master_volume"];
    return (v.is_number() ? v.get<double>() : 25.0) / 100.0;
}

bool get_music_enabled() {
    ojson s = load();
    const ojson& v = s["music_enabled"];
    return v.is_boolean() ? v.get<bool>() : true;
}

std::pair<int, int> get_resolution() {
    ojson s = load();
    const ojson& v = s["resolution"];
    if (!v.is_string()) return {1280, 720};
    const std::string text = v.get<std::string>();
    const size_t x = text.find('x');
    if (x == std::string::npos || text.find('x', x + 1) != std::string::npos) return {1280, 720};
    int w = 0, h = 0;
    if (!parse_int(text.substr(0, x), w) || !parse_int(text.substr(x + 1), h)) return {1280, 720};
    return {w, h};
}

namespace {
std::optional<std::pair<int, int>> size_of(const ojson& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string text = v.get<std::string>();
    const size_t x = text.find('x');
    if (x == std::string::npos || text.find('x', x + 1) != std::string::npos) return std::nullopt;
    int w = 0, h = 0;
    if (!parse_int(text.substr(0, x), w) || !parse_int(text.substr(x + 1), h)) return std::nullopt;
    return std::pair{w, h};
}
}  // namespace

std::pair<int, int> get_window_size() {
    ojson s = load();
    const auto size = size_of(s["window_size"]);
    const auto [dw, dh] = Window::desktop_size();
    if (!size || size->first < 1280 || size->second < 720 || size->first > dw || size->second > dh)
        return {1280, 720};
    return *size;
}

std::vector<std::pair<int, int>> window_sizes() {
    const auto [dw, dh] = Window::desktop_size();
    std::vector<std::pair<int, int>> out;
    for (const auto& s : {std::pair{1280, 720}, std::pair{1600, 900}, std::pair{1920, 1080},
                          std::pair{2560, 1440}, std::pair{3840, 2160}})
        if (s.first == 1280 || (s.first <= dw && s.second <= dh)) out.push_back(s);
    return out;
}

bool get_fullscreen() {
    ojson s = load();
    const ojson& v = s["fullscreen"];
    return v.is_boolean() ? v.get<bool>() : false;
}

std::vector<std::pair<std::string, int>> get_controls() {
    ojson s = load();
    const ojson defaults = DEFAULT_CONTROLS();
    std::vector<std::pair<std::string, int>> out;
    for (auto it = s["controls"].begin(); it != s["controls"].end(); ++it) {
        int code = 0;
        if (const auto stored = keycode_of(it.value())) {
            code = *stored;
        } else if (defaults.contains(it.key())) {
            code = defaults[it.key()].get<int>();
        } else if (const ojson extra = EXTRA_CONTROLS(); extra.contains(it.key())) {
            code = extra[it.key()].get<int>();
        } else {
            continue;  // an unknown action with an unusable value binds nothing
        }
        out.emplace_back(it.key(), code);
    }
    return out;
}

int get_control(const std::string& action) {
    for (const auto& [label, code] : get_controls())
        if (label == action) return code;
    const ojson defaults = DEFAULT_CONTROLS(), extra = EXTRA_CONTROLS();
    if (defaults.contains(action)) return defaults[action].get<int>();
    return extra.contains(action) ? extra[action].get<int>() : 0;
}

int mixer_level(double volume_percent) {
    // Above 100 the mixer would cap it anyway; below 0 it would ignore the call
    // and keep an old level, so the quietest level stands for it.
    const double v = std::clamp(volume_percent, 0.0, 100.0);
    return static_cast<int>(v / 100.0 * MIX_MAX_VOLUME);
}

int volume_percent(const ojson& v, int fallback) {
    if (!v.is_number()) return fallback;
    return static_cast<int>(std::clamp(v.get<double>(), 0.0, 100.0));
}

std::optional<int> keycode_of(const ojson& v) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(),
                      hi = std::numeric_limits<int32_t>::max();
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(hi)) return std::nullopt;
        return static_cast<int>(u);
    }
    if (!v.is_number_integer()) return std::nullopt;
    const int64_t i = v.get<int64_t>();
    if (i < lo || i > hi) return std::nullopt;
    return static_cast<int>(i);
}

void apply_audio() {
    ojson s = load();
    const double volume = s["master_volume"].is_number() ? s["master_volume"].get<double>() : 25.0;
    const bool music_on = s["music_enabled"].is_boolean() ? s["music_enabled"].get<bool>() : true;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) == 0) return;  // mixer not running
    // Music and effects each take their share of the master volume; a file without them (as
    // every older one) has both at 100, the master volume alone.
    const int music = volume_percent(s["music_volume"], 100);
    const int effects = volume_percent(s["effects_volume"], 100);
    Mix_VolumeMusic(music_on ? mixer_level(volume * music / 100.0) : 0);
    const int level = mixer_level(volume * effects / 100.0);
    const int allocated = Mix_AllocateChannels(-1);
    for (int ch = 0; ch < allocated; ++ch) Mix_Volume(ch, level);
}

Window& apply_display(Window& window) {
    const auto [w, h] = get_resolution();
    const bool fullscreen = get_fullscreen();
    window.open(w, h, fullscreen);
    return window;
}

}  // namespace mirelune::settings_manager
