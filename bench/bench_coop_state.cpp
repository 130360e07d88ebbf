// The co-op "state" message with a wave of 168 zombies (round 40's count) and three power-ups
// on the ground: building it on the host, turning it into wire text, reading and applying it on
// the client, and one whole host frame that sends it. Run with SDL_VIDEODRIVER=dummy (set here
// when absent).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/headless_game.h"
#include "engine/random.h"
#include "game/game_multiplayer.h"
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
};

using bench_headless::clock_16;
using bench_headless::setup_once;

struct Host {
    std::shared_ptr<NullNetwork> net = std::make_shared<NullNetwork>();
    std::unique_ptr<GameMultiplayer> game;
};

Host host_with_wave() {
    setup_once();
    seed_random(11);
    Host h;
    h.game = std::make_unique<GameMultiplayer>(1280, 720, h.net, true, "gdt");
    GameMultiplayer& g = *h.game;
    g.start_coop();
    for (const auto& z : g.zombies->zombies) g.group->remove(z.get());
    g.zombies->zombies.clear();
    g.zombies->speed = 1.0;
    g.zombies->generate_zombies(168, g.zombie_targets());
    g.spawn_zombies();
    for (int i = 0; i < 3; ++i) g.spawn_bonus(200 + 40 * i, 200);
    // Spread out, so that every entry carries its own numbers.
    int i = 0;
    for (const auto& z : g.zombies->zombies) {
        z->position = {100 + (i % 14) * 37.3, 100 + (i / 14) * 29.7};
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

}  // namespace

BENCHMARK_MAIN();
