/*
 * Writes tagged lines to standard output, holding back kinds of line that repeat too fast. A line
 * first has its control characters replaced, then is converted to the console's character set,
 * written and flushed; live captures receive the text as it was before conversion. Limited kinds
 * are counted per time window, and each logging call first writes the counts of windows that have
 * ended. One mutex guards output and captures, another the counts, and neither is taken while the
 * other is held.
 */
#include "engine/log.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/utf8.h"

namespace mirelune {
namespace {
std::mutex g_mutex;
std::vector<std::vector<std::string>*> g_captures;  // every live LogCapture, oldest first

// The console's character set, as the environment's locale names it. Read
// with newlocale so that the process-wide locale is never touched.
const std::string& console_codeset() {
    // Computed once, on first use, so a later change of the environment's locale is not noticed.
    // When no locale can be made the starting value stands, and is_ascii accepts it.
    static const std::string cs = [] {
        std::string out = "ANSI_X3.4-1968";
        locale_t loc = newlocale(LC_CTYPE_MASK, "", locale_t{});
        if (loc) {
            // Copied into a string because the returned text may not outlive freelocale.
            if (const char* c = nl_langinfo_l(CODESET, loc)) out = c;
            freelocale(loc);
        }
        return out;
    }();
    return cs;
}

bool is_utf8(const std::string& cs) {
    std::string l;
    // Dashes, underscores and case are ignored: "UTF-8", "utf_8" and "UTF8" all become "utf8".
    for (char c : cs)
        if (c != '-' && c != '_') l += char(std::tolower(static_cast<unsigned char>(c)));
    return l == "utf8";
}

bool is_ascii(const std::string& cs) {
    return cs == "ANSI_X3.4-1968" || cs == "ASCII" || cs == "US-ASCII";
}

// UTF-8 to the console's set; what that set cannot hold becomes '?'.
std::string to_console(const std::string& line) {
    const std::string& cs = console_codeset();
    if (is_utf8(cs)) return line;
    if (is_ascii(cs)) return ascii_fallback(line);
    // Opened once and kept for the life of the process. A descriptor carries conversion state, so
    // two threads must not use it together; write_line calls this with g_mutex held.
    static iconv_t cd = iconv_open(cs.c_str(), "UTF-8");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's error value is (iconv_t)-1
    if (cd == reinterpret_cast<iconv_t>(-1)) return ascii_fallback(line);
    std::string out;
    for (size_t i = 0; i < line.size();) {
        // The span has to be 1 to 4 bytes: zero would never advance the loop, and more would
        // overrun in_buf.
        const size_t len = utf8_char_span(line, i);
        char in_buf[4];
        std::memcpy(in_buf, line.data() + i, len);
        char out_buf[16];
        char* in = in_buf;
        char* o = out_buf;
        size_t in_left = len, out_left = sizeof(out_buf);
        // Back to the initial state, so a character that failed cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1) || in_left != 0)
            out += '?';
        else
            out.append(out_buf, size_t(o - out_buf));
        i += len;
    }
    return out;
}
}  // namespace

std::string ascii_fallback(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        out += '?';
        i += utf8_char_span(utf8, i);
    }
    return out;
}

std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Tabs and line breaks count as control characters too, so one call gives one line of
        // output.
        if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';  // U+0080..U+009F, the C1 controls (CSI among them)
            // Both bytes go as one character: C2 9B gives a single '?'. Bytes 80 to 9F are
            // replaced only after C2, since they also occur inside ordinary characters such as C3
            // 80.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {
struct Limited {
    std::chrono::steady_clock::time_point start{};
    int shown = 0;    // lines written in the current window
    long hidden = 0;  // lines counted instead
};
std::mutex g_limit_mutex;
std::map<std::string, Limited> g_limits;
// Changed only under g_limit_mutex, but read without it, so that logging skips the lock when
// nothing is hidden.
std::atomic<bool> g_limits_pending{false};  // some kind has hidden lines to report
std::chrono::milliseconds g_window = LOG_WINDOW;

// Whole seconds, rounded down: 10000 ms gives "10 s", 1500 ms "1 s" and 250 ms "250 ms".
std::string seconds_text(std::chrono::milliseconds ms) {
    const auto s = ms.count() / 1000;
    return s > 0 ? std::to_string(s) + " s" : std::to_string(ms.count()) + " ms";
}

std::string summary(const std::string& kind, long hidden) {
    return kind + " ... et " + std::to_string(hidden) + " de plus en " + seconds_text(g_window);
}

// The counts of every window that is over; g_limit_mutex held.
std::vector<std::string> take_due_summaries(std::chrono::steady_clock::time_point now) {
    std::vector<std::string> out;
    bool pending = false;
    for (auto& [kind, l] : g_limits) {
        if (l.hidden == 0) continue;
        if (now - l.start < g_window) {
            pending = true;
            continue;
        }
        out.push_back(summary(kind, l.hidden));
        l.hidden = 0;
        l.shown = 0;
        l.start = now;
    }
    // Stays set while some kind still has hidden lines in an unfinished window, so a later call
    // looks again.
    g_limits_pending = pending;
    return out;
}

void write_line(const std::string& line) {
    // A line may quote a peer's or a file's text: no escape sequence reaches the terminal.
    const std::string safe = printable(line);
    // Held through conversion, writing and capture, so lines of different threads do not mix and
    // captures keep the order of the output.
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::string text = to_console(safe);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    for (auto* c : g_captures) c->push_back(safe);
}

void write_due_summaries() {
    if (!g_limits_pending.load(std::memory_order_relaxed)) return;
    std::vector<std::string> due;
    {
        std::lock_guard<std::mutex> lock(g_limit_mutex);
        due = take_due_summaries(std::chrono::steady_clock::now());
    }
    // Written after the lock is released, so slow output does not hold up threads that are only
    // counting.
    for (const auto& s : due) write_line(s);
}
}  // namespace

void log_line(const std::string& line) {
    write_due_summaries();
    write_line(line);
}

void log_limited(const std::string& kind, const std::string& line) {
    write_due_summaries();
    {
        std::lock_guard<std::mutex> lock(g_limit_mutex);
        const auto now = std::chrono::steady_clock::now();
        Limited& l = g_limits[kind];
        // A window with hidden lines is not restarted here, which would let its count run on into
        // the next one; take_due_summaries reports and resets it.
        if (l.hidden == 0 && now - l.start >= g_window) {
            l.start = now;
            l.shown = 0;
        }
        // With a burst of 5, the first five lines pass and the sixth makes hidden 1.
        if (l.shown >= LOG_BURST) {
            ++l.hidden;
            g_limits_pending = true;
            return;
        }
        ++l.shown;
    }
    write_line(line);
}

void set_log_window_for_tests(std::chrono::milliseconds window) {
    std::lock_guard<std::mutex> lock(g_limit_mutex);
    g_window = window.count() > 0 ? window : LOG_WINDOW;
    // Hidden lines not yet reported are dropped without a summary.
    g_limits.clear();
    g_limits_pending = false;
}

// Each capture keeps its own lines, so captures may nest (a fixture and a test).
LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_captures.push_back(&lines_);
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Found by address, so captures may end in any order.
    g_captures.erase(std::remove(g_captures.begin(), g_captures.end(), &lines_), g_captures.end());
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return lines_;
}

bool LogCapture::contains(const std::string& fragment) const {
    // Searches a copy, taken by lines() under g_mutex; locking here as well would deadlock, as the
    // mutex is not recursive.
    for (const auto& l : lines())
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    lines_.clear();
}

}  // namespace mirelune
