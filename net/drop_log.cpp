#include "net/drop_log.h"

#include <map>
#include <mutex>

#include "engine/log.h"

namespace mirelune {

void log_drop(const std::string& kind, const std::string& line) {
    struct Kind {
        std::chrono::steady_clock::time_point last{};
        bool logged = false;
        long unlogged = 0;
    };
    static std::mutex mutex;
    static std::map<std::string, Kind> kinds;
    const auto now = std::chrono::steady_clock::now();
    std::string out;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Kind& k = kinds[kind];
        if (k.logged && now - k.last < DROP_LOG_INTERVAL) {
            ++k.unlogged;
            return;
        }
        out = line;
        if (k.unlogged > 0)
            out += " (+" + std::to_string(k.unlogged) + " depuis la derniere ligne)";
        k.logged = true;
        k.last = now;
        k.unlogged = 0;
    }
    log_line(out);
}

}  // namespace mirelune
