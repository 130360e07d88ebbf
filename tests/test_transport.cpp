// The message transport on loopback: host and client of our own, raw sockets that misbehave on
// purpose, and an independent WebSocket implementation (the npm package ws under Node.js).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "net/codec_xor.h"
#include "net/coop_messages.h"
#include "net/drop_log.h"
#include "net/messages.h"
#include "net/network_client.h"
#include "net/network_host.h"
#include "support/test_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using mirelune::CodecXOR;
using mirelune::LogCapture;
using mirelune::Message;
using mirelune::NetTimings;
using mirelune::NetworkClient;
using mirelune::NetworkHost;
using mirelune::test::wait_until;

NetTimings fast_timings() {
    NetTimings t;
    t.ping_interval = 150ms;
    t.ping_timeout = 150ms;
    t.open_timeout = 400ms;
    t.gate_timeout = 400ms;
    return t;
}

// For hosts whose peer is a RawPeer, which never answers pings unless asked to.
NetTimings no_ping_timings() {
    NetTimings t = fast_timings();
    // The first ping would be due after a minute, long after these tests are over, so a RawPeer
    // that is not reading is not dropped for its silence.
    t.ping_interval = 60000ms;
    return t;
}

// The code that start() returns may carry the machine's network address. Building one from the
// port alone keeps the connection on the loopback interface.
std::string loopback_code(int port) {
    return CodecXOR::encode("127.0.0.1", port);
}

// Collects what get_messages returns until `count` messages have come.
std::vector<Message> collect(mirelune::NetworkManager& net, size_t count,
                             std::chrono::milliseconds limit = 3000ms) {
    std::vector<Message> got;
    // The result is dropped on purpose: on a time-out the caller gets a short vector and must
    // assert its size before indexing. It can also hold more than `count`, because each round
    // takes everything get_messages returns.
    wait_until(
        [&] {
            for (auto& m : net.get_messages()) got.push_back(std::move(m));
            return got.size() >= count;
        },
        limit);
    return got;
}

int count_lines(const LogCapture& log, const std::string& fragment) {
    int n = 0;
    // Adds 0 or 1 per line, so a fragment that occurs twice in one line still counts once.
    for (const auto& l : log.lines()) n += l.find(fragment) != std::string::npos;
    return n;
}

// ---- raw sockets, for peers that break the rules ----

int tcp_connect_loopback(int port) {
    // On success the caller owns the descriptor and must close it; on a refused connection it is
    // closed here and -1 is returned.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A loopback listener; the kernel completes TCP connections even if nobody accepts them.
struct RawListener {
    int fd = -1;
    int port = 0;
    RawListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in `addr` is still zero, which asks the kernel for a free one; getsockname
        // below reads back which it chose. A failure is recorded with ADD_FAILURE because the
        // ASSERT macros cannot be used in a constructor.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            ::listen(fd, 8) != 0)
            ADD_FAILURE() << "no loopback listener: " << std::strerror(errno);
        socklen_t len = sizeof(addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~RawListener() { ::close(fd); }
};

// Bytes that came after the marker stay in `buf`, so the caller can go on from there. The time-out
// applies to each wait for data, not to the whole call: a peer that sends a byte now and then can
// stretch it.
bool read_until(int fd, std::string& buf, const std::string& marker, int timeout_ms = 2000) {
    while (buf.find(marker) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return false;
        char tmp[4096];
        const ssize_t n = ::recv(fd, tmp, sizeof(tmp), 0);
        // Zero means the other side closed its end, a negative value an error; in both cases what
        // was read so far remains in `buf`.
        if (n <= 0) return false;
        buf.append(tmp, static_cast<size_t>(n));
    }
    return true;
}

// A WebSocket client written by hand: it can send what a library would refuse to, and it can
// stop reading (and so stop answering pings).
struct RawPeer {
    // Stays -1, or is set back to it, when the connection or the handshake fails. A constructor
    // has no result to return, so tests ask open() before they use the peer.
    int fd = -1;
    std::string pending;  // bytes read past the handshake

    std::string response;          // the host's answer to the upgrade
    bool last_compressed = false;  // RSV1 of the last frame read
    bool last_fin = true;          // and whether it ended its message

    // `extensions`: a Sec-WebSocket-Extensions offer, or empty for none.
    explicit RawPeer(int port, const std::string& extensions = "") {
        fd = tcp_connect_loopback(port);
        if (fd < 0) return;
        const std::string req =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
            (extensions.empty() ? "" : "Sec-WebSocket-Extensions: " + extensions + "\r\n") + "\r\n";
        ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        std::string resp;
        if (!read_until(fd, resp, "\r\n\r\n") || resp.rfind("HTTP/1.1 101", 0) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        response = resp.substr(0, resp.find("\r\n\r\n"));
        pending = resp.substr(resp.find("\r\n\r\n") + 4);
    }
    ~RawPeer() {
        if (fd >= 0) ::close(fd);
    }
    bool open() const { return fd >= 0; }

    void send_frame(uint8_t opcode, const std::string& payload, bool compressed = false) {
        std::string f;
        f += static_cast<char>(0x80 | (compressed ? 0x40 : 0) | opcode);
        const uint64_t n = payload.size();
        if (n < 126) {
            f += static_cast<char>(0x80 | n);
        } else if (n < 65536) {
            f += static_cast<char>(0x80 | 126);
            f += static_cast<char>(n >> 8);
            f += static_cast<char>(n & 0xFF);
        } else {
            f += static_cast<char>(0x80 | 127);
            for (int i = 7; i >= 0; --i) f += static_cast<char>((n >> (8 * i)) & 0xFF);
        }
        const char mask[4] = {0x12, 0x34, 0x56, 0x78};
        f.append(mask, 4);
        for (size_t i = 0; i < payload.size(); ++i)
            f += static_cast<char>(payload[i] ^ mask[i % 4]);
        size_t sent = 0;
        while (sent < f.size()) {
            const ssize_t k = ::send(fd, f.data() + sent, f.size() - sent, MSG_NOSIGNAL);
            if (k <= 0) return;
            sent += static_cast<size_t>(k);
        }
    }
    void send_text(const std::string& s) { send_frame(0x1, s); }

    // Next frame from the server (unmasked); false on time-out or end of stream.
    bool read_frame(uint8_t& opcode, std::string& payload, int timeout_ms = 2000) {
        auto need = [&](size_t n) {
            while (pending.size() < n) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, timeout_ms) <= 0) return false;
                char tmp[4096];
                const ssize_t k = ::recv(fd, tmp, sizeof(tmp), 0);
                if (k <= 0) return false;
                pending.append(tmp, static_cast<size_t>(k));
            }
            return true;
        };
        if (!need(2)) return false;
        opcode = static_cast<uint8_t>(pending[0]) & 0x0F;
        last_compressed = (static_cast<uint8_t>(pending[0]) & 0x40) != 0;
        last_fin = (static_cast<uint8_t>(pending[0]) & 0x80) != 0;
        uint64_t len = static_cast<uint8_t>(pending[1]) & 0x7F;
        size_t head = 2;
        if (len == 126) {
            if (!need(4)) return false;
            len = (static_cast<uint8_t>(pending[2]) << 8) | static_cast<uint8_t>(pending[3]);
            head = 4;
        } else if (len == 127) {
            if (!need(10)) return false;
            len = 0;
            for (int i = 0; i < 8; ++i) len = (len << 8) | static_cast<uint8_t>(pending[2 + i]);
            head = 10;
        }
        if (!need(head + len)) return false;
        payload = pending.substr(head, len);
        pending.erase(0, head + len);
        return true;
    }

    // Reads frames until a close frame; its status code, or -1.
    int read_close_code(int timeout_ms = 2000) {
        // Frames of other kinds, such as pings, are read and passed over. The status is the first
        // two bytes of the close payload, high byte first: 0x03 0xF1 is 1009. A close frame
        // without a status gives 1005, the code reserved for that case, so it differs from the -1
        // of a time-out or a stream that just ended.
        uint8_t op = 0;
        std::string payload;
        while (read_frame(op, payload, timeout_ms))
            if (op == 0x8)
                return payload.size() >= 2 ? (static_cast<uint8_t>(payload[0]) << 8) |
                                                 static_cast<uint8_t>(payload[1])
                                           : 1005;
        return -1;
    }
};

