/*
 * Reads and writes the lobby's "hello" and "start" messages, and extracts the type and rejoin
 * token from any message. Readers replace bad text with a fallback and leave bad optional fields
 * empty. Numeric limits come from net/coop_messages.h, so both sets of messages share the same
 * ranges.
 */
#include "net/messages.h"

#include <algorithm>
#include <cmath>

#include "net/coop_messages.h"

namespace mirelune {
namespace {

std::string text_field(const Message& m, const char* key, const std::string& fallback) {
    if (!m.is_object()) return fallback;
    const auto it = m.find(key);
    return (it != m.end() && it->is_string()) ? it->get<std::string>() : fallback;
}

std::optional<double> bounded(const Message& m, const char* key, double lo, double hi) {
    const auto it = m.find(key);
    if (it == m.end() || !it->is_number()) return std::nullopt;
    const double d = it->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return std::clamp(d, lo, hi);
}

}  // namespace

std::optional<std::string> rejoin_token_of(const Message& m) {
    if (!m.is_object()) return std::nullopt;
    const auto it = m.find("token");
    if (it == m.end() || !it->is_string()) return std::nullopt;
    const std::string t = it->get<std::string>();
    // The token is matched exactly, without trimming or case folding: a wrong length or an
    // uppercase "A" makes it absent.
    if (t.size() != REJOIN_TOKEN_CHARS) return std::nullopt;
    const bool hex = std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    return hex ? std::optional<std::string>(t) : std::nullopt;
}

std::string message_type(const Message& m) {
    return text_field(m, "type", "");
}

Message HelloMsg::to_json() const {
    Message m{{"type", TYPE}, {"name", name}};
    if (token) m["token"] = *token;
    // A position is sent only when complete, and from_json() likewise ignores a lone coordinate.
    if (x && y) {
        m["x"] = *x;
        m["y"] = *y;
    }
    if (health) m["health"] = *health;
    return m;
}

HelloMsg HelloMsg::from_json(const Message& m) {
    HelloMsg h{text_field(m, "name", PLAYER_2_NAME)};
    h.token = rejoin_token_of(m);
    if (!m.is_object()) return h;
    const auto x = bounded(m, "x", -MAX_COORD, MAX_COORD);
    const auto y = bounded(m, "y", -MAX_COORD, MAX_COORD);
    if (x && y) {
        h.x = x;
        h.y = y;
    }
    // Clamping comes before the cast, so the value fits int64_t; the cast then drops any fraction,
    // 99.7 giving 99.
    if (const auto hp =
            bounded(m, "health", static_cast<double>(MIN_HEALTH), static_cast<double>(MAX_HEALTH)))
        h.health = static_cast<int64_t>(*hp);
    return h;
}

Message StartMsg::to_json() const {
    Message m{{"type", TYPE}, {"map", map}};
    if (token) m["token"] = *token;
    return m;
}

StartMsg StartMsg::from_json(const Message& m) {
    const std::string map = text_field(m, "map", DEFAULT_MAP);
    // A map name that find_map() does not know is replaced by DEFAULT_MAP, just like a missing
    // one.
    return {find_map(map) ? map : DEFAULT_MAP, rejoin_token_of(m)};
}

}  // namespace mirelune
