#pragma once
// The received messages waiting for the main thread, bounded in number and in the memory they
// hold, so that a peer that sends faster than the game reads cannot grow it without end.
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "net/wire.h"

namespace mirelune {

// Several seconds of a well-behaved peer's traffic (20 "state" or "input" a second, one
// "bullet" per shot) even while the game loads a map; a peer past either bound is cut off.
inline constexpr std::size_t MAX_RECV_MESSAGES = 512;
inline constexpr std::size_t MAX_RECV_WEIGHT = 32u * 1024 * 1024;
// What one frame takes at most; the rest waits for the next frame.
inline constexpr std::size_t FRAME_MESSAGES = 64;
inline constexpr std::size_t FRAME_WEIGHT = 2u * 1024 * 1024;

class ReceiveQueue {
  public:
    // False, and nothing queued, when the message would pass a bound.
    bool push(Message m, std::size_t weight);
    // The oldest messages up to `max_count` and `max_weight` (always at least one if any).
    std::vector<Message> take(std::size_t max_count, std::size_t max_weight);
    std::vector<Message> drain();
    std::size_t size() const;
    std::size_t weight() const;

  private:
    struct Item {
        Message m;
        std::size_t weight;
    };
    mutable std::mutex _mutex;
    std::deque<Item> _items;
    std::size_t _weight = 0;
};

}  // namespace mirelune