// The log's limits on repeated lines are the process's: each test starts with none counted.
struct FreshLogLimits : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        mirelune::set_log_window_for_tests(0ms);
    }
};
const bool fresh_log_limits = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLogLimits);
    return true;
}();

// A stranger on the LAN: `n` upgraded connections that never speak, each opened again as soon
// as the host closes it.
class SilentStranger {
  public:
    SilentStranger(int port, int n) : port_(port) {
        for (int i = 0; i < n; ++i) peers_.push_back(std::make_unique<RawPeer>(port));
        thread_ = std::thread([this] { run(); });
    }
    ~SilentStranger() {
        stop_ = true;
        thread_.join();
    }
    SilentStranger(const SilentStranger&) = delete;
    SilentStranger& operator=(const SilentStranger&) = delete;
    int held() const {
        int n = 0;
        for (const auto& p : peers_) n += p->open();
        return n;
    }
    int reopened() const { return reopened_.load(); }

  private:
    void run() {
        std::vector<pollfd> fds(peers_.size());
        while (!stop_) {
            for (size_t i = 0; i < peers_.size(); ++i) {
                if (!peers_[i]->open()) reopen(i);
                fds[i] = {peers_[i]->fd, POLLIN, 0};
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                char buf[512];
                if (::recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT) > 0) continue;
                reopen(i);
            }
        }
    }
    void reopen(size_t i) {
        peers_[i] = std::make_unique<RawPeer>(port_);
        ++reopened_;
    }
    const int port_;
    std::vector<std::unique_ptr<RawPeer>> peers_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::thread thread_;
};

// One message as permessage-deflate sends it: raw deflate, flushed, without the last four bytes.
std::string deflated(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out - 4);
    deflateEnd(&z);
    return out;
}

// Linux lists one directory per thread under /proc/self/task, with the thread's name in `comm`. A
// thread that ends between the listing and the read gives an empty name, which matches none that
// the tests ask for.
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(e.path() / "comm");
        std::string name;
        std::getline(in, name);
        names.push_back(name);
    }
    return names;
}

bool has_thread(const std::string& name) {
    for (const auto& n : thread_names())
        if (n == name) return true;
    return false;
}

// A started host and a client connected to it over 127.0.0.1.
struct Pair {
    NetworkHost host;
    NetworkClient client;
    explicit Pair(const NetTimings& t = fast_timings()) : host(t), client(t) {
        host.start();
        wait_until([&] { return host.listening(); });
        client.connect(loopback_code(host.port()));
    }
    bool up() {
        return wait_until([&] { return host.connected() && client.connected(); });
    }
};

}  // namespace

TEST(Transport, HostAndClientExchangeMessagesInOrder) {
    LogCapture log;
    NetworkHost host(fast_timings());
    EXPECT_EQ(host.code(), "");
    // The code is complete when start() returns, before the host is known to be listening, so a
    // player can read it out at once.
    const std::string code = host.start();
    EXPECT_EQ(host.code(), code);
    // The code carries this machine's address (or the loopback fallback) and the port.
    const auto target = CodecXOR::decode(code);
    EXPECT_EQ(target.port, host.port());
    EXPECT_TRUE(log.contains("[NET] IP locale : " + target.ip) ||
                log.contains("[NET] IP locale introuvable, fallback 127.0.0.1"));
    EXPECT_FALSE(log.contains("[NET][FIREWALL]")) << "only Windows has a firewall step";
    // A host that kept this message would deliver it first and shift the comparison with n = 0
    // below.
    host.send({{"type", "early"}});  // nobody there yet: lost
    ASSERT_TRUE(wait_until([&] { return host.listening(); }));

    NetworkClient client(fast_timings());
    client.connect(loopback_code(host.port()));
    ASSERT_TRUE(wait_until([&] { return !client.connecting(); }));
    // Once the attempt is over the client reads either an open session or an error.
    ASSERT_TRUE(client.connected()) << client.error().value_or("");
    EXPECT_FALSE(client.error());
    ASSERT_TRUE(wait_until([&] { return host.connected(); }));
    EXPECT_TRUE(host.client_joined());
    EXPECT_TRUE(has_thread("WS-Host"));
    EXPECT_TRUE(has_thread("WS-Client"));

    // Both directions are filled before either queue is read, so traffic one way overlaps with
    // traffic the other way. The "é" checks that text beyond ASCII comes through unchanged.
    for (int i = 0; i < 50; ++i) {
        client.send({{"type", "n"}, {"n", i}});
        host.send({{"type", "m"}, {"n", i}, {"text", "é"}});
    }
    const auto at_host = collect(host, 50);
    const auto at_client = collect(client, 50);
    ASSERT_EQ(at_host.size(), 50u);
    ASSERT_EQ(at_client.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(at_host[i], (Message{{"type", "n"}, {"n", i}}));
        EXPECT_EQ(at_client[i], (Message{{"type", "m"}, {"n", i}, {"text", "é"}}));
    }
    // The queues are empty now, so no message came twice and none was added.
    EXPECT_TRUE(host.get_messages().empty());
    EXPECT_TRUE(client.get_messages().empty());
}

// The sender wakes when a message is queued and when the session ends, not at the end of its
// nap: with a nap of a minute, each message of a ping-pong and the end still come in seconds.
TEST(Transport, QueuedMessagesLeaveAtOnceInOrderAndStopEndsAWaitingSender) {
    LogCapture log;
    NetTimings t = fast_timings();
    t.send_poll = 60000ms;
    Pair p(t);
    ASSERT_TRUE(p.up());
    for (int i = 0; i < 5; ++i) {
        p.host.send({{"type", "ping"}, {"n", i}});
        // Queued right behind the first, possibly while the sender is still busy with it. The
        // offset of 100 tells the two apart, so a swap would show.
        p.host.send({{"type", "ping"}, {"n", i + 100}});
        const auto there = collect(p.client, 2);
        ASSERT_EQ(there.size(), 2u) << i;
        EXPECT_EQ(there[0]["n"], i);
        EXPECT_EQ(there[1]["n"], i + 100);
        p.client.send({{"type", "pong"}, {"n", i}});
        const auto back = collect(p.host, 1);
        ASSERT_EQ(back.size(), 1u) << i;
        EXPECT_EQ(back[0]["n"], i);
    }
    p.client.stop();
    EXPECT_TRUE(wait_until([&] { return log.contains("[NET] ws_sender fin (NetworkClient)"); }));
    // Nobody calls stop() on the host: its sender must end because the peer closed the session.
    EXPECT_TRUE(wait_until([&] { return log.contains("[NET] ws_sender fin (NetworkHost)"); }));
    EXPECT_TRUE(wait_until([&] { return !p.host.connected(); }));
}

TEST(Transport, HostStopIsImmediateAndThePeerSeesANormalClose) {
    LogCapture log;
    Pair p;
    ASSERT_TRUE(p.up());
    p.host.stop();
    // Checked without waiting, since stop() has to take effect before it returns.
    EXPECT_FALSE(p.host.connected());
    p.host.send({{"type", "after_stop"}});
    ASSERT_TRUE(wait_until([&] { return !p.client.connected(); }));
    // The other client lines checked below are read without a wait, so this one is awaited first.
    ASSERT_TRUE(wait_until([&] { return log.contains("[NET][CLIENT] fin "); }));
    EXPECT_TRUE(log.contains("[NET][CLIENT] fin  connected=false  error=none"));
    EXPECT_TRUE(log.contains("[NET] session WS terminee (NetworkClient)"));
    EXPECT_FALSE(log.contains("ws_receiver : connexion fermee")) << "a normal close is quiet";
    EXPECT_TRUE(p.client.get_messages().empty());
    EXPECT_FALSE(p.client.error());
    // Still true after the session has ended: it tells that a client has joined, not that one is
    // connected now.
    EXPECT_TRUE(p.host.client_joined());
}

