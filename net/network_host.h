#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "net/network_manager.h"

namespace mirelune {

// Connections the host holds before it takes one: in the HTTP upgrade at most this many, and as
// many again upgraded and waiting for a returning partner's first message; both together at most
// a quarter of the process's descriptors. Past the bound a newcomer closes the oldest connection
// at its stage of the address that holds the most there.
inline constexpr std::size_t MAX_PENDING_CONNECTIONS = 256;
// A returning partner's first message is a "hello" of a few hundred bytes.
inline constexpr std::size_t MAX_FIRST_MESSAGE_SIZE = 16 * 1024;

// Raises the soft limit of open descriptors to the hard one; the soft limit now in force.
std::size_t raise_descriptor_limit();

// The server side: listens on all interfaces and serves one client at a time.
class NetworkHost : public NetworkManager {
  public:
    explicit NetworkHost(NetTimings timings = {});
    ~NetworkHost() override;

    // Finds a port, makes the join code, opens the firewall, starts the network thread and
    // returns the code without waiting for the server to listen. Called once.
    std::string start();
    // True from the first client's arrival on, also after it left.
    bool client_joined() const { return _client_event.load(); }
    std::string code() const { return _code; }
    int port() const { return _port; }
    std::optional<std::string> error() const;
    // True once the server accepts connections (start() does not wait for it).
    bool listening() const { return _listening.load(); }
    // While the lobby is open, a joiner who leaves frees the place for the next one. Once the
    // game begins it closes for good: nobody new is accepted, and when the session under way
    // ends the server stops listening.
    void close_lobby() { _lobby_open = false; }
    bool lobby_open() const { return _lobby_open.load(); }
    // After the game's session was lost (not left), the server listens on for the rejoin
    // window and lets in only a first message "hello" with this game's token.
    bool awaiting_rejoin() const override { return _awaiting_rejoin.load(); }

    const char* class_name() const override { return "NetworkHost"; }

  protected:
    friend class ws_detail::HostServer;
    void _main_coroutine(ws_detail::Loop& loop, std::uint64_t gen) override;
    // start() on a given port: lets a test make the server fail on a port already taken.
    std::string _start_on_port(int port);
    void _set_error(const std::string& text);

    int _port = 0;
    std::string _code;
    std::atomic<bool> _client_event{false};
    std::atomic<bool> _listening{false};
    std::atomic<bool> _lobby_open{true};
    std::atomic<bool> _awaiting_rejoin{false};
    std::optional<std::string> _error;  // guarded by _state_mutex
    bool _started = false;
};

}  // namespace mirelune
