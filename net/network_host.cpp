/*
 * Sets up the host's side of a game: the port and local address become the join code, the firewall
 * is asked to open the port, and the network thread then runs the server. The error text is
 * exchanged under _state_mutex.
 */
#include "net/network_host.h"

#include <sys/resource.h>

#include <utility>

#include "net/codec_xor.h"
#include "net/rejoin.h"
#include "net/ws_transport.h"

namespace mirelune {

std::size_t raise_descriptor_limit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
    if (r.rlim_cur < r.rlim_max) {
        // The value returned below comes from r, so a refused raise must restore it: with 1024
        // soft and 4096 hard, failure reports 1024.
        const rlim_t before = r.rlim_cur;
        r.rlim_cur = r.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &r) == 0)
            _log("[NET][HOST] descripteurs ouverts : limite portee de " + std::to_string(before) +
                 " a " + std::to_string(r.rlim_cur));
        else
            r.rlim_cur = before;
    }
    return static_cast<std::size_t>(r.rlim_cur);
}

NetworkHost::NetworkHost(NetTimings timings) : NetworkManager(std::move(timings)) {
    _rejoin_token = new_rejoin_token();
}

// Called here because, once this destructor ends, the class's members are gone and virtual calls
// no longer reach its overrides.
NetworkHost::~NetworkHost() {
    _shutdown();
}

std::string NetworkHost::start() {
    return _start_on_port(_started ? _port : _free_port());
}

std::string NetworkHost::_start_on_port(int port) {
    if (_started) return _code;
    _started = true;
    _port = port;
    const std::string ip = get_local_ip();
    _code = CodecXOR::encode(ip, _port);
    _open_firewall_port(_port);
    // Strangers may knock many times over: every socket the server takes must find a
    // descriptor, and the game's own files too.
    raise_descriptor_limit();
    // Comes after _port and _code are set, so the new thread finds both filled in.
    _start_thread("WS-Host", _gen.load());
    _log("[NET][HOST] serveur WS demarre sur le port " + std::to_string(_port));
    return _code;
}

std::optional<std::string> NetworkHost::error() const {
    std::lock_guard<std::mutex> lock(_state_mutex);
    return _error;
}

void NetworkHost::_set_error(const std::string& text) {
    std::lock_guard<std::mutex> lock(_state_mutex);
    _error = text;
}

void NetworkHost::_main_coroutine(ws_detail::Loop& loop, std::uint64_t gen) {
    ws_detail::start_host_server(loop, *this, gen);
}

}  // namespace mirelune