TEST(Transport, InTheLobbyAJoinerWhoLeavesFreesThePlaceForTheNext) {
    LogCapture log;
    Pair p;
    ASSERT_TRUE(p.up());
    p.client.stop();
    ASSERT_TRUE(wait_until([&] { return !p.host.connected(); }));
    ASSERT_TRUE(wait_until([&] { return log.contains("client parti : en attente"); }));
    // Before close_lobby() the port stays open after a client has left, so the code that was
    // handed out remains good.
    EXPECT_TRUE(p.host.listening());

    // The next joiner with the same code gets a session of his own on the same queues.
    NetworkClient next(fast_timings());
    next.connect(loopback_code(p.host.port()));
    ASSERT_TRUE(wait_until([&] { return next.connected() && p.host.connected(); }))
        << next.error().value_or("");
    next.send({{"type", "hello"}, {"name", "second"}});
    const auto got = collect(p.host, 1);
    // Exactly one message: nothing from the first joiner's session is left in the queue in front
    // of the second's.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["name"], "second");
    p.host.send({{"type", "start"}});
    const auto there = collect(next, 1);
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0]["type"], "start");

    // Once the game has begun with him, his leaving is final.
    p.host.close_lobby();
    // The same stop() as above, now after close_lobby(): this time the host ends its listening
    // instead of waiting for another joiner.
    next.stop();
    ASSERT_TRUE(wait_until([&] { return !p.host.listening(); }));
    EXPECT_TRUE(log.contains("plus aucune connexion acceptee pour cette partie"));
}

TEST(Transport, ALostConnectionIsFinalTheHostTakesNoNewPeer) {
    LogCapture log;
    Pair p;
    ASSERT_TRUE(p.up());
    p.host.close_lobby();  // the game has begun
    p.client.stop();
    EXPECT_FALSE(p.client.connected());
    ASSERT_TRUE(wait_until([&] { return !p.host.connected(); }));
    EXPECT_TRUE(p.host.client_joined());
    EXPECT_FALSE(log.contains("ws_receiver : connexion fermee"));
    // Waiting for the port to close first keeps the attempts below from racing with it.
    ASSERT_TRUE(wait_until([&] { return !p.host.listening(); }));

    // Nobody takes the partner's place: neither a greeting client nor a silent raw one.
    NetworkClient again(fast_timings());
    again.connect(loopback_code(p.host.port()));
    ASSERT_TRUE(wait_until([&] { return !again.connecting(); }));
    EXPECT_FALSE(again.connected());
    RawPeer raw(p.host.port());
    // The port is closed, so even the plain TCP connection fails.
    EXPECT_FALSE(raw.open());
    p.host.send(mirelune::HelloMsg{}.to_json());
    // That nothing happens cannot be waited for, so the test gives a wrong session 100 ms to show
    // itself.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(p.host.connected());
    EXPECT_TRUE(p.host.get_messages().empty());
    EXPECT_TRUE(wait_until(
        [&] { return log.contains("plus aucune connexion acceptee pour cette partie"); }));
}

// A host with one hand-written client connected to it, the log captured from the start.
class RawPeerTransport : public ::testing::Test {
  protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can use `raw` without
    // checking it again.
    void SetUp() override {
        host.start();
        ASSERT_TRUE(wait_until([&] { return host.listening(); }));
        raw.emplace(host.port());
        ASSERT_TRUE(raw->open());
        ASSERT_TRUE(wait_until([&] { return host.connected(); }));
    }
    // Declared before the host, so it is capturing when the host is built and until the host has
    // been destroyed.
    LogCapture log;
    NetworkHost host{no_ping_timings()};
    // Optional because the port to connect to is known only once the host has started.
    std::optional<RawPeer> raw;
};

TEST_F(RawPeerTransport, ReceiverSkipsWhatIsNotAJsonObjectAndGoesOn) {
    RawPeer& peer = *raw;

    const std::string long_text(100, 'x');
    // Well-formed but nested a hundred levels deep, and an array at that: it must be skipped like
    // the others without harm to the session.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    for (const std::string& bad : {std::string("not json"), std::string("[1,2]"), std::string("42"),
                                   std::string("\"texte\""), long_text, deep})
        peer.send_text(bad);
    // Sent last on the same connection. Messages are handled in order, so when this one arrives
    // the six before it have been dealt with and their log lines can be counted without waiting.
    peer.send_text(R"({"type":"ok","n":1})");

    const auto got = collect(host, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Message{{"type", "ok"}, {"n", 1}}));
    EXPECT_EQ(count_lines(log, "[NET] JSON invalide ignore : "), 6);
    EXPECT_TRUE(log.contains("  raw='not json'"));
    EXPECT_TRUE(log.contains("  raw='[1,2]'"));
    EXPECT_TRUE(log.contains("  raw='" + std::string(60, 'x') + "'"));  // first 60 characters
    EXPECT_TRUE(host.connected());
}

