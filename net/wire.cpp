#include "net/wire.h"

#include "engine/log.h"
#include "engine/utf8.h"
#include "net/drop_log.h"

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

// Each bad text is logged, up to a burst: a peer sending nothing else must not flood the log.
void log_dropped(const std::string& detail, std::string_view text) {
    log_drop("invalid_json",
             "[NET] JSON invalide ignore : " + detail + "  raw='" + utf8_prefix(text, 60) + "'",
             10);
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

// Builds the message like nlohmann's own parser, but keeps at most MAX_CONTAINER_ITEMS items per
// array or object and MAX_MESSAGE_NODES values in all; what lies beyond is read and skipped.
class BoundedBuilder {
  public:
    Message root;
    std::size_t nodes = 0;
    std::size_t dropped = 0;
    std::size_t string_bytes = 0;
    std::string error;

    bool null() { return place(nullptr), true; }
    bool boolean(bool v) { return place(v), true; }
    bool number_integer(Message::number_integer_t v) { return place(v), true; }
    bool number_unsigned(Message::number_unsigned_t v) { return place(v), true; }
    bool number_float(Message::number_float_t v, const std::string&) { return place(v), true; }
    bool string(std::string& v) {
        const std::size_t n = v.size();
        if (place(std::move(v))) string_bytes += n;
        return true;
    }
    bool binary(Message::binary_t&) { return place(nullptr), true; }  // not in text JSON
    bool start_object(std::size_t) {
        stack_.push_back({place(Message::object()), 0});
        return true;
    }
    bool key(std::string& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        stack_.push_back({place(Message::array()), 0});
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = e.what();
        return false;
    }

  private:
    struct Open {
        Message* container;  // null: a skipped container, whose contents are skipped too
        std::size_t items;
    };

    // Where the value goes, or null when it is skipped.
    Message* place(Message&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            ++nodes;
            return &root;
        }
        Open& top = stack_.back();
        if (!top.container) return nullptr;
        if (top.items >= MAX_CONTAINER_ITEMS || nodes >= MAX_MESSAGE_NODES) {
            ++dropped;
            return nullptr;
        }
        ++top.items;
        ++nodes;
        if (top.container->is_array()) {
            top.container->push_back(std::move(v));
            return &top.container->back();
        }
        Message& slot = (*top.container)[key_];
        slot = std::move(v);
        return &slot;
    }

    std::vector<Open> stack_;
    std::string key_;
};

}  // namespace

std::optional<Message> decode_wire_text(std::string_view text, DecodeStats* stats) {
    if (!nesting_within_limit(text)) {
        log_dropped(
            "imbrication trop profonde (plus de " + std::to_string(MAX_MESSAGE_DEPTH) + " niveaux)",
            text);
        return std::nullopt;
    }
    BoundedBuilder b;
    bool ok = false;
    try {
        ok = Message::sax_parse(text.begin(), text.end(), &b);
    } catch (const nlohmann::json::exception& e) {
        b.error = e.what();
    }
    if (!ok) {
        log_dropped(b.error.empty() ? std::string("JSON invalide") : b.error, text);
        return std::nullopt;
    }
    if (!b.root.is_object()) {
        log_dropped(std::string("pas un objet JSON (") + b.root.type_name() + ")", text);
        return std::nullopt;
    }
    if (stats) {
        stats->nodes = b.nodes;
        stats->dropped_items = b.dropped;
        stats->weight = b.nodes * NODE_WEIGHT + b.string_bytes;
    }
    return std::move(b.root);
}

std::string encode_wire_text(const Message& m) {
    // A text that is not valid UTF-8 (a pasted name, say) must not end the
    // session: its bad bytes go out as U+FFFD.
    return m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mirelune
