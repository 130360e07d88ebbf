/*
 * Limits log lines per kind of drop, using one mutex-guarded table that keeps an entry for each
 * kind until reset_drop_log().
 */
#include "net/drop_log.h"

#include <map>
#include <mutex>

#include "engine/log.h"

namespace mirelune {

namespace {

struct Kind {
    std::chrono::steady_clock::time_point window{};
    int logged = 0;  // lines in the current window
    long unlogged = 0;
};
std::mutex mutex;
std::map<std::string, Kind> kinds;

}  // namespace

void reset_drop_log() {
    std::lock_guard<std::mutex> lock(mutex);
    kinds.clear();
}

void log_drop(const std::string& kind, const std::string& line, int burst) {
    const auto now = std::chrono::steady_clock::now();
    std::string out;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Kind& k = kinds[kind];
        // The window starts at its first logged line and does not slide. `unlogged` is kept across
        // windows, so the next line written can report it.
        if (k.logged == 0 || now - k.window >= DROP_LOG_INTERVAL) {
            k.window = now;
            k.logged = 0;
        }
        if (k.logged >= burst) {
            ++k.unlogged;
            return;
        }
        out = line;
        if (k.unlogged > 0)
            out += " (+" + std::to_string(k.unlogged) + " depuis la derniere ligne)";
        ++k.logged;
        k.unlogged = 0;
    }
    // Called after the lock is released, so writing the line does not hold up other threads.
    log_line(out);
}

}  // namespace mirelune
