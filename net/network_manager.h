#pragma once
// The message transport: one WebSocket connection between host and client, run on a background
// thread with its own event loop. The main thread only queues, drains and reads flags; it never
// waits on the network.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/receive_queue.h"
#include "net/wire.h"

namespace mirelune {

namespace ws_detail {
struct Loop;
class Session;
class HostServer;
class ClientAttempt;
}  // namespace ws_detail

// Keep-alive and opening limits; tests shorten them.
struct NetTimings {
    std::chrono::milliseconds ping_interval{20000};
    std::chrono::milliseconds ping_timeout{10000};
    std::chrono::milliseconds open_timeout{10000};  // TCP connection and handshake together
    // A connection the host has not taken yet, from its arrival: the HTTP upgrade and, while a
    // partner may come back, his first message. A few round trips on a LAN.
    std::chrono::milliseconds gate_timeout{3000};
    std::chrono::milliseconds send_poll{10};  // an idle sender's longest nap
    // Offer permessage-deflate in the opening handshake; off, the link is plain text whatever
    // the peer offers (what a peer without the extension gets).
    bool offer_deflate = true;
    // How long the host of a game under way waits for a partner who lost the connection.
    std::chrono::milliseconds rejoin_window{120000};
    // The clock that window is measured on, in ms, read on the network thread; empty for the
    // steady clock. Tests hand in one they move by hand.
    std::function<int64_t()> clock;
};

// Every networking log line goes through here.
void _log(const std::string& msg);
// This machine's IPv4 address on its network, or "127.0.0.1".
std::string get_local_ip();
// A TCP port free at the moment of the call.
int _free_port();
// On Windows allows incoming TCP connections on `port`; elsewhere does nothing.
void _open_firewall_port(int port);

class NetworkManager {
  public:
    explicit NetworkManager(NetTimings timings = {});
    virtual ~NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    // Queues one message; dropped without notice while no session is open.
    void send(Message data);
    // Every message received since the last call, oldest first; never waits.
    std::vector<Message> get_messages();
    // The oldest received messages within one frame's budget (FRAME_MESSAGES, FRAME_WEIGHT);
    // the rest wait for the next call. Never waits.
    std::vector<Message> take_messages();
    bool connected() const { return _running.load() && _ws_open.load(); }
    // What the received messages waiting for the main thread hold (count, estimated bytes).
    std::size_t _recv_count() const { return _recv_queue.size(); }
    std::size_t _recv_weight() const { return _recv_queue.weight(); }
    // Ends the current session with a normal close, without waiting for it.
    void stop();
    // The last session ended by the peer's own normal close (he left), not by a lost link.
    bool peer_left() const { return _peer_left.load(); }
    // The game's rejoin token: the host's own, or the one the client learnt from "start";
    // empty when there is none. Main thread; the host's never changes once started.
    const std::string& rejoin_token() const { return _rejoin_token; }
    void set_rejoin_token(std::string token) { _rejoin_token = std::move(token); }
    // Client: a new attempt to the address of the last one; false when none can start.
    virtual bool reconnect() { return false; }
    // Host: a partner who lost the connection may still come back.
    virtual bool awaiting_rejoin() const { return false; }

    virtual const char* class_name() const = 0;
    const NetTimings& timings() const { return _timings; }

  protected:
    friend class ws_detail::Session;

    // The body run on the network thread's loop: it arms the loop's first operations.
    virtual void _main_coroutine(ws_detail::Loop& loop, std::uint64_t gen);
    // Called on the network thread when a failure escaped the loop.
    virtual void _on_loop_failure(std::uint64_t /*gen*/, const std::string& /*text*/) {}
    // Called by stop() with _state_mutex held.
    virtual void _on_stop_locked() {}
    // Starts a network thread named `name` for attempt `gen`, with a fresh loop.
    void _start_thread(const char* name, std::uint64_t gen);
    // Ends the loop and joins every network thread; derived destructors call it first so that
    // the thread never sees a half-destroyed object.
    void _shutdown();

    // Network-thread side. Every write is checked against the attempt number under
    // _state_mutex, so that an earlier attempt still winding down cannot touch a newer one.
    bool _open_session(std::uint64_t gen);
    void _end_running(std::uint64_t gen);
    void _close_session(std::uint64_t gen);
    bool _is_current(std::uint64_t gen) const { return _gen.load() == gen; }

    ReceiveQueue _recv_queue;
    MessageQueue _send_queue;
    std::atomic<bool> _running{false};
    std::atomic<bool> _ws_open{false};  // stands for "_ws is present" to the main thread
    std::atomic<bool> _peer_left{false};
    std::string _rejoin_token;
    // Set by the sender when it naps on an empty queue; the send() that clears it wakes it.
    std::atomic<bool> _sender_idle{false};
    mutable std::mutex _state_mutex;
    std::atomic<std::uint64_t> _gen{0};  // written under _state_mutex
    bool _stop_requested = false;        // guarded by _state_mutex; blocks a session that
                                         // opens after stop() (client only)

  private:
    void _run_in_thread(std::shared_ptr<ws_detail::Loop> loop, std::uint64_t gen);

    NetTimings _timings;
    std::mutex _loop_mutex;
    std::shared_ptr<ws_detail::Loop> _loop;  // guarded by _loop_mutex; reset when it closes
    std::vector<std::weak_ptr<ws_detail::Loop>> _live_loops;  // every loop not yet closed
    std::thread _thread;
    std::vector<std::thread> _old_threads;  // earlier attempts, joined at destruction
};

}  // namespace mirelune
