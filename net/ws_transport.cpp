// The only translation unit that sees Beast and Asio: sessions, the host's server and the
// client's opening, all on the network thread's own single-threaded loop.
#include "net/ws_transport.h"

#include <cxxabi.h>
#include <sys/resource.h>

// GCC 12 reports a false "maybe uninitialized" inside Beast's HTTP parser in sanitizer builds.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#pragma GCC diagnostic pop
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <typeinfo>

#include "engine/log.h"
#include "net/drop_log.h"
#include "net/messages.h"
#include "net/network_client.h"
#include "net/network_host.h"

namespace mirelune {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using Ws = websocket::stream<tcp::socket>;

namespace ws_detail {

struct Loop {
    asio::io_context io{1};
    // Declared after `io` so that they go first when the loop closes.
    std::shared_ptr<Session> session;  // the open session, if any
    std::function<void()> on_stop;     // what stop() also does for the body under way
};

std::string error_kind(const std::exception& e) {
    const char* raw = typeid(e).name();
    int status = 0;
    char* name = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : raw;
    std::free(name);
    return out;
}

namespace {

std::string ec_kind(const error_code& ec) {
    return ec.category().name();
}

// The peer is gone or the socket was closed under the operation.
bool is_drop(const error_code& ec) {
    return ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == asio::error::broken_pipe || ec == asio::error::connection_aborted ||
           ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor ||
           ec == asio::error::not_connected || ec == beast::error::timeout;
}

// Messages are far under one segment and leave every 50 ms: with Nagle's rule the kernel holds
// each one until the previous is acknowledged, which costs a round trip once it passes 50 ms.
void set_no_delay(tcp::socket& s) {
    error_code ec;
    s.set_option(tcp::no_delay(true), ec);
    if (ec) _log("[NET] TCP_NODELAY refuse : " + ec.message());
}

std::size_t descriptor_limit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    return static_cast<std::size_t>(r.rlim_cur);
}

std::string peer_text(const tcp::socket& s) {
    error_code ec;
    const auto ep = s.remote_endpoint(ec);
    return ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
}

void close_socket(Ws& ws) {
    error_code ignored;
    auto& sock = beast::get_lowest_layer(ws);
    sock.shutdown(tcp::socket::shutdown_both, ignored);
    sock.close(ignored);
}

// Our keep-alive replaces Beast's idle timer; the handshake limit also bounds the closing
// handshake, so that a close to a silent peer cannot hang.
void configure(Ws& ws, beast::role_type role, const NetTimings& t, bool limit_handshake) {
    websocket::stream_base::timeout opt{};
    opt.handshake_timeout =
        limit_handshake ? std::chrono::duration_cast<std::chrono::nanoseconds>(t.open_timeout)
                        : websocket::stream_base::none();
    opt.idle_timeout = websocket::stream_base::none();
    opt.keep_alive_pings = false;
    ws.set_option(opt);
    ws.read_message_max(MAX_MESSAGE_SIZE);
    if (role == beast::role_type::server) {
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(http::field::server, "Mirelune"); }));
    } else {
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& req) { req.set(http::field::user_agent, "Mirelune"); }));
    }
}

// Before the opening handshake: compress messages with permessage-deflate where the peer offers
// it too (a "state" is ~10 kB of JSON 20 times a second, and much like the one before); a peer
// that does not gets plain text. Beast inflates into the message's buffer and fails a message
// whose inflated size passes read_message_max, so a small compressed message cannot grow past
// the bound in memory.
void offer_compression(Ws& ws, const NetTimings& t) {
    if (!t.offer_deflate) return;
    websocket::permessage_deflate pmd;
    pmd.server_enable = true;
    pmd.client_enable = true;
    pmd.compLevel = 6;
    pmd.memLevel = 8;
    ws.set_option(pmd);
}

}  // namespace