TEST_F(RawPeerTransport, MessagesUpToOneMebibyteArriveLargerOnesEndTheSession) {
    RawPeer& peer = *raw;

    const std::string head = R"({"type":"big","pad":")", tail = R"("})";
    // The padding fills what the head and tail leave, so the whole text is exactly
    // MAX_MESSAGE_SIZE bytes.
    const std::string exact =
        head + std::string(mirelune::MAX_MESSAGE_SIZE - head.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(exact.size(), mirelune::MAX_MESSAGE_SIZE);
    peer.send_text(exact);
    const auto got = collect(host, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["pad"].get<std::string>().size(), exact.size() - head.size() - tail.size());

    // A trailing space keeps the JSON valid, so the one byte over the limit is the sole reason to
    // reject it. 1009 is the protocol's code for a message that is too big.
    peer.send_text(exact + " ");
    EXPECT_EQ(peer.read_close_code(), 1009);
    ASSERT_TRUE(wait_until([&] { return !host.connected(); }));
    EXPECT_TRUE(log.contains("[NET] ws_receiver : connexion fermee (1009)"));
    EXPECT_TRUE(host.get_messages().empty());
}

// What a hostile client can do to the host's transport, each with the bound that holds it.
TEST_F(RawPeerTransport, HostileFramesAreDroppedOrCutAndTheQueueStaysBounded) {
    // Earlier tests in the same process may have dropped input too; without a reset the counts of
    // exactly 1 below would depend on them.
    mirelune::reset_drop_log();
    RawPeer& peer = *raw;

    // Binary frames are no messages; the one line is not repeated for each frame.
    for (int i = 0; i < 3; ++i) peer.send_frame(0x2, "{\"type\":\"hello\"}");
    // A list longer than any the game holds keeps its first items and costs no more.
    std::string list = R"({"type":"state","zombies":[)";
    // Each item takes 14 bytes with its comma, about 140,000 in all. That is far below the message
    // size limit, so the bound on the number of items is what acts here.
    for (int i = 0; i < 10000; ++i) list += std::string(i ? "," : "") + R"({"x":1,"y":2})";
    peer.send_text(list + "]}");
    // Escape sequences in a peer's text reach the log as '?'.
    peer.send_text("\x1b[2J\x1b]0;owned\x07 pas du json");
    // The binary frames carried a valid hello. That the first message to arrive is the list shows
    // they were rejected for their frame type, whatever their content.
    const auto got = collect(host, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["zombies"].size(), mirelune::MAX_CONTAINER_ITEMS);
    EXPECT_EQ(count_lines(log, "[NET] trame binaire ignoree"), 1);
    EXPECT_EQ(count_lines(log, "[NET] message tronque"), 1);
    // This text was sent after the list, so its line may not be there yet when the list arrives.
    // Its two escape bytes and the bell each become one '?'.
    ASSERT_TRUE(wait_until([&] { return log.contains("raw='?[2J?]0;owned? pas du json'"); }));
    for (const auto& l : log.lines()) EXPECT_EQ(l.find('\x1b'), std::string::npos) << l;

    // A flood that nobody reads: cut off at the queue's bound with a policy-violation close.
    for (size_t i = 0; i < mirelune::MAX_RECV_MESSAGES + 50; ++i)
        peer.send_text(R"({"type":"bullet","wx":1,"wy":2,"angle":0,"damage":35})");
    // 1008 is the protocol's code for a policy violation. Sends that fail after the cut return
    // quietly, so the loop above completes and the close frame can still be read.
    EXPECT_EQ(peer.read_close_code(), 1008);
    ASSERT_TRUE(wait_until([&] { return !host.connected(); }));
    // The collect above had emptied the queue, so the count is of the flood alone. It stays at the
    // bound after the close: what was received before the cut is kept for the game.
    EXPECT_EQ(host._recv_count(), mirelune::MAX_RECV_MESSAGES);
    EXPECT_EQ(count_lines(log, "file de reception pleine"), 1);
    // The game takes what came before the cut in frame-sized portions.
    EXPECT_EQ(host.take_messages().size(), mirelune::FRAME_MESSAGES);
}

// The link compresses where the peer offers permessage-deflate, and a peer built without it
// gets the same messages as plain text.
TEST(Transport, TheHostCompressesForAPeerThatOffersAndSendsPlainTextOtherwise) {
    LogCapture log;
    NetworkHost host(no_ping_timings());
    host.start();
    ASSERT_TRUE(wait_until([&] { return host.listening(); }));
    Message state{{"type", "state"}, {"zombies", Message::array()}};
    for (int i = 0; i < 168; ++i)
        state["zombies"].push_back({{"x", 100 + i}, {"y", 200}, {"frame", i % 8}});
    const std::string text = state.dump();
    for (const bool offers : {true, false}) {
        SCOPED_TRACE(offers ? "offers" : "does not offer");
        RawPeer peer(host.port(), offers ? "permessage-deflate; client_max_window_bits" : "");
        ASSERT_TRUE(peer.open());
        ASSERT_TRUE(wait_until([&] { return host.connected(); }));
        EXPECT_EQ(peer.response.find("permessage-deflate") != std::string::npos, offers)
            << peer.response;
        host.send(state);
        uint8_t op = 0;
        std::string payload, part;
        ASSERT_TRUE(peer.read_frame(op, payload));
        EXPECT_EQ(op, 0x1);
        EXPECT_EQ(peer.last_compressed, offers);
        for (uint8_t more = 0; !peer.last_fin;) {
            ASSERT_TRUE(peer.read_frame(more, part));
            EXPECT_EQ(more, 0x0);
            payload += part;
        }
        if (offers) {
            EXPECT_LT(payload.size() * 5, text.size());
        } else {
            EXPECT_EQ(payload, text);
        }
        // What he sends the same way reaches the game.
        const std::string input = R"({"type":"input","x":5})";
        peer.send_frame(0x1, offers ? deflated(input) : input, offers);
        const auto got = collect(host, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]["x"], 5);
        ::shutdown(peer.fd, SHUT_RDWR);
        ASSERT_TRUE(wait_until([&] { return !host.connected(); }));
    }
}

// A few kilobytes that inflate past the message bound are cut off like a message that size, and
// never held whole.
TEST_F(RawPeerTransport, ACompressedMessageCannotInflatePastTheBound) {
    raw.reset();  // the first peer leaves: the bomb is the next session
    ASSERT_TRUE(wait_until([&] { return !host.connected(); }));
    RawPeer bomb(host.port(), "permessage-deflate");
    ASSERT_TRUE(bomb.open());
    ASSERT_TRUE(wait_until([&] { return host.connected(); }));
    const std::string huge =
        R"({"type":"state","pad":")" + std::string(64 * mirelune::MAX_MESSAGE_SIZE, ' ') + R"("})";
    const std::string small = deflated(huge);
    ASSERT_LT(small.size(), 100u * 1024);
    bomb.send_frame(0x1, small, true);
    EXPECT_EQ(bomb.read_close_code(), 1009);
    ASSERT_TRUE(wait_until([&] { return !host.connected(); }));
    EXPECT_TRUE(log.contains("[NET] ws_receiver : connexion fermee (1009)"));
    EXPECT_TRUE(host.get_messages().empty());
}

TEST(Transport, AMessageWithInvalidUtf8IsSentAndTheSessionGoesOn) {
    Pair p;
    ASSERT_TRUE(p.up());
    p.client.send({{"type", "bad"}, {"text", "\xff"}});  // not UTF-8: sent with U+FFFD
    p.client.send({{"type", "next"}});
    std::vector<Message> got;
    ASSERT_TRUE(wait_until([&] {
        for (auto& m : p.host.get_messages()) got.push_back(std::move(m));
        return got.size() >= 2;
    }));
    // The single byte 0xFF has become the three bytes that encode U+FFFD in UTF-8.
    EXPECT_EQ(got[0]["text"].get<std::string>(), "\xEF\xBF\xBD");
    EXPECT_EQ(got[1]["type"], "next");
    EXPECT_TRUE(p.client.connected());
    EXPECT_TRUE(p.host.connected());
}

namespace {
// start() takes no port, so this makes _start_on_port available to a test that needs a particular
// one.
struct HostOnPort : NetworkHost {
    using NetworkHost::NetworkHost;
    std::string start_on(int port) { return _start_on_port(port); }
};
}  // namespace

TEST(Transport, AServerThatCannotListenReportsWhy) {
    LogCapture log;
    // Holds the port for the whole test, so the host cannot bind it.
    RawListener taken;
    HostOnPort host(fast_timings());
    host.start_on(taken.port);
    ASSERT_TRUE(wait_until([&] { return host.error().has_value(); }));
    // The error is set before the line is logged, on the network thread.
    EXPECT_TRUE(wait_until([&] { return log.contains("[NET][HOST] erreur serveur : "); }));
    EXPECT_FALSE(host.listening());
    EXPECT_FALSE(host.client_joined());
}

TEST(Transport, ClientFailuresGiveThePlayersTexts) {
    // Refused: a port that was free a moment ago and has no listener.
    const int closed_port = mirelune::_free_port();
    // Time-out: a listener that takes the TCP connection and never answers the handshake.
    RawListener silent;
    // Not a WebSocket server: answers the upgrade with a plain 404.
    RawListener http;
    // Serves a single connection and ends. It blocks in accept until the third case connects,
    // which is why the join comes after the loop.
    std::thread http_server([&] {
        const int c = ::accept(http.fd, nullptr, nullptr);
        if (c < 0) return;
        std::string req;
        // The request is read to its end first. Closing a socket with unread data can reset the
        // connection and lose the answer before the client has seen it.
        read_until(c, req, "\r\n\r\n");
        const std::string resp = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        ::send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
        ::close(c);
    });

    // `error_start` is compared with the whole error text, while `log_start` only has to occur
    // somewhere in a line.
    const struct {
        int port;
        std::string error_start;
        std::string log_start;
    } cases[] = {
        {closed_port, "Connexion refusee - verifiez le code.",
         "[NET][CLIENT] ConnectionRefused : "},
        {silent.port, "Connexion expiree - verifiez que vous etes sur le meme reseau.",
         "[NET][CLIENT] TimeoutError : "},
        {http.port, "Handshake WS echoue : le serveur a refuse la connexion WebSocket : HTTP 404",
         "[NET][CLIENT] InvalidHandshake : "},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so a line from the case before cannot satisfy this one's
        // checks.
        LogCapture log;
        NetworkClient client(fast_timings());
        client.connect(loopback_code(c.port));
        ASSERT_TRUE(wait_until([&] { return !client.connecting(); })) << c.error_start;
        EXPECT_FALSE(client.connected());
        EXPECT_EQ(client.error().value_or("(none)"), c.error_start);
        // The error text is set before the line is logged, on the client's thread.
        EXPECT_TRUE(wait_until([&] { return log.contains(c.log_start); })) << c.log_start;
        ASSERT_TRUE(wait_until([&] { return log.contains("[NET][CLIENT] fin "); }));
        EXPECT_TRUE(log.contains("[NET][CLIENT] fin  connected=false  error=" + c.error_start));
    }
    http_server.join();
}

