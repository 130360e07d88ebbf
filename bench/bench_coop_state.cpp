// The co-op "state" message with a wave of 168 zombies (round 40's count) and three power-ups
// on the ground: building it on the host, turning it into wire text, reading and applying it on
// the client, and one whole host frame that sends it. Run with SDL_VIDEODRIVER=dummy (set here
// when absent).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/headless_game.h"
#include "engine/random.h"
#include "game/game_multiplayer.h"
#include "net/codec_xor.h"
#include "net/network_client.h"
#include "net/network_host.h"
#include "net/wire.h"

using namespace mirelune;

namespace {

// A transport without a thread that is always connected and keeps nothing it is given.
class NullNetwork : public NetworkManager {
  public:
    NullNetwork() {
        _running = true;
        _ws_open = true;
    }
    ~NullNetwork() override { _shutdown(); }
    const char* class_name() const override { return "NullNetwork"; }
    void discard() { _send_queue.drain(); }
    std::vector<Message> take() { return _send_queue.drain(); }
};

using bench_headless::clock_16;
using bench_headless::setup_once;

struct Host {
    std::shared_ptr<NullNetwork> net = std::make_shared<NullNetwork>();
    std::unique_ptr<GameMultiplayer> game;
};

Host host_with_wave(int zombies = 168) {
    setup_once();
    seed_random(11);
    Host h;
    h.game = std::make_unique<GameMultiplayer>(1280, 720, h.net, true, "gdt");
    GameMultiplayer& g = *h.game;
    g.start_coop();
    for (const auto& z : g.zombies->zombies) g.group->remove(z.get());
    g.zombies->zombies.clear();
    g.zombies->speed = 1.0;
    g.zombies->generate_zombies(zombies, g.zombie_targets());
    g.spawn_zombies();
    for (int i = 0; i < 3; ++i) g.spawn_bonus(200 + 40 * i, 200);
    // Spread out, so that every entry carries its own numbers.
    int i = 0;
    const int columns = zombies <= 168 ? 14 : 42;
    for (const auto& z : g.zombies->zombies) {
        z->position = {100 + (i % columns) * 37.3, 100 + (i / columns) * 29.7};
        z->sync_rect();
        ++i;
    }
    h.net->discard();
    return h;
}

void BM_BuildState168(benchmark::State& state) {
    Host h = host_with_wave();
    for (auto _ : state) benchmark::DoNotOptimize(h.game->_build_state());
}
BENCHMARK(BM_BuildState168)->Unit(benchmark::kMicrosecond);

void BM_StateToWireText168(benchmark::State& state) {
    Host h = host_with_wave();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = encode_wire_text(h.game->_build_state().to_json());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StateToWireText168)->Unit(benchmark::kMicrosecond);

// The client's side of the same message: decode, read with validation, apply (168 visual
// zombies moved, power-ups, heart, avatar). The zombies shift each time so every sprite moves.
void BM_ClientReadsState168(benchmark::State& state) {
    Host h = host_with_wave();
    auto client_net = std::make_shared<NullNetwork>();
    GameMultiplayer client(1280, 720, client_net, false, "gdt");
    Message a = h.game->_build_state().to_json();
    for (auto& z : h.game->zombies->zombies) z->position.x += 1.5;
    Message b = h.game->_build_state().to_json();
    const std::string texts[2] = {encode_wire_text(a), encode_wire_text(b)};
    int k = 0;
    for (auto _ : state) {
        const auto m = decode_wire_text(texts[k ^= 1]);
        if (m) client._handle_state(StateMsg::from_json(*m, client.tables));
    }
    state.counters["visual_zombies"] = static_cast<double>(client._visual_zombies.size());
}
BENCHMARK(BM_ClientReadsState168)->Unit(benchmark::kMicrosecond);

// One whole host frame (simulation, drawing, and the state on every third frame).
void BM_HostFrame168(benchmark::State& state) {
    Host h = host_with_wave();
    for (auto _ : state) {
        h.game->player->health = 999999999999LL;
        h.game->remote_player->health = 999999999999LL;
        clock_16().advance(16);
        h.game->frame();
        h.net->discard();
    }
    state.counters["zombies"] = static_cast<double>(h.game->zombies->zombies.size());
}
BENCHMARK(BM_HostFrame168)->Unit(benchmark::kMillisecond);

// A relay on loopback between the client and the host that counts the bytes going to the client.
class CountingRelay {
  public:
    explicit CountingRelay(int target) : target_(target) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listen_, 1) != 0)
            stop_ = true;
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~CountingRelay() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    CountingRelay(const CountingRelay&) = delete;
    CountingRelay& operator=(const CountingRelay&) = delete;
    int port() const { return port_; }
    std::size_t to_client() const { return to_client_.load(); }

  private:
    void run() {
        pollfd lp{listen_, POLLIN, 0};
        while (!stop_ && ::poll(&lp, 1, 20) <= 0) {
        }
        if (stop_) return;
        const int client = ::accept(listen_, nullptr, nullptr);
        const int host = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(target_));
        if (::connect(host, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) stop_ = true;
        char buf[65536];
        while (!stop_) {
            pollfd p[2] = {{client, POLLIN, 0}, {host, POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0) continue;
            for (int k = 0; k < 2; ++k) {
                if (!p[k].revents) continue;
                const ssize_t n = ::recv(p[k].fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    stop_ = true;
                    break;
                }
                ::send(p[1 - k].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
                if (k == 1) to_client_ += static_cast<size_t>(n);
            }
        }
        ::close(client);
        ::close(host);
    }
    const int target_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> to_client_{0};
    std::thread thread_;
};

bool wait_for(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What the co-op link carries a second, host to client, while `zombies` chase the players: five
// seconds of a real game's "state" messages (20 a second) sent over a real connection, with
// permessage-deflate (arg 1) or plain text (arg 0, a peer without it). Counters in kB a second.
void BM_LinkBytes(benchmark::State& state) {
    Host h = host_with_wave(static_cast<int>(state.range(0)));
    std::vector<Message> states;
    std::size_t json = 0;
    for (int f = 0; f < 300; ++f) {
        h.game->player->health = 999999999999LL;
        h.game->remote_player->health = 999999999999LL;
        clock_16().advance(16);
        h.game->frame();
        for (Message& m : h.net->take())
            if (m.value("type", "") == "state") {
                json += encode_wire_text(m).size();
                states.push_back(std::move(m));
            }
    }
    NetTimings t;
    t.offer_deflate = state.range(1) != 0;
    std::size_t wire = 0;
    for (auto _ : state) {
        NetworkHost host(t);
        host.start();
        CountingRelay* relay = nullptr;
        std::unique_ptr<CountingRelay> owned;
        if (!wait_for([&] { return host.listening(); })) break;
        owned = std::make_unique<CountingRelay>(host.port());
        relay = owned.get();
        NetworkClient client(t);
        client.connect(CodecXOR::encode("127.0.0.1", relay->port()));
        if (!wait_for([&] { return host.connected() && client.connected(); })) break;
        const std::size_t opening = relay->to_client();
        for (const Message& m : states) host.send(m);
        std::size_t got = 0;
        wait_for([&] {
            got += client.get_messages().size();
            return got >= states.size();
        });
        wire = relay->to_client() - opening;
        client.stop();
    }
    const double per_s = 20.0 / static_cast<double>(std::max<std::size_t>(1, states.size()));
    state.counters["link_kBps"] = static_cast<double>(wire) * per_s / 1000;
    state.counters["json_kBps"] = static_cast<double>(json) * per_s / 1000;
    state.counters["zombies"] = static_cast<double>(h.game->zombies->zombies.size());
}
BENCHMARK(BM_LinkBytes)
    ->ArgNames({"zombies", "deflate"})
    ->Args({168, 1})
    ->Args({168, 0})
    ->Args({924, 1})
    ->Args({924, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