// One open connection: a sender and a receiver on the loop, plus the keep-alive. Ends when
// either task ends; the other is then cancelled (a normal close for the receiver).
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(Loop& loop, NetworkManager& mgr, std::uint64_t gen, std::shared_ptr<Ws> ws,
            std::function<void()> on_end)
        : loop_(loop),
          mgr_(mgr),
          gen_(gen),
          ws_(std::move(ws)),
          on_end_(std::move(on_end)),
          send_timer_(loop.io),
          ping_timer_(loop.io),
          pong_timer_(loop.io) {}

    // Its end is decided: its tasks are winding down and it takes no more messages.
    bool ending() const { return closing_ || finished_; }

    // Marks the session open and starts both tasks; false (and a close) when stop() came first.
    bool start() {
        if (!mgr_._open_session(gen_)) {
            begin_close();
            return false;
        }
        loop_.session = shared_from_this();
        _log(std::string("[NET] session WS etablie (") + mgr_.class_name() + ")");
        sender_active_ = receiver_active_ = true;
        ws_->control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::pong) {
                awaiting_pong_ = false;
                pong_timer_.cancel();
            }
        });
        _log(std::string("[NET] ws_sender start (") + mgr_.class_name() + ")");
        _log(std::string("[NET] ws_receiver start (") + mgr_.class_name() + ")");
        arm_ping();
        sender_poll();
        receive();
        return true;
    }

    // stop(): a normal close; failures are ignored, and nothing happens if it is closed already.
    void close_normal() { begin_close(); }

    // send() queued a message (or stop() ended the session): the sender stops napping.
    void wake_sender() {
        if (sender_active_ && sender_waiting_) send_timer_.cancel();
    }

  private:
    // --- sender ---
    void sender_poll() {
        if (!sender_active_) return;
        sender_waiting_ = false;
        if (closing_ || !mgr_._running.load() || !mgr_._is_current(gen_)) {
            sender_end();
            return;
        }
        auto m = mgr_._send_queue.try_pop();
        if (!m) {
            // send() wakes us as soon as it queues; the nap stays as an upper bound. A message
            // queued between the pop and the flag found no one to wake: look once more.
            mgr_._sender_idle.store(true);
            if (mgr_._send_queue.size() > 0 && mgr_._sender_idle.exchange(false)) {
                asio::post(loop_.io, [self = shared_from_this()] { self->sender_poll(); });
                return;
            }
            sender_waiting_ = true;
            send_timer_.expires_after(mgr_.timings().send_poll);
            send_timer_.async_wait(
                [self = shared_from_this()](error_code) { self->sender_poll(); });
            return;
        }
        try {
            wbuf_ = encode_wire_text(*m);
        } catch (const std::exception& e) {
            _log("[NET] ws_sender exception : " + error_kind(e) + " : " + e.what());
            sender_end();
            return;
        }
        ws_->text(true);
        ws_->async_write(
            asio::buffer(wbuf_),
            [self = shared_from_this()](error_code ec, std::size_t) { self->on_write(ec); });
    }

    void on_write(const error_code& ec) {
        if (ec) {
            if (ec == websocket::error::closed || is_drop(ec))
                _log("[NET] ws_sender : connexion fermee");
            else
                _log("[NET] ws_sender exception : " + ec_kind(ec) + " : " + ec.message());
            sender_end();
            return;
        }
        sender_poll();
    }

    void sender_end() {
        if (!sender_active_) return;
        sender_active_ = false;
        _log(std::string("[NET] ws_sender fin (") + mgr_.class_name() + ")");
        task_ended();
    }

    // --- receiver ---
    void receive() {
        ws_->async_read(
            rbuf_, [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(const error_code& ec) {
        if (!ec) {
            if (!overflowed_) take_message();
            rbuf_.consume(rbuf_.size());
            receive();
            return;
        }
        if (ec == asio::error::operation_aborted && close_started_ && !ping_timed_out_) {
            // Our own close took the reading over: its outcome says how the session ended.
            receiver_awaits_close_ = true;
            if (close_done_) receiver_end_after_close();
            return;
        }
        if (ec == websocket::error::closed) {
            const auto code = ws_->reason().code;
            if (code != websocket::close_code::normal && code != websocket::close_code::going_away)
                _log("[NET] ws_receiver : connexion fermee (" + std::to_string(code) + ")");
            else
                mgr_._peer_left = true;  // he closed it himself: nobody is coming back
        } else if (ping_timed_out_) {
            _log("[NET] ws_receiver : connexion fermee (1011)");
        } else if (ec == websocket::error::message_too_big) {
            _log("[NET] ws_receiver : connexion fermee (1009) : message de plus de " +
                 std::to_string(MAX_MESSAGE_SIZE) + " octets");
        } else if (ec == websocket::error::bad_frame_payload) {
            _log("[NET] ws_receiver : connexion fermee (1007) : " + ec.message());
        } else if (ec == websocket::condition::protocol_violation) {
            _log("[NET] ws_receiver : connexion fermee (1002) : " + ec.message());
        } else if (is_drop(ec)) {
            _log("[NET] ws_receiver : connexion fermee (1006)");
        } else {
            _log("[NET] ws_receiver exception : " + ec_kind(ec) + " : " + ec.message());
        }
        receiver_end();
    }

    // Messages are text: a binary frame is dropped like any other input that is not JSON.
    void take_message() {
        if (!ws_->got_text()) {
            log_drop("binary", "[NET] trame binaire ignoree (" + std::to_string(rbuf_.size()) +
                                   " octets) : les messages sont du texte");
            return;
        }
        const std::string text = beast::buffers_to_string(rbuf_.data());
        DecodeStats stats;
        auto m = decode_wire_text(text, &stats);
        if (!m) return;
        if (stats.dropped_items > 0)
            log_drop("truncated", "[NET] message tronque : " + std::to_string(stats.dropped_items) +
                                      " valeur(s) au-dela des limites du jeu ignoree(s)");
        if (mgr_._recv_queue.push(std::move(*m), stats.weight + text.size())) return;
        // The game reads far slower than this peer sends: cut it off, as a lost connection.
        overflowed_ = true;
        _log("[NET] file de reception pleine (" + std::to_string(mgr_._recv_queue.size()) +
             " messages, " + std::to_string(mgr_._recv_queue.weight() / 1024) +
             " Kio) : pair deconnecte (1008)");
        mgr_._end_running(gen_);
        begin_close(websocket::close_code::policy_error);
    }

    void receiver_end_after_close() {
        receiver_awaits_close_ = false;
        if (close_ec_ && close_ec_ != websocket::error::closed)
            _log("[NET] ws_receiver : connexion fermee (1006)");
        receiver_end();
    }

    void receiver_end() {
        receiver_active_ = false;
        mgr_._end_running(gen_);
        _log(std::string("[NET] ws_receiver fin (") + mgr_.class_name() + ")");
        task_ended();
    }

    // --- keep-alive: a ping every interval, the connection cut when no pong came in time ---
    void arm_ping() {
        ping_timer_.expires_after(mgr_.timings().ping_interval);
        ping_timer_.async_wait([self = shared_from_this()](error_code ec) {
            if (ec || self->closing_) return;
            self->send_ping();
            self->arm_ping();
        });
    }

    void send_ping() {
        if (ping_in_flight_ || close_started_ || socket_closed_) return;
        ping_in_flight_ = true;
        if (!awaiting_pong_) {
            awaiting_pong_ = true;
            pong_timer_.expires_after(mgr_.timings().ping_timeout);
            pong_timer_.async_wait([self = shared_from_this()](error_code ec) {
                if (!ec) self->on_pong_deadline();
            });
        }
        ws_->async_ping({},
                        [self = shared_from_this()](error_code) { self->ping_in_flight_ = false; });
    }

    void on_pong_deadline() {
        if (!awaiting_pong_ || closing_ || socket_closed_) return;
        _log("[NET] keep-alive : aucun pong en " +
             std::to_string(mgr_.timings().ping_timeout.count()) + " ms, connexion coupee (" +
             mgr_.class_name() + ")");
        ping_timed_out_ = true;
        socket_closed_ = true;
        close_socket(*ws_);
    }

    // --- ending ---
    void begin_close(websocket::close_code code = websocket::close_code::normal) {
        if (close_started_ || socket_closed_ || !ws_->is_open()) return;
        close_started_ = true;
        ws_->async_close(code, [self = shared_from_this()](error_code ec) { self->on_closed(ec); });
    }

    // Failures while closing are not reported on their own; the receiver mentions a close
    // that did not complete as a dropped connection.
    void on_closed(const error_code& ec) {
        close_done_ = true;
        close_ec_ = ec;
        if (receiver_awaits_close_) receiver_end_after_close();
    }

    void task_ended() {
        if (!closing_) {
            closing_ = true;
            send_timer_.cancel();
            ping_timer_.cancel();
            pong_timer_.cancel();
            if (receiver_active_) begin_close();
        }
        if (!sender_active_ && !receiver_active_) finish();
    }

    void finish() {
        if (finished_) return;
        finished_ = true;
        auto keep = shared_from_this();
        ws_->control_callback();
        mgr_._close_session(gen_);
        if (loop_.session.get() == this) loop_.session.reset();
        _log(std::string("[NET] session WS terminee (") + mgr_.class_name() + ")");
        if (auto cb = std::move(on_end_)) cb();
    }

    Loop& loop_;
    NetworkManager& mgr_;
    const std::uint64_t gen_;
    std::shared_ptr<Ws> ws_;
    std::function<void()> on_end_;
    asio::steady_timer send_timer_;
    asio::steady_timer ping_timer_;
    asio::steady_timer pong_timer_;
    beast::flat_buffer rbuf_;
    std::string wbuf_;
    bool sender_active_ = false;
    bool sender_waiting_ = false;  // napping on send_timer_
    bool receiver_active_ = false;
    bool closing_ = false;
    bool close_started_ = false;
    bool socket_closed_ = false;
    bool ping_in_flight_ = false;
    bool awaiting_pong_ = false;
    bool ping_timed_out_ = false;
    bool receiver_awaits_close_ = false;
    bool close_done_ = false;
    error_code close_ec_;
    bool finished_ = false;
    bool overflowed_ = false;  // past the receive queue's bounds: nothing more is taken
};

// Listens on all interfaces and serves one client at a time.
class HostServer : public std::enable_shared_from_this<HostServer> {
  public:
    HostServer(Loop& loop, NetworkHost& host, std::uint64_t gen)
        : loop_(loop),
          host_(host),
          gen_(gen),
          acceptor_(loop.io),
          retry_timer_(loop.io),
          window_timer_(loop.io) {}

    void start() {
        const int port = host_._port;
        _log("[NET][HOST] en ecoute sur ws://0.0.0.0:" + std::to_string(port));
        try {
            acceptor_.open(tcp::v4());
            acceptor_.set_option(asio::socket_base::reuse_address(true));
            acceptor_.bind(
                tcp::endpoint(asio::ip::address_v4::any(), static_cast<unsigned short>(port)));
            acceptor_.listen();
            host_._listening = true;
            // What is left once the game's own files, windows and sounds have theirs.
            max_pending_ =
                std::clamp<std::size_t>(descriptor_limit() / 4, 8, MAX_PENDING_CONNECTIONS);
            loop_.on_stop = [self = shared_from_this()] { self->on_host_stop(); };
        } catch (const boost::system::system_error& e) {
            host_._set_error(e.what());
            _log("[NET][HOST] erreur serveur : " + error_kind(e) + " : " + e.what());
            return;
        }
        accept();
    }

  private:
    void accept() {
        acceptor_.async_accept([self = shared_from_this()](error_code ec, tcp::socket sock) {
            if (ec == asio::error::operation_aborted) return;
            if (ec) {
                // Out of descriptors and the like: try again shortly rather than give up.
                log_limited("[NET][HOST] accept echoue",
                            "[NET][HOST] accept echoue : " + ec.message());
                self->retry_timer_.expires_after(std::chrono::milliseconds(100));
                self->retry_timer_.async_wait([self](error_code e) {
                    if (!e) self->accept();
                });
                return;
            }
            self->on_socket(std::move(sock));
            self->accept();
        });
    }

    void on_socket(tcp::socket sock) {
        const std::string peer = peer_text(sock);
        // A session that is ending holds no place: whoever comes meanwhile waits for its end.
        if (loop_.session && !loop_.session->ending()) {
            refuse_busy(peer);
            error_code ignored;
            sock.close(ignored);
            return;
        }
        if (session_over_ || (!host_.lobby_open() && !rejoin_open())) {
            refuse_after_end(peer);
            error_code ignored;
            sock.close(ignored);
            return;
        }
        // Never refuse a newcomer for want of room: he may be the partner, and a stranger who
        // holds the places would keep him out for good.
        if (pending_.size() >= max_pending_) evict_one();
        set_no_delay(sock);
        Pending p;
        p.peer = peer;
        p.address = address_text(sock);
        p.ws = std::make_shared<Ws>(std::move(sock));
        p.deadline = std::make_shared<asio::steady_timer>(loop_.io);
        configure(*p.ws, beast::role_type::server, host_.timings(), true);
        offer_compression(*p.ws, host_.timings());
        const std::uint64_t id = next_id_++;
        p.deadline->expires_after(host_.timings().gate_timeout);
        p.deadline->async_wait([self = shared_from_this(), id, t = p.deadline](error_code ec) {
            if (!ec) self->on_gate_deadline(id);
        });
        auto ws = p.ws;
        pending_.emplace(id, std::move(p));
        ws->async_accept(
            [self = shared_from_this(), id, ws](error_code ec) { self->on_handshake(id, ws, ec); });
    }

    void on_handshake(std::uint64_t id, const std::shared_ptr<Ws>& ws, error_code ec) {
        const auto it = pending_.find(id);
        if (it == pending_.end()) return;  // closed already, and said so
        const std::string peer = it->second.peer;
        if (ec) {
            log_limited(
                "[NET][HOST] handshake WebSocket echoue",
                "[NET][HOST] handshake WebSocket echoue depuis " + peer + " : " + ec.message());
            forget(it);
            return;
        }
        if (loop_.session && loop_.session->ending()) {
            // The last session's tasks are still winding down (a joiner back at once after
            // the lobby let him go): look again shortly, within the gate's deadline.
            auto later = std::make_shared<asio::steady_timer>(loop_.io);
            later->expires_after(std::chrono::milliseconds(10));
            later->async_wait([self = shared_from_this(), id, ws, later](error_code e) {
                if (!e) self->on_handshake(id, ws, {});
            });
            return;
        }
        if (loop_.session) {
            // Two joiners at once: the second one learns it must try later.
            forget(it);
            refuse_busy(peer);
            ws->async_close(websocket::close_code::try_again_later, [ws](error_code) {});
            return;
        }
        if (rejoin_open()) {
            it->second.upgraded = true;
            await_hello(id, ws);
            return;
        }
        const std::string address = it->second.address;
        forget(it);
        if (session_over_ || !host_.lobby_open()) {
            refuse_after_end(peer);
            ws->async_close(websocket::close_code::policy_error, [ws](error_code) {});
            return;
        }
        _log("[NET][HOST] client connecte depuis " + peer);
        host_._client_event = true;
        open_session(ws, address);
    }

    // --- connections not taken yet: each has its deadline, and together a bound ---
    struct Pending {
        std::shared_ptr<Ws> ws;
        std::string peer;     // address and port, for the log
        std::string address;  // the address alone: who holds how many places
        std::shared_ptr<asio::steady_timer> deadline;
        bool upgraded = false;  // waiting for a returning partner's first message
    };
    using PendingMap = std::map<std::uint64_t, Pending>;  // by arrival, the oldest first

    static std::string address_text(const tcp::socket& s) {
        error_code ec;
        const auto ep = s.remote_endpoint(ec);
        return ec ? std::string("?") : ep.address().to_string();
    }

    // Its handlers still run, see it gone, and end quietly.
    void forget(PendingMap::iterator it) {
        it->second.deadline->cancel();
        pending_.erase(it);
    }

    void drop(PendingMap::iterator it) {
        auto ws = it->second.ws;
        forget(it);
        close_socket(*ws);
    }

    void on_gate_deadline(std::uint64_t id) {
        const auto it = pending_.find(id);
        if (it == pending_.end()) return;
        const std::string ms = std::to_string(host_.timings().gate_timeout.count());
        if (it->second.upgraded)
            log_limited("[NET][HOST] retour refuse", "[NET][HOST] retour refuse depuis " +
                                                         it->second.peer + " : aucun message en " +
                                                         ms + " ms");
        else
            log_limited("[NET][HOST] handshake WebSocket echoue",
                        "[NET][HOST] handshake WebSocket echoue depuis " + it->second.peer +
                            " : pas fini en " + ms + " ms");
        drop(it);
    }

    // The place goes to the newcomer: a connection of the address that holds the most, so that
    // a stranger's knocking closes his own connections before anyone else's.
    void evict_one() {
        std::map<std::string, std::size_t> held;
        for (const auto& entry : pending_) ++held[entry.second.address];
        // Between equals, the lost partner's own address keeps its places.
        std::string heaviest;
        std::size_t most = 0;
        for (const auto& [address, n] : held)
            if (n > most || (n == most && heaviest == partner_address_)) {
                most = n;
                heaviest = address;
            }
        // Of that address, the oldest still in its upgrade (a partner's takes a round trip),
        // else the oldest.
        auto victim = pending_.end();
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->second.address != heaviest) continue;
            if (victim == pending_.end()) victim = it;
            if (!it->second.upgraded) {
                victim = it;
                break;
            }
        }
        if (victim != pending_.end()) {
            auto it = victim;
            log_limited("[NET][HOST] connexion en attente fermee",
                        "[NET][HOST] connexion en attente fermee depuis " + it->second.peer +
                            " : " + std::to_string(pending_.size()) +
                            " en attente, la place va a la plus recente");
            drop(it);
            return;
        }
    }

    void open_session(const std::shared_ptr<Ws>& ws, const std::string& address) {
        partner_address_ = address;
        auto session = std::make_shared<Session>(loop_, host_, gen_, ws,
                                                 [self = shared_from_this()] { self->end_game(); });
        session->start();
    }

    // --- a partner coming back: the window, and the first message of each connection ---
    int64_t now() const {
        if (host_.timings().clock) return host_.timings().clock();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool rejoin_open() const { return rejoin_until_ >= 0 && now() < rejoin_until_; }

    void open_rejoin_window() {
        rejoin_until_ = now() + host_.timings().rejoin_window.count();
        // The line first: whoever sees the flag finds it in the log.
        _log("[NET][HOST] partenaire perdu : il peut revenir pendant " +
             std::to_string(host_.timings().rejoin_window.count() / 1000) + " s");
        host_._awaiting_rejoin = true;
        watch_rejoin_window();
    }

    // The window's clock may be anyone's: look at it a few times a second.
    void watch_rejoin_window() {
        window_timer_.expires_after(std::chrono::milliseconds(250));
        window_timer_.async_wait([self = shared_from_this()](error_code ec) {
            if (ec || self->rejoin_until_ < 0) return;
            if (self->rejoin_open() || self->loop_.session) {
                self->watch_rejoin_window();
                return;
            }
            self->rejoin_until_ = -1;
            self->host_._awaiting_rejoin = false;
            _log("[NET][HOST] le partenaire n'est pas revenu a temps");
            self->close_for_good();
        });
    }

    // Only a first message "hello" with this game's token, within the window, gets the
    // partner's place back; anything else is closed. A silent one has what is left of its
    // deadline, and no more than a hello's room.
    void await_hello(std::uint64_t id, const std::shared_ptr<Ws>& ws) {
        ws->read_message_max(MAX_FIRST_MESSAGE_SIZE);
        auto buf = std::make_shared<beast::flat_buffer>();
        ws->async_read(*buf, [self = shared_from_this(), id, ws, buf](error_code ec, std::size_t) {
            self->on_hello(id, ws, ec, *buf);
        });
    }

    void on_hello(std::uint64_t id, const std::shared_ptr<Ws>& ws, const error_code& ec,
                  beast::flat_buffer& buf) {
        const auto it = pending_.find(id);
        if (it == pending_.end()) return;  // closed already, and said so
        const std::string peer = it->second.peer;
        const std::string address = it->second.address;
        forget(it);
        const auto refuse = [&](const std::string& why) {
            log_limited("[NET][HOST] retour refuse",
                        "[NET][HOST] retour refuse depuis " + peer + " : " + why);
            if (ws->is_open())
                ws->async_close(websocket::close_code::policy_error, [ws](error_code) {});
        };
        if (ec) {
            refuse("aucun message (" + ec.message() + ")");
            return;
        }
        const std::string text = ws->got_text() ? beast::buffers_to_string(buf.data()) : "";
        DecodeStats stats;
        auto m = decode_wire_text(text, &stats);
        if (!m || message_type(*m) != HelloMsg::TYPE) {
            refuse("le premier message n'est pas un hello");
            return;
        }
        const auto token = rejoin_token_of(*m);
        if (!token || *token != host_.rejoin_token()) {
            refuse("jeton absent ou faux");
            return;
        }
        if (!rejoin_open()) {
            refuse("la fenetre de retour est passee");
            return;
        }
        if (loop_.session) {
            refuse("un client est deja connecte");
            return;
        }
        rejoin_until_ = -1;
        host_._awaiting_rejoin = false;
        window_timer_.cancel();
        _log("[NET][HOST] partenaire revenu depuis " + peer);
        // The game reads the hello first: it says where the partner stands.
        host_._recv_queue.push(std::move(*m), stats.weight + text.size());
        configure(*ws, beast::role_type::server, host_.timings(), true);
        open_session(ws, address);
    }

    // stop() during a game: this host has left it, so nobody comes back to it.
    void on_host_stop() {
        if (host_.lobby_open() || stopped_) return;
        stopped_ = true;
        if (rejoin_until_ < 0) return;  // a session still open ends in end_game()
        rejoin_until_ = -1;
        host_._awaiting_rejoin = false;
        window_timer_.cancel();
        close_for_good();
    }

    void close_for_good() {
        if (session_over_) return;
        session_over_ = true;
        error_code ignored;
        acceptor_.close(ignored);
        retry_timer_.cancel();
        while (!pending_.empty()) drop(pending_.begin());
        host_._listening = false;
        _log("[NET][HOST] session terminee : plus aucune connexion acceptee pour cette partie");
    }

    // In the lobby a joiner who leaves frees the place for the next one. Once the game has
    // begun a lost connection is final: nobody may take the partner's place, so the server
    // stops listening once the game's session is over.
    void end_game() {
        if (session_over_) return;
        if (host_.lobby_open()) {
            _log("[NET][HOST] client parti : en attente d'un autre joueur");
            return;
        }
        // A partner who lost the connection may come back; one who left does not, nor anyone
        // once this host has left.
        if (!host_.peer_left() && !stopped_ && !host_.rejoin_token().empty()) {
            open_rejoin_window();
            return;
        }
        close_for_good();
    }

    static void refuse_after_end(const std::string& peer) {
        log_limited(
            "[NET][HOST] connexion refusee (partie commencee)",
            "[NET][HOST] connexion refusee depuis " + peer + " : la partie a commence sans lui");
    }

    static void refuse_busy(const std::string& peer) {
        log_limited(
            "[NET][HOST] connexion refusee (client deja connecte)",
            "[NET][HOST] connexion refusee depuis " + peer + " : un client est deja connecte");
    }

    Loop& loop_;
    NetworkHost& host_;
    const std::uint64_t gen_;
    tcp::acceptor acceptor_;
    asio::steady_timer retry_timer_;
    asio::steady_timer window_timer_;
    bool session_over_ = false;
    int64_t rejoin_until_ = -1;  // end of the window, on the window's clock; -1: none open
    bool stopped_ = false;       // stop() came once the game had begun
    PendingMap pending_;
    std::uint64_t next_id_ = 0;
    std::size_t max_pending_ = MAX_PENDING_CONNECTIONS;
    std::string partner_address_;  // of the last session's peer
};

// One attempt of the client: TCP connection and handshake within the opening time-out, then a
// session. Every failure becomes one of the player's texts, first matching row first.
class ClientAttempt : public std::enable_shared_from_this<ClientAttempt> {
  public:
    ClientAttempt(Loop& loop, NetworkClient& client, std::uint64_t gen)
        : loop_(loop),
          client_(client),
          gen_(gen),
          ws_(std::make_shared<Ws>(loop.io)),
          open_timer_(loop.io),
          ip_(client._target_ip),
          port_(client._target_port) {}

    void start() {
        const std::string uri = "ws://" + ip_ + ":" + std::to_string(port_);
        _log("[NET][CLIENT] connexion WebSocket vers " + uri);
        error_code ec;
        const auto addr = asio::ip::make_address_v4(ip_, ec);
        if (ec || port_ < 0 || port_ > 65535) {
            const std::string detail = uri + " : " + (ec ? ec.message() : "port hors limites");
            fail_with("URI invalide : " + detail, "[NET][CLIENT] InvalidURI : " + detail);
            return;
        }
        loop_.on_stop = [self = shared_from_this()] { self->cancel(); };
        configure(*ws_, beast::role_type::client, client_.timings(), false);
        offer_compression(*ws_, client_.timings());
        open_timer_.expires_after(client_.timings().open_timeout);
        open_timer_.async_wait([self = shared_from_this()](error_code e) {
            if (e || !self->opening_) return;
            self->timed_out_ = true;
            close_socket(*self->ws_);
        });
        beast::get_lowest_layer(*ws_).async_connect(
            tcp::endpoint(addr, static_cast<unsigned short>(port_)),
            [self = shared_from_this()](error_code e) { self->on_connect(e); });
    }

  private:
    enum class Phase { connect, handshake };

    void on_connect(const error_code& ec) {
        if (ec) {
            fail(ec, Phase::connect);
            return;
        }
        set_no_delay(beast::get_lowest_layer(*ws_));
        ws_->async_handshake(response_, ip_ + ":" + std::to_string(port_), "/",
                             [self = shared_from_this()](error_code e) { self->on_handshake(e); });
    }

    void on_handshake(const error_code& ec) {
        if (ec) {
            fail(ec, Phase::handshake);
            return;
        }
        opening_ = false;
        open_timer_.cancel();
        if (cancelled_) {
            _log("[NET][CLIENT] tentative annulee par stop()");
            ws_->async_close(websocket::close_code::normal, [ws = ws_](error_code) {});
            finish();
            return;
        }
        _log("[NET][CLIENT] handshake WebSocket reussi !");
        configure(*ws_, beast::role_type::client, client_.timings(), true);
        auto session = std::make_shared<Session>(loop_, client_, gen_, ws_,
                                                 [self = shared_from_this()] { self->finish(); });
        if (session->start())
            client_._attempt_opened(gen_);
        else
            finish();
    }

    void fail(const error_code& ec, Phase phase) {
        opening_ = false;
        open_timer_.cancel();
        if (cancelled_) {
            _log("[NET][CLIENT] tentative annulee par stop()");
            finish();
            return;
        }
        static const auto& ws_category = make_error_code(websocket::error::closed).category();
        static const auto& http_category = make_error_code(http::error::end_of_stream).category();
        const std::string detail = ec.message();
        if (phase == Phase::handshake && !timed_out_ &&
            (ec.category() == ws_category || ec.category() == http_category ||
             ec == asio::error::eof)) {
            std::string why = detail;
            if (ec == websocket::error::upgrade_declined)
                why = "le serveur a refuse la connexion WebSocket : HTTP " +
                      std::to_string(response_.result_int());
            fail_with("Handshake WS echoue : " + why, "[NET][CLIENT] InvalidHandshake : " + why);
        } else if (timed_out_) {
            const std::string why = "pas de reponse en " +
                                    std::to_string(client_.timings().open_timeout.count()) + " ms";
            fail_with("Connexion expiree - verifiez que vous etes sur le meme reseau.",
                      "[NET][CLIENT] TimeoutError : " + why);
        } else if (ec == asio::error::connection_refused) {
            fail_with("Connexion refusee - verifiez le code.",
                      "[NET][CLIENT] ConnectionRefused : " + detail);
        } else if (ec.category() == boost::system::system_category() ||
                   ec.category() == boost::system::generic_category() ||
                   ec.category() == asio::error::get_misc_category()) {
            fail_with("Erreur reseau : " + detail, "[NET][CLIENT] OSError : " + detail);
        } else {
            fail_with(detail,
                      "[NET][CLIENT] exception inattendue : " + ec_kind(ec) + " : " + detail);
        }
    }

    void fail_with(const std::string& error_text, const std::string& log_text) {
        opening_ = false;
        client_._attempt_failed(gen_, error_text);
        _log(log_text);
        finish();
    }

    void cancel() {
        if (!opening_) return;
        cancelled_ = true;
        close_socket(*ws_);
    }

    void finish() {
        if (finished_) return;
        finished_ = true;
        loop_.on_stop = nullptr;  // may release this object: keep it alive through the call
        client_._attempt_finished(gen_);
    }

    Loop& loop_;
    NetworkClient& client_;
    const std::uint64_t gen_;
    std::shared_ptr<Ws> ws_;
    asio::steady_timer open_timer_;
    websocket::response_type response_;
    const std::string ip_;
    const int port_;
    bool opening_ = true;
    bool timed_out_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
};

std::shared_ptr<Loop> make_loop() {
    return std::make_shared<Loop>();
}

void run(Loop& loop) {
    loop.io.run();
}

void post_wake_sender(Loop& loop) {
    asio::post(loop.io, [&loop] {
        if (auto s = loop.session) s->wake_sender();
    });
}

void post_stop(Loop& loop) {
    asio::post(loop.io, [&loop] {
        if (auto s = loop.session) {
            s->close_normal();
            s->wake_sender();
        }
        if (auto f = loop.on_stop) f();
    });
}

void halt(Loop& loop) {
    loop.io.stop();
}

void start_host_server(Loop& loop, NetworkHost& host, std::uint64_t gen) {
    std::make_shared<HostServer>(loop, host, gen)->start();
}

void start_client_attempt(Loop& loop, NetworkClient& client, std::uint64_t gen) {
    std::make_shared<ClientAttempt>(loop, client, gen)->start();
}

}  // namespace ws_detail

std::string get_local_ip() {
    try {
        asio::io_context io;
        asio::ip::udp::socket sock(io);
        sock.open(asio::ip::udp::v4());
        // Connecting a datagram socket sends nothing: it only makes the system pick the route
        // and, with it, this machine's address on the network.
        sock.connect(asio::ip::udp::endpoint(asio::ip::make_address_v4("8.8.8.8"), 80));
        const auto addr = sock.local_endpoint().address().to_v4();
        sock.close();
        if (addr.is_unspecified()) throw std::runtime_error("aucune adresse");
        const std::string ip = addr.to_string();
        _log("[NET] IP locale : " + ip);
        return ip;
    } catch (const std::exception&) {
        _log("[NET] IP locale introuvable, fallback 127.0.0.1");
        return "127.0.0.1";
    }
}

int _free_port() {
    asio::io_context io;
    tcp::acceptor acc(io);
    acc.open(tcp::v4());
    acc.bind(tcp::endpoint(asio::ip::address_v4::any(), 0));
    const int port = acc.local_endpoint().port();
    acc.close();
    return port;
}

}  // namespace mirelune