TEST(Transport, BadCodeFailsAtOnceWithoutAnAttempt) {
    LogCapture log;
    NetworkClient client(fast_timings());
    // Blanks and hyphens do not count as characters of a code, so nothing is left of this one.
    client.connect(" - ");
    // Checked without waiting: connect() decodes the code itself and gives up before it starts a
    // thread or opens a socket.
    EXPECT_FALSE(client.connecting());
    EXPECT_EQ(client.error().value_or(""), "Code vide.");
    EXPECT_TRUE(log.contains("[NET][CLIENT] code invalide : Code vide."));
    client.connect("abc_d");
    EXPECT_EQ(client.error().value_or(""), "Code invalide : '_'");
    EXPECT_FALSE(log.contains("connexion WebSocket vers"));
    EXPECT_FALSE(has_thread("WS-Client"));
}

TEST(Transport, SecondConnectAfterAFailureWorks) {
    NetworkClient client(fast_timings());
    // No listener is on that port, so the first attempt is refused and leaves an error for the
    // second one to clear.
    client.connect(loopback_code(mirelune::_free_port()));
    ASSERT_TRUE(wait_until([&] { return !client.connecting(); }));
    ASSERT_TRUE(client.error());

    NetworkHost host(fast_timings());
    host.start();
    ASSERT_TRUE(wait_until([&] { return host.listening(); }));
    client.connect(loopback_code(host.port()));
    // Over loopback the attempt may already have succeeded by now, so both states are accepted.
    EXPECT_TRUE(client.connecting() || client.connected());
    EXPECT_FALSE(client.error()) << "a new attempt clears the old text";
    ASSERT_TRUE(wait_until([&] { return client.connected() && host.connected(); }));
    EXPECT_FALSE(client.error());
}

TEST(Transport, StopCancelsAnAttemptUnderWay) {
    RawListener silent;
    NetTimings t = fast_timings();
    // Longer than the 1000 ms allowed for the wait below: if stop() did not cancel the attempt,
    // the time-out would come about two seconds too late to pass the test.
    t.open_timeout = 3000ms;
    NetworkClient client(t);
    client.connect(loopback_code(silent.port));
    EXPECT_TRUE(client.connecting());
    // Gives the attempt time to connect and start waiting for the handshake answer that never
    // comes.
    std::this_thread::sleep_for(50ms);
    client.stop();
    ASSERT_TRUE(wait_until([&] { return !client.connecting(); }, 1000ms));
    EXPECT_FALSE(client.connected());
    // Giving up on the player's own wish is not a failure, so there is no text to show.
    EXPECT_FALSE(client.error());
}

TEST(Transport, KeepAliveHoldsAHealthyPeerAndDropsASilentOne) {
    LogCapture log;
    Pair p;  // pings every 150 ms on both sides, answered by the peer's reads
    ASSERT_TRUE(p.up());
    // More than twice the 300 ms after which an unanswered ping ends a session, so a side that
    // failed to answer would be gone by now.
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(p.host.connected());
    EXPECT_TRUE(p.client.connected());
    p.client.stop();
    ASSERT_TRUE(wait_until([&] { return !p.host.connected(); }));

    NetworkHost host(fast_timings());  // the first host serves no second session
    host.start();
    ASSERT_TRUE(wait_until([&] { return host.listening(); }));
    RawPeer silent(host.port());  // completes the handshake, then never reads again
    ASSERT_TRUE(silent.open());
    ASSERT_TRUE(wait_until([&] { return host.connected(); }));
    // The ping goes out after 150 ms and has 150 ms to be answered; 2000 ms leaves room for a slow
    // machine and for the closing itself.
    ASSERT_TRUE(wait_until([&] { return !host.connected(); }, 2000ms));
    EXPECT_TRUE(
        wait_until([&] { return log.contains("[NET] ws_receiver : connexion fermee (1011)"); }));
}

TEST(Transport, ASecondClientIsTurnedAwayWhileASessionIsOpen) {
    LogCapture log;
    Pair p;
    ASSERT_TRUE(p.up());
    NetworkClient second(fast_timings());
    second.connect(loopback_code(p.host.port()));
    // Tests both flags because the second client may count as connected for a moment before it is
    // turned away.
    ASSERT_TRUE(wait_until([&] { return !second.connecting() && !second.connected(); }));
    EXPECT_TRUE(wait_until([&] { return log.contains("un client est deja connecte"); }));
    EXPECT_TRUE(p.host.connected());
    // A message through the first session shows that it still works and is not merely marked as
    // open.
    p.client.send({{"type", "still_here"}});
    const auto got = collect(p.host, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["type"], "still_here");
}

// A game under way whose partner lost the connection: the host listens on for the rejoin window
// (on a clock the test moves) and lets in only a first "hello" with the game's token.
class Rejoin : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the partner is built, so that he and the clients in comes_back read the same
        // hand-moved clock as the host.
        timings.clock = [this] { return clock_ms.load(); };
        host.start();
        ASSERT_TRUE(wait_until([&] { return host.listening(); }));
        partner.emplace(timings);
        partner->connect(loopback_code(host.port()));
        ASSERT_TRUE(wait_until([&] { return host.connected() && partner->connected(); }));
        host.close_lobby();  // the game has begun
    }
    // The partner's machine goes silent: its sockets close with no goodbye.
    void lose_partner() {
        // Destroys the client without calling stop(). The difference decides what the host does:
        // stop() sends a normal close, which means that he left, while a bare loss opens the
        // rejoin window.
        partner.reset();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(wait_until([&] { return !host.connected() && host.awaiting_rejoin(); }));
    }
    // A new connection that greets with `hello`; whether the host took it as the partner.
    bool comes_back(const Message& hello) {
        NetworkClient again(timings);
        again.connect(loopback_code(host.port()));
        // False as well when no connection comes about, as after the window has closed or the host
        // has stopped.
        if (!wait_until([&] { return !again.connecting(); }) || !again.connected()) return false;
        again.send(hello);
        // The newcomer's side can be open while the host still withholds its own connected state
        // until it has read the greeting. The wait ends with either verdict: taken in or closed.
        wait_until([&] { return host.connected() || !again.connected(); });
        const bool in = host.connected();
        if (in) {
            // Sent after the greeting, so that the test can check that the host passes on the
            // hello first and then this. It also reads awaiting_rejoin() before stop() ends the
            // session.
            again.send({{"type", "input"}, {"x", 1}});
            partner_msgs = collect(host, 2);
            awaiting_after_return = host.awaiting_rejoin();
            again.stop();
        } else {
            // A refused newcomer must be disconnected, not left hanging on an open connection.
            EXPECT_TRUE(wait_until([&] { return !again.connected(); })) << hello.dump();
        }
        return in;
    }
    Message hello_with(const std::string& token) {
        mirelune::HelloMsg h;
        h.token = token;
        h.x = 120.5;
        h.y = 64;
        h.health = 55;
        return h.to_json();
    }

    LogCapture log;
    // Declared before the host and the partner, whose clocks read it: members are destroyed in
    // reverse order, so it outlives both.
    std::atomic<int64_t> clock_ms{1000};
    NetTimings timings = fast_timings();
    // Builds timings of its own because the host is constructed before SetUp puts the clock into
    // `timings`.
    NetworkHost host{[this] {
        NetTimings t = fast_timings();
        t.clock = [this] { return clock_ms.load(); };
        return t;
    }()};
    std::optional<NetworkClient> partner;
    std::vector<Message> partner_msgs;
    // Starts as true, so the test's check for false passes only if comes_back has read the value
    // from the host.
    bool awaiting_after_return = true;
};

