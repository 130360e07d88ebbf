#pragma once
// One tagged line per event on standard output, flushed at once.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace mirelune {

// Writes `line` and a line break to stdout and flushes. When the console's
// encoding is not UTF-8, every character it cannot show becomes '?'.
void log_line(const std::string& line);

// For lines an outsider can make the game repeat at will (a refused connection each time he
// knocks): at most LOG_BURST lines of `kind` per window of LOG_WINDOW; the others are only
// counted, and once the window is over one line says how many there were ("... et 5312 de plus
// en 10 s"). That line comes with the next line logged, of any kind. Any thread.
void log_limited(const std::string& kind, const std::string& line);
inline constexpr int LOG_BURST = 5;
inline constexpr std::chrono::milliseconds LOG_WINDOW{10000};
// Tests shorten the window (zero: back to LOG_WINDOW) and forget what was counted.
void set_log_window_for_tests(std::chrono::milliseconds window);

// Tests capture the log: while a LogCapture lives, lines are also kept here.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;
    void clear();

  private:
    std::vector<std::string> lines_;
};

// `text` with every control character (C0, DEL, C1) replaced by '?': for text from outside
// that is logged or drawn. log_line applies it to every line.
std::string printable(const std::string& text);

// For consoles that are not UTF-8: every non-ASCII code point becomes '?'.
std::string ascii_fallback(const std::string& utf8);

}  // namespace mirelune
