/*
 * Keeps _weight equal to the sum of the queued items' weights under one mutex: push() adds, take()
 * subtracts, and drain() is take() without limits.
 */
#include "net/receive_queue.h"

#include <limits>

namespace mirelune {

bool ReceiveQueue::push(Message m, std::size_t weight) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Reaching the weight bound exactly is allowed: with 31 MiB held, 1 MiB more fits, but not one
    // byte beyond.
    if (_items.size() >= MAX_RECV_MESSAGES || _weight + weight > MAX_RECV_WEIGHT) return false;
    _weight += weight;
    _items.push_back({std::move(m), weight});
    return true;
}

std::vector<Message> ReceiveQueue::take(std::size_t max_count, std::size_t max_weight) {
    std::vector<Message> out;
    std::lock_guard<std::mutex> lock(_mutex);
    std::size_t taken = 0;
    while (!_items.empty() && out.size() < max_count) {
        Item& front = _items.front();
        // The first message skips this test, so a 3 MiB one under a 2 MiB limit comes out alone
        // instead of blocking the queue.
        if (!out.empty() && taken + front.weight > max_weight) break;
        taken += front.weight;
        _weight -= front.weight;
        out.push_back(std::move(front.m));
        _items.pop_front();
    }
    return out;
}

std::vector<Message> ReceiveQueue::drain() {
    return take(std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max());
}

std::size_t ReceiveQueue::size() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _items.size();
}

std::size_t ReceiveQueue::weight() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _weight;
}

}  // namespace mirelune