TEST_F(Rejoin, OnlyTheRightTokenWithinTheWindowGetsThePlaceBack) {
    // The token is there as soon as the game has begun, before a connection is lost.
    ASSERT_EQ(host.rejoin_token().size(), mirelune::REJOIN_TOKEN_CHARS);
    lose_partner();
    EXPECT_TRUE(log.contains("il peut revenir pendant 120 s"));
    {
        // The test clock does not move here, so the refusal of a silent stranger cannot depend on
        // the rejoin window running out.
        RawPeer silent(host.port());  // a stranger who says nothing
        ASSERT_TRUE(silent.open());
        EXPECT_TRUE(wait_until([&] { return log.contains("retour refuse"); }));
    }
    struct Case {
        const char* who;
        Message hello;
    };
    // The right length and made of hex digits, so the value alone is wrong.
    const std::string wrong(mirelune::REJOIN_TOKEN_CHARS, 'a');
    for (const Case& c : std::vector<Case>{
             {"a stranger's hello", mirelune::HelloMsg{}.to_json()},
             {"a wrong token", hello_with(wrong)},
             {"a token that is no token", {{"type", "hello"}, {"token", 12}}},
             {"another message first", {{"type", "input"}, {"token", host.rejoin_token()}}}}) {
        // A refused attempt must leave things as they were: the place stays free, the host goes on
        // waiting, and nothing the stranger sent reaches the game. The last case carries the right
        // token in a message that is not a hello, which does not count.
        EXPECT_FALSE(comes_back(c.hello)) << c.who;
        EXPECT_FALSE(host.connected()) << c.who;
        EXPECT_TRUE(host.awaiting_rejoin()) << c.who;
        EXPECT_TRUE(host.get_messages().empty()) << c.who;
    }
    // The partner, after 119 s: his hello reaches the game first, then what he sends.
    clock_ms += 119000;
    // The clock has stood still since the loss, so exactly 119 of the 120 seconds have passed. The
    // four refusals before have not used up his chance.
    ASSERT_TRUE(comes_back(hello_with(host.rejoin_token())));
    ASSERT_EQ(partner_msgs.size(), 2u);
    EXPECT_EQ(partner_msgs[0]["type"], "hello");
    EXPECT_EQ(partner_msgs[0]["health"], 55);
    EXPECT_EQ(partner_msgs[1]["type"], "input");
    EXPECT_FALSE(awaiting_after_return);
}

TEST_F(Rejoin, AfterTheWindowOrAPartnerWhoLeftNobodyComesBack) {
    lose_partner();
    clock_ms += 120000;
    // At 120 s exactly the window is over, while 119 s is still within it; together the two tests
    // fix the boundary.
    ASSERT_TRUE(wait_until([&] { return !host.listening(); }));
    EXPECT_FALSE(host.awaiting_rejoin());
    EXPECT_TRUE(log.contains("n'est pas revenu a temps"));
    // The token is the right one; he is too late because the host no longer listens.
    EXPECT_FALSE(comes_back(hello_with(host.rejoin_token())));
}

TEST_F(Rejoin, AHostWhoLeavesWaitsForNobody) {
    lose_partner();
    host.stop();
    // The clock has not moved, so it is stop() that ends the waiting, not the window.
    ASSERT_TRUE(wait_until([&] { return !host.listening(); }));
    EXPECT_FALSE(host.awaiting_rejoin());
    EXPECT_FALSE(comes_back(hello_with(host.rejoin_token())));
}

TEST_F(Rejoin, APartnerWhoLeftIsNotWaitedFor) {
    partner->stop();  // a normal close: he left the game
    ASSERT_TRUE(wait_until([&] { return !host.listening(); }));
    // A normal close is remembered as leaving, so no rejoin window opens even though the game had
    // begun.
    EXPECT_TRUE(host.peer_left());
    EXPECT_FALSE(host.awaiting_rejoin());
    EXPECT_FALSE(comes_back(hello_with(host.rejoin_token())));
}

// What the partner's game queued while the old link hung (a partition: writes stalled until the
// keep-alive gave up) is no part of his return: his hello is the new connection's first message.
TEST_F(Rejoin, MessagesLeftFromALostSessionDoNotGoBeforeTheHello) {
    lose_partner();
    // A session that ends with the sender's queue full: a host that never reads cuts it off.
    NetworkHost deaf(no_ping_timings());
    deaf.start();
    ASSERT_TRUE(wait_until([&] { return deaf.listening(); }));
    // Plain text, so that the messages fill the socket's buffers; no keep-alive to end it first.
    NetTimings plain = no_ping_timings();
    plain.offer_deflate = false;
    NetworkClient again(plain);
    again.connect(loopback_code(deaf.port()));
    ASSERT_TRUE(wait_until([&] { return again.connected(); }));
    const std::string pad(10000, 'x');
    for (int i = 0; i < 3000; ++i) again.send({{"type", "input"}, {"n", i}, {"pad", pad}});
    ASSERT_TRUE(wait_until([&] { return log.contains("file de reception pleine"); }, 10000ms));
    ASSERT_TRUE(wait_until([&] { return !again.connected(); }, 10000ms));

    again.connect(loopback_code(host.port()));
    ASSERT_TRUE(wait_until([&] { return !again.connecting(); }));
    ASSERT_TRUE(again.connected());
    again.send(hello_with(host.rejoin_token()));
    EXPECT_TRUE(wait_until([&] { return host.connected(); }));
    EXPECT_FALSE(log.contains("le premier message n'est pas un hello"));
    const auto got = collect(host, 1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0]["type"], "hello");
}

// A stranger holding every place a connection can wait in, and taking each back as soon as it is
// closed, cannot keep the partner out: his first try gets him back.
class RejoinUnderSiege : public Rejoin, public ::testing::WithParamInterface<int> {};

TEST_P(RejoinUnderSiege, ThePartnersFirstTryGetsHimBack) {
    lose_partner();
    SilentStranger stranger(host.port(), GetParam());
    EXPECT_EQ(stranger.held(), GetParam());
    const auto t0 = std::chrono::steady_clock::now();
    const bool back = comes_back(hello_with(host.rejoin_token()));
    EXPECT_TRUE(back);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    RecordProperty("back_ms", static_cast<int>(ms));
    std::printf("partner %s in %lld ms past %d silent connections (%d reopened)\n",
                back ? "back" : "still out", static_cast<long long>(ms), GetParam(),
                stranger.reopened());
}

INSTANTIATE_TEST_SUITE_P(Held, RejoinUnderSiege, ::testing::Values(4, 16, 200));

