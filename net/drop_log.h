#pragma once
// What a peer sends beyond the game's bounds is dropped with one "[NET]" line per kind, not one
// per message: a flood must not turn into a flood of log lines.
#include <chrono>
#include <string>

namespace mirelune {

// Logs `line` for `kind` at most `burst` times per DROP_LOG_INTERVAL; the next line of that kind
// says how many drops went unlogged in between. Any thread.
void log_drop(const std::string& kind, const std::string& line, int burst = 1);

inline constexpr std::chrono::milliseconds DROP_LOG_INTERVAL{5000};

// Forgets what was logged (tests that count the lines of one kind).
void reset_drop_log();

}  // namespace mirelune
