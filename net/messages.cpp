#include "net/messages.h"

#include <algorithm>

namespace mirelune {
namespace {

std::string text_field(const Message& m, const char* key, const std::string& fallback) {
    if (!m.is_object()) return fallback;
    const auto it = m.find(key);
    return (it != m.end() && it->is_string()) ? it->get<std::string>() : fallback;
}

}  // namespace

std::string message_type(const Message& m) {
    return text_field(m, "type", "");
}

Message HelloMsg::to_json() const {
    return Message{{"type", TYPE}, {"name", name}};
}

HelloMsg HelloMsg::from_json(const Message& m) {
    return {text_field(m, "name", PLAYER_2_NAME)};
}

Message StartMsg::to_json() const {
    return Message{{"type", TYPE}, {"map", map}};
}

StartMsg StartMsg::from_json(const Message& m) {
    const std::string map = text_field(m, "map", DEFAULT_MAP);
    return {find_map(map) ? map : DEFAULT_MAP};
}

}  // namespace mirelune