TEST(Messages, TheRejoinFieldsAreReadWithinTheirBounds) {
    using mirelune::HelloMsg;
    using mirelune::StartMsg;
    const std::string token(mirelune::REJOIN_TOKEN_CHARS, '7');
    EXPECT_EQ(StartMsg::from_json({{"type", "start"}, {"map", "jnt"}, {"token", token}}).token,
              token);
    // A peer that does not know the token sends none; anything but hex of the right length is
    // none too.
    for (const Message& bad : {Message(nullptr), Message(7), Message("abc"), Message(token + "0"),
                               Message(std::string(32, 'G'))})
        EXPECT_FALSE(StartMsg::from_json({{"type", "start"}, {"token", bad}}).token) << bad;
    // The list above has a value that is no text, texts too short and one character too long, and
    // one of 32 characters that are not hex digits. A field that is absent gives the same result:
    // no token.
    EXPECT_FALSE(StartMsg::from_json({{"type", "start"}}).token);
    // Numbers beyond the bounds are clamped, not rejected: 1e300 becomes MAX_COORD and -1e30
    // becomes MIN_HEALTH, while -5 is in range and stays.
    const HelloMsg h = HelloMsg::from_json(
        {{"type", "hello"}, {"x", 1e300}, {"y", -5}, {"health", -1e30}, {"token", token}});
    EXPECT_EQ(h.token, token);
    EXPECT_EQ(h.x, mirelune::MAX_COORD);
    EXPECT_EQ(h.y, -5);
    EXPECT_EQ(h.health, mirelune::MIN_HEALTH);
    // A position needs both coordinates, so an x without a y is dropped too. A health that is not
    // a number counts as absent.
    const HelloMsg half = HelloMsg::from_json({{"type", "hello"}, {"x", 3}, {"health", "full"}});
    EXPECT_FALSE(half.x);
    EXPECT_FALSE(half.health);
}

TEST(Messages, ReadersFallBackToTheDefaults) {
    using mirelune::HelloMsg;
    using mirelune::StartMsg;
    // Fields without a value are left out of the JSON, so a plain hello has just its type and the
    // default name.
    EXPECT_EQ(HelloMsg{}.to_json(), (Message{{"type", "hello"}, {"name", "Joueur 2"}}));
    EXPECT_EQ(StartMsg{"jnt"}.to_json(), (Message{{"type", "start"}, {"map", "jnt"}}));
    const struct {
        Message in;
        std::string map;
    } starts[] = {
        {{{"type", "start"}, {"map", "dotb"}}, "dotb"},
        {{{"type", "start"}, {"map", "jnt"}}, "jnt"},
        {{{"type", "start"}}, "gdt"},
        {{{"type", "start"}, {"map", "../../etc"}}, "gdt"},
        {{{"type", "start"}, {"map", 3}}, "gdt"},
    };
    // A map name from the peer is taken over only if it is known. A missing one, a number or a
    // path such as "../../etc" gives "gdt" instead.
    for (const auto& c : starts) EXPECT_EQ(StartMsg::from_json(c.in).map, c.map) << c.in.dump();
    EXPECT_EQ(HelloMsg::from_json({{"type", "hello"}}).name, "Joueur 2");
    EXPECT_EQ(HelloMsg::from_json({{"type", "hello"}, {"name", 7}}).name, "Joueur 2");
    EXPECT_EQ(HelloMsg::from_json({{"type", "hello"}, {"name", "Ana"}}).name, "Ana");
    // A missing type and one that is not text both give the empty string, so a reader can compare
    // the result without checking the message first.
    EXPECT_EQ(mirelune::message_type({{"name", "x"}}), "");
    EXPECT_EQ(mirelune::message_type({{"type", 5}}), "");
}

// ---- against the independent implementation ----

namespace {

// A child process running the script ws_peer.js, with the read end of a pipe from its standard
// output. The object owns both, and `buf` holds output that has not yet made a whole line.
struct NodePeer {
    pid_t pid = -1;
    int out = -1;
    std::string buf;

    // Returns the reason why the WsPeer tests cannot run, or an empty string if they can; they
    // skip with that reason instead of failing.
    static std::string why_unavailable() {
        bool node = false;
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "";
        size_t start = 0;
        // Walks through PATH: "/usr/bin:/bin" gives "/usr/bin" from 0 to 8, then "/bin" from 9 to
        // the end, where the break leaves the loop. Empty entries are passed over.
        while (start <= dirs.size() && !node) {
            const size_t end = dirs.find(':', start);
            const std::string dir =
                dirs.substr(start, end == std::string::npos ? end : end - start);
            node = !dir.empty() && ::access((dir + "/node").c_str(), X_OK) == 0;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (!node) return "node is not installed";
        if (!std::filesystem::exists(modules() + "/ws/package.json"))
            return "the npm package ws is missing from " + modules() +
                   " (run scripts/install_node_deps)";
        return "";
    }
    static std::string modules() {
        return std::string(MIRELUNE_SOURCE_DIR) + "/build/deps/node/node_modules";
    }

    explicit NodePeer(std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // These actions run in the child before node starts: the write end becomes its standard
        // output, and it closes the read end, which belongs to the parent.
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::vector<std::string> all = {"node",
                                        std::string(MIRELUNE_SOURCE_DIR) + "/tests/e2e/ws_peer.js"};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers lead into the strings of `all`, so that vector must be complete before this
        // loop and must live until the spawn. The null at the end marks where the list stops.
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // An inherited NODE_PATH is left out of the copy below, so the child sees exactly one
        // value and finds ws in the build directory.
        std::vector<std::string> env_store = {"NODE_PATH=" + modules()};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "NODE_PATH=", 10) != 0) env_store.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env_store) envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawnp returns an error number and then leaves the pid unspecified; -1 tells the
        // destructor that there is no process to end.
        if (posix_spawnp(&pid, "node", &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        // The parent has just closed its copy of the write end. With that still open, reading
        // would not report the end of the stream when node exits.
        out = fds[0];
    }
    ~NodePeer() {
        // The check matters: kill with -1 would signal every process the user may signal. waitpid
        // collects the child, so no zombie is left behind.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
    }

    // The next line that starts with `prefix` (other lines are skipped), or "" on time-out.
    // Node takes seconds to start on a loaded machine: the bound is generous, the wait is not.
    std::string line_starting(const std::string& prefix, int timeout_ms = 15000) {
        // One deadline covers the whole call, however many lines come in between. Lines that do
        // not match are discarded for good, so calls must ask for lines in the order in which the
        // peer prints them.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            size_t nl;
            // Lines already buffered are used up before waiting, since one read can bring several.
            while ((nl = buf.find('\n')) != std::string::npos) {
                std::string line = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                if (line.rfind(prefix, 0) == 0) return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
            char tmp[4096];
            const ssize_t n = ::read(out, tmp, sizeof(tmp));
            // A peer that has exited is reported at once, without waiting for the deadline.
            if (n <= 0) return "";
            buf.append(tmp, static_cast<size_t>(n));
        }
    }
};

}  // namespace

TEST(WsPeer, ClientTalksToAnIndependentServerAndClosesNormally) {
    const std::string missing = NodePeer::why_unavailable();
    if (!missing.empty()) GTEST_SKIP() << "skipped: " << missing;
    LogCapture log;
    NodePeer server({"server"});
    const std::string port_line = server.line_starting("PORT ");
    ASSERT_FALSE(port_line.empty()) << "the ws server did not start";

    NetworkClient client(fast_timings());
    // Cuts off the five characters of "PORT ", so "PORT 4567" gives 4567.
    client.connect(loopback_code(std::stoi(port_line.substr(5))));
    ASSERT_TRUE(wait_until([&] { return client.connected(); })) << client.error().value_or("");
    for (int i = 0; i < 10; ++i) client.send({{"type", "n"}, {"n", i}});
    const auto got = collect(client, 11);  // the welcome, then ten echoes
    ASSERT_EQ(got.size(), 11u);
    EXPECT_EQ(got[0], (Message{{"type", "welcome"}, {"text", "Connecté"}}));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i + 1], (Message{{"type", "echo"}, {"n", i}}));
    // The server also sent a text that is not JSON. It was logged and skipped, and does not count
    // among the eleven messages.
    EXPECT_TRUE(log.contains("raw='pas du json'"));

    std::this_thread::sleep_for(400ms);  // a few keep-alive rounds with the other library
    EXPECT_TRUE(client.connected());
    client.stop();
    // The other library reports the status it received: stop() has sent a normal close, not just
    // dropped the connection.
    EXPECT_EQ(server.line_starting("CLOSED "), "CLOSED 1000");
}

