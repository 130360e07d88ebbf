#pragma once
#include <optional>
#include <string>

#include "net/network_manager.h"

namespace mirelune {

// The joining side: decodes a join code and connects to the host.
class NetworkClient : public NetworkManager {
  public:
    explicit NetworkClient(NetTimings timings = {});
    ~NetworkClient() override;

    // Decodes `code` and starts an attempt in the background. A bad code sets `error` at once
    // and starts nothing. Ignored while an attempt is under way or a session is open.
    void connect(const std::string& code);
    // The same address again, for a partner coming back to a game under way.
    bool reconnect() override;
    bool connecting() const { return _connecting.load(); }
    std::optional<std::string> error() const;

    const char* class_name() const override { return "NetworkClient"; }

  protected:
    friend class ws_detail::ClientAttempt;
    void _main_coroutine(ws_detail::Loop& loop, std::uint64_t gen) override;
    void _on_loop_failure(std::uint64_t gen, const std::string& text) override;
    void _on_stop_locked() override;

    // Network-thread side, each a no-op for an attempt that is no longer the current one.
    void _attempt_failed(std::uint64_t gen, const std::string& error_text);
    void _attempt_opened(std::uint64_t gen);
    void _attempt_finished(std::uint64_t gen);
    void _start_attempt(const std::string& ip, int port);

    std::atomic<bool> _connecting{false};
    std::optional<std::string> _error;  // guarded by _state_mutex
    // Written by connect() before the attempt's thread starts, read by that thread only.
    std::string _target_ip;
    int _target_port = 0;
};

}  // namespace mirelune
