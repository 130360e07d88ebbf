#pragma once
// What travels between the two machines: one JSON object per WebSocket text message. This file
// holds the parts that need no socket: the queues shared with the network thread and the
// decoding of a received text, so that they can be tested and fuzzed on their own.
#include <cstddef>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirelune {

using Message = nlohmann::json;

// A received message larger than this ends the session (close code 1009).
inline constexpr std::size_t MAX_MESSAGE_SIZE = 1024 * 1024;
// Deeper nesting than any message of the game is refused before parsing, so that no later
// recursive walk (copy, dump) of a hostile value can exhaust the stack.
inline constexpr int MAX_MESSAGE_DEPTH = 64;

// Unbounded FIFO shared by the main thread and the network thread.
class MessageQueue {
  public:
    void push(Message m);
    std::optional<Message> try_pop();
    std::vector<Message> drain();
    std::size_t size() const;

  private:
    mutable std::mutex _mutex;
    std::deque<Message> _items;
};

// No list of the game holds more than this: a round-100 wave is 924 zombies (plus its boss),
// deaths per "state" are at most the zombies alive, power-ups far fewer. An array or object of a
// received message keeps its first MAX_CONTAINER_ITEMS items; the rest is skipped while parsing,
// so that it never costs memory.
inline constexpr std::size_t MAX_CONTAINER_ITEMS = 1024;
// Values kept in one message at most: the largest "state" the game builds (a full wave with its
// deaths) has about 11 000. Past it, further values are skipped the same way.
inline constexpr std::size_t MAX_MESSAGE_NODES = 16384;
// What one parsed value holds in memory, roughly (the node, its key, the tree's bookkeeping).
inline constexpr std::size_t NODE_WEIGHT = 96;

// What decoding a text cost: `weight` estimates the bytes the message holds once parsed.
struct DecodeStats {
    std::size_t nodes = 0;
    std::size_t weight = 0;
    std::size_t dropped_items = 0;  // values skipped past the bounds above
};

// Turns a received text into a message. Text that is not JSON, or JSON that is not an object,
// gives nullopt after the log line "[NET] JSON invalide ignore : {detail}  raw='{first 60}'".
// Bounded: see MAX_CONTAINER_ITEMS and MAX_MESSAGE_NODES.
std::optional<Message> decode_wire_text(std::string_view text, DecodeStats* stats = nullptr);

// Serialises a message for the wire; throws nlohmann::json::type_error on invalid UTF-8.
std::string encode_wire_text(const Message& m);

// The first `count` code points of `text`; malformed bytes become '?'.
std::string utf8_prefix(std::string_view text, std::size_t count);

}  // namespace mirelune