TEST(WsPeer, HostServesAnIndependentClient) {
    const std::string missing = NodePeer::why_unavailable();
    if (!missing.empty()) GTEST_SKIP() << "skipped: " << missing;
    LogCapture log;
    NetworkHost host(fast_timings());
    host.start();
    ASSERT_TRUE(wait_until([&] { return host.listening(); }));
    NodePeer client({"client", std::to_string(host.port())});
    ASSERT_FALSE(client.line_starting("OPEN").empty());
    // Twenty numbered messages and a final one; the broken text checked in the log below is not
    // among them.
    const auto got = collect(host, 21);
    ASSERT_EQ(got.size(), 21u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(got[i], (Message{{"type", "n"}, {"n", i}}));
    EXPECT_EQ(got[20], (Message{{"type", "last"}}));
    EXPECT_TRUE(log.contains("raw='{cassé'"));

    host.send(mirelune::StartMsg{"dotb"}.to_json());
    host.send({{"type", "done"}});
    const std::string got_line = client.line_starting("GOT ");
    ASSERT_FALSE(got_line.empty());
    EXPECT_EQ(Message::parse(got_line.substr(4)), (Message{{"type", "start"}, {"map", "dotb"}}));
    // The host has not been stopped here, yet the session ends with a normal close on the peer's
    // side. The host then has to notice it and, as checked below, log no lost connection.
    EXPECT_EQ(client.line_starting("CLOSED "), "CLOSED 1000");
    ASSERT_TRUE(wait_until([&] { return !host.connected(); }));
    EXPECT_FALSE(log.contains("ws_receiver : connexion fermee"));
}

TEST(WsPeer, AFloodingClientIsCutOffWithPolicyViolationAndMemoryStaysBounded) {
    const std::string missing = NodePeer::why_unavailable();
    if (!missing.empty()) GTEST_SKIP() << "skipped: " << missing;
    // Done before the host starts, so the two counts of exactly 1 at the end cover this flood
    // alone.
    mirelune::reset_drop_log();
    LogCapture log;
    // The close handshake has the opening's time-out, and the host must first read through
    // the megabytes the peer still has on the way: 400 ms is too short on a loaded machine.
    NetTimings t = no_ping_timings();
    t.open_timeout = 10000ms;
    NetworkHost host(t);
    host.start();
    ASSERT_TRUE(wait_until([&] { return host.listening(); }));
    NodePeer flood({"flood", std::to_string(host.port())});
    ASSERT_FALSE(flood.line_starting("OPEN").empty());
    // Nobody reads the queue (a screen that forgot to): the host cuts the peer off itself.
    EXPECT_EQ(flood.line_starting("CLOSED ", 25000), "CLOSED 1008");
    ASSERT_TRUE(wait_until([&] { return !host.connected(); }));
    // Besides the number of messages their total weight is bounded. It is checked as an upper
    // limit because the cut can come before the weight is used up exactly.
    EXPECT_LE(host._recv_weight(), mirelune::MAX_RECV_WEIGHT);
    EXPECT_EQ(count_lines(log, "file de reception pleine"), 1);
    EXPECT_EQ(count_lines(log, "[NET] trame binaire ignoree"), 1);
}

// Every TCP socket of this process that is one end of a connection to `port` (the host's
// accepted socket and the client's), with whether Nagle's rule is off on it.
static std::vector<bool> no_delay_of_connections_to(int port) {
    std::vector<bool> out;
    // The transport does not hand out its sockets, so the test tries the process's descriptor
    // numbers one by one. Unused numbers, files and pipes fail getsockopt and are passed over.
    for (int fd = 0; fd < 4096; ++fd) {
        int type = 0;
        socklen_t len = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) continue;
        sockaddr_in mine{}, peer{};
        socklen_t ml = sizeof mine, pl = sizeof peer;
        // getpeername fails on a socket that is not connected, which leaves out the host's
        // listener although it has the same local port.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &ml) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0 ||
            mine.sin_family != AF_INET)
            continue;
        // The accepted socket has the port at its own end, the client's at the far end; one match
        // is enough.
        if (ntohs(mine.sin_port) != port && ntohs(peer.sin_port) != port) continue;
        int on = 0;
        // getsockopt overwrites the length, so it is set again before each use.
        len = sizeof on;
        getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len);
        out.push_back(on != 0);
    }
    return out;
}

// Connections that never finish their HTTP upgrade hold a descriptor each: the host keeps a
// bounded number of them, closing the oldest for each newcomer, and a joiner still gets in.
TEST(Transport, ConnectionsInTheUpgradeAreBoundedAndTheNewestIsServed) {
    LogCapture log;
    NetTimings t = fast_timings();
    t.gate_timeout = 60000ms;  // only the bound closes them here
    t.open_timeout = 60000ms;
    NetworkHost host(t);
    host.start();
    ASSERT_TRUE(wait_until([&] { return host.listening(); }));
    rlimit r{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &r), 0);
    const size_t bound = std::min<size_t>(mirelune::MAX_PENDING_CONNECTIONS, r.rlim_cur / 8);
    const size_t n = bound + 40;
    std::vector<int> fds;
    for (size_t i = 0; i < n; ++i) {
        const int fd = tcp_connect_loopback(host.port());
        ASSERT_GE(fd, 0);
        const std::string half = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        ::send(fd, half.data(), half.size(), MSG_NOSIGNAL);
        fds.push_back(fd);
    }
    const auto closed_by_host = [&](int fd) {
        pollfd p{fd, POLLIN, 0};
        char c;
        return ::poll(&p, 1, 0) > 0 && ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
    };
    std::vector<bool> closed(n, false);
    const auto count_closed = [&] {
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) k += closed[i] = closed[i] || closed_by_host(fds[i]);
        return k;
    };
    EXPECT_TRUE(wait_until([&] { return count_closed() >= n - bound; }, 5000ms));
    for (size_t i = 0; i < n - bound; ++i) EXPECT_TRUE(closed[i]) << "the oldest go first: " << i;
    EXPECT_EQ(count_closed(), n - bound);

    NetworkClient joiner(t);
    joiner.connect(loopback_code(host.port()));
    ASSERT_TRUE(wait_until([&] { return !joiner.connecting(); }));
    EXPECT_TRUE(joiner.connected()) << joiner.error().value_or("");
    EXPECT_TRUE(wait_until([&] { return host.connected(); }));
    EXPECT_TRUE(log.contains("la place va a la plus recente"));
    for (int fd : fds) ::close(fd);
}

// One line per knock would let a stranger fill the disk: a few lines, then a count.
TEST(Transport, AStrangerKnockingWhileASessionIsOpenMakesAFewLinesNotOneAKnock) {
    LogCapture log;
    Pair p;
    ASSERT_TRUE(p.up());
    for (int i = 0; i < 300; ++i) {
        const int fd = tcp_connect_loopback(p.host.port());
        if (fd >= 0) ::close(fd);
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(p.host.connected());
    EXPECT_GE(count_lines(log, "un client est deja connecte"), 1);
    EXPECT_LE(count_lines(log, "un client est deja connecte"), mirelune::LOG_BURST);
}

TEST(Transport, BothEndsSendWithoutNaglesDelay) {
    Pair p;
    ASSERT_TRUE(p.up());
    const std::vector<bool> ends = no_delay_of_connections_to(p.host.port());
    // Exactly two, so a missed socket or a stray one from elsewhere fails the test before the
    // values are looked at.
    ASSERT_EQ(ends.size(), 2u) << "the host's accepted socket and the client's";
    EXPECT_TRUE(ends[0] && ends[1]);
}
