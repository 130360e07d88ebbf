#include "net/network_manager.h"

#include <stdexcept>
#include <utility>

#include "engine/log.h"
#include "net/ws_transport.h"

#ifdef __linux__
#include <pthread.h>
#endif

namespace mirelune {

void _log(const std::string& msg) {
    log_line(msg);
}

NetworkManager::NetworkManager(NetTimings timings) : _timings(std::move(timings)) {}

NetworkManager::~NetworkManager() {
    _shutdown();
}

void NetworkManager::send(Message data) {
    if (!_running.load()) return;
    // Queued before the idle flag is read, so that a sender woken by this call finds the message.
    _send_queue.push(std::move(data));
    // Only the first message after the sender went idle pays for the hand-over to the loop.
    if (_sender_idle.load(std::memory_order_relaxed) && _sender_idle.exchange(false)) {
        std::lock_guard<std::mutex> lock(_loop_mutex);
        if (_loop) ws_detail::post_wake_sender(*_loop);
    }
}

std::vector<Message> NetworkManager::get_messages() {
    return _recv_queue.drain();
}

std::vector<Message> NetworkManager::take_messages() {
    return _recv_queue.take(FRAME_MESSAGES, FRAME_WEIGHT);
}

void NetworkManager::stop() {
    _log(std::string("[NET] stop() (") + class_name() + ")");
    {
        std::lock_guard<std::mutex> lock(_state_mutex);
        // Turned off at once, so send() drops messages and connected() is false before the loop
        // has handled the stop.
        _running = false;
        _on_stop_locked();
    }
    std::lock_guard<std::mutex> lock(_loop_mutex);
    if (_loop) ws_detail::post_stop(*_loop);
}

void NetworkManager::_main_coroutine(ws_detail::Loop&, std::uint64_t) {
    throw std::logic_error("_main_coroutine n'est pas implemente");
}

void NetworkManager::_start_thread(const char* name, std::uint64_t gen) {
    auto loop = ws_detail::make_loop();
    {
        std::lock_guard<std::mutex> lock(_loop_mutex);
        _loop = loop;
        // Older loops stay listed while they live, since _shutdown() must also halt those that
        // _loop no longer points to.
        std::erase_if(_live_loops, [](const auto& w) { return w.expired(); });
        _live_loops.push_back(loop);
    }
    // Assigning to a std::thread that is still joinable would terminate the process, so the
    // earlier one is set aside to be joined later.
    if (_thread.joinable()) _old_threads.push_back(std::move(_thread));
    _thread = std::thread([this, loop, gen, name]() mutable {
#ifdef __linux__
        pthread_setname_np(pthread_self(), name);
#else
        (void)name;
#endif
        _run_in_thread(std::move(loop), gen);
    });
}

void NetworkManager::_run_in_thread(std::shared_ptr<ws_detail::Loop> loop, std::uint64_t gen) {
    try {
        _main_coroutine(*loop, gen);
        ws_detail::run(*loop);
        _close_session(gen);  // the loop may have been halted with a session open
    } catch (const std::exception& e) {
        _log("[NET] event loop exception : " + ws_detail::error_kind(e) + " : " + e.what());
        _close_session(gen);
        _on_loop_failure(gen, e.what());
    }
    {
        std::lock_guard<std::mutex> lock(_loop_mutex);
        // A newer attempt may already have installed its own loop, which must stay.
        if (_loop == loop) _loop.reset();
    }
    loop.reset();  // the loop and whatever it still holds close here, on their own thread
    _log(std::string("[NET] event loop ferme (") + class_name() + ")");
}

void NetworkManager::_shutdown() {
    {
        std::lock_guard<std::mutex> lock(_loop_mutex);
        for (auto& w : _live_loops)
            if (auto l = w.lock()) ws_detail::halt(*l);
        _live_loops.clear();
    }
    // Joined without _loop_mutex: each ending thread takes it in _run_in_thread(), so holding it
    // here would deadlock.
    if (_thread.joinable()) _thread.join();
    for (auto& t : _old_threads)
        if (t.joinable()) t.join();
    _old_threads.clear();
}

bool NetworkManager::_open_session(std::uint64_t gen) {
    std::lock_guard<std::mutex> lock(_state_mutex);
    if (_gen.load() != gen || _stop_requested) return false;
    // What an earlier session left unsent (its writes stalled until the link was given up) was
    // meant for that connection: a returning partner's first message must be his own hello.
    _send_queue.drain();
    _peer_left = false;
    _ws_open = true;
    _running = true;
    return true;
}

void NetworkManager::_end_running(std::uint64_t gen) {
    std::lock_guard<std::mutex> lock(_state_mutex);
    // Leaves _ws_open alone: sending ends here, while _close_session() later marks the socket as
    // gone.
    if (_gen.load() == gen) _running = false;
}

void NetworkManager::_close_session(std::uint64_t gen) {
    std::lock_guard<std::mutex> lock(_state_mutex);
    if (_gen.load() != gen) return;
    _running = false;
    _ws_open = false;
}

}  // namespace mirelune
