#include "net/wire.h"

#include "engine/log.h"
#include "engine/utf8.h"

namespace mirelune {

void MessageQueue::push(Message m) {
    std::lock_guard<std::mutex> lock(_mutex);
    _items.push_back(std::move(m));
}

std::optional<Message> MessageQueue::try_pop() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_items.empty()) return std::nullopt;
    Message m = std::move(_items.front());
    _items.pop_front();
    return m;
}

std::vector<Message> MessageQueue::drain() {
    std::deque<Message> taken;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        taken.swap(_items);
    }
    std::vector<Message> out;
    out.reserve(taken.size());
    for (auto& m : taken) out.push_back(std::move(m));
    return out;
}

std::size_t MessageQueue::size() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _items.size();
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
    std::string out;
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n) {
        char32_t cp = 0;
        const std::size_t len = decode_utf8(text, i, cp);
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

namespace {

void log_dropped(const std::string& detail, std::string_view text) {
    log_line("[NET] JSON invalide ignore : " + detail + "  raw='" + utf8_prefix(text, 60) + "'");
}

// Nesting depth of arrays and objects, strings skipped; stops counting past the limit.
bool nesting_within_limit(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_MESSAGE_DEPTH) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<Message> decode_wire_text(std::string_view text) {
    if (!nesting_within_limit(text)) {
        log_dropped(
            "imbrication trop profonde (plus de " + std::to_string(MAX_MESSAGE_DEPTH) + " niveaux)",
            text);
        return std::nullopt;
    }
    Message value;
    try {
        value = Message::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        log_dropped(e.what(), text);
        return std::nullopt;
    }
    if (!value.is_object()) {
        log_dropped(std::string("pas un objet JSON (") + value.type_name() + ")", text);
        return std::nullopt;
    }
    return value;
}

std::string encode_wire_text(const Message& m) {
    // A text that is not valid UTF-8 (a pasted name, say) must not end the
    // session: its bad bytes go out as U+FFFD.
    return m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mirelune
