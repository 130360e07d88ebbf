/*
 * Runs the joining side's connection attempts, each under its own generation number. Both
 * connect() and reconnect() end in _start_attempt(), which raises _gen, resets the shared flags
 * and launches a network thread. That thread reports back through _on_loop_failure() and the
 * _attempt_ methods, which compare their number with _gen under _state_mutex before they write
 * anything.
 */
#include "net/network_client.h"

#include <system_error>

#include "net/codec_xor.h"
#include "net/ws_transport.h"

namespace mirelune {

NetworkClient::NetworkClient(NetTimings timings) : NetworkManager(timings) {}

NetworkClient::~NetworkClient() {
    _shutdown();
}

void NetworkClient::connect(const std::string& code) {
    if (_connecting.load() || connected()) {
        _log("[NET][CLIENT] connect() ignore : une tentative ou une session est en cours");
        return;
    }
    HostAddress target;
    try {
        target = CodecXOR::decode(code);
    } catch (const CodeError& e) {
        {
            std::lock_guard<std::mutex> lock(_state_mutex);
            _error = e.what();
        }
        _log(std::string("[NET][CLIENT] code invalide : ") + e.what());
        return;
    }
    _start_attempt(target.ip, target.port);
}

bool NetworkClient::reconnect() {
    // The port stays 0 until some code has been decoded, so before that there is no address to
    // retry.
    if (_connecting.load() || connected() || _target_port == 0) return false;
    _log("[NET][CLIENT] nouvelle tentative vers " + _target_ip + ":" +
         std::to_string(_target_port));
    // _start_attempt() takes the address by reference and assigns these same members, so it gets
    // copies rather than aliases of what it writes.
    const std::string ip = _target_ip;
    const int port = _target_port;
    _start_attempt(ip, port);
    return true;
}

void NetworkClient::_start_attempt(const std::string& ip, int port) {
    std::uint64_t gen = 0;
    {
        std::lock_guard<std::mutex> lock(_state_mutex);
        gen = _gen.load() + 1;
        _gen = gen;  // an earlier attempt still winding down no longer writes our state
        // Clears what an earlier stop() left behind; otherwise _open_session() would refuse this
        // attempt too.
        _stop_requested = false;
        _running = false;
        _ws_open = false;
        _target_ip = ip;
        _target_port = port;
        // Set before the thread exists: a quick failure there must be able to turn it false
        // without being overwritten here.
        _connecting = true;
        _error.reset();
    }
    try {
        _start_thread("WS-Client", gen);
    } catch (const std::system_error& e) {
        // No thread was created, so nothing else would clear _connecting, and later connect()
        // calls would be ignored.
        _attempt_failed(gen, std::string("Erreur reseau : ") + e.what());
        _log(std::string("[NET][CLIENT] OSError : ") + e.what());
    }
}

std::optional<std::string> NetworkClient::error() const {
    std::lock_guard<std::mutex> lock(_state_mutex);
    return _error;
}

void NetworkClient::_main_coroutine(ws_detail::Loop& loop, std::uint64_t gen) {
    ws_detail::start_client_attempt(loop, *this, gen);
}

void NetworkClient::_on_stop_locked() {
    _stop_requested = true;
}

void NetworkClient::_on_loop_failure(std::uint64_t gen, const std::string& text) {
    bool was_connecting = false;
    {
        std::lock_guard<std::mutex> lock(_state_mutex);
        if (_gen.load() != gen) return;
        // Once the attempt has opened, _connecting is false and a loop failure leaves the error
        // text as it was.
        was_connecting = _connecting.load();
        if (was_connecting) _error = text;
    }
    // Called after the lock is released, because _attempt_finished() takes the same non-recursive
    // mutex.
    if (was_connecting) _attempt_finished(gen);
}

void NetworkClient::_attempt_failed(std::uint64_t gen, const std::string& error_text) {
    std::lock_guard<std::mutex> lock(_state_mutex);
    if (_gen.load() != gen) return;
    _error = error_text;  // before _connecting turns false: the lobby reads them in that order
    _connecting = false;
}

void NetworkClient::_attempt_opened(std::uint64_t gen) {
    std::lock_guard<std::mutex> lock(_state_mutex);
    if (_gen.load() == gen) _connecting = false;
}

void NetworkClient::_attempt_finished(std::uint64_t gen) {
    std::string line;
    {
        std::lock_guard<std::mutex> lock(_state_mutex);
        if (_gen.load() != gen) return;
        _connecting = false;
        // connected() reads only atomics, so it can be called with the mutex held.
        line = std::string("[NET][CLIENT] fin  connected=") + (connected() ? "true" : "false") +
               "  error=" + (_error ? *_error : "none");
    }
    _log(line);
}

}  // namespace mirelune
