// Frame time of each game while a hostile peer attacks it: every iteration is one whole frame of
// the attacked game after the attack's messages for that frame arrived (decoded beforehand, as
// the network thread does, so only the main thread's share is timed). Besides the median, the
// counter "worst_ms" is the slowest frame seen. Run with SDL_VIDEODRIVER=dummy (set here when
// absent).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "bench/headless_game.h"
#include "engine/random.h"
#include "game/game_multiplayer.h"
#include "net/wire.h"
#include "ui/map.h"

using namespace mirelune;

namespace {

// A transport without a thread: always connected, fed by hand with received texts.
class InjectedNetwork : public NetworkManager {
  public:
    InjectedNetwork() {
        _running = true;
        _ws_open = true;
    }
    ~InjectedNetwork() override { _shutdown(); }
    const char* class_name() const override { return "InjectedNetwork"; }
    void receive(const std::string& text) {
        DecodeStats stats;
        if (auto m = decode_wire_text(text, &stats))
            _recv_queue.push(std::move(*m), stats.weight + text.size());
    }
    void discard_sent() { _send_queue.drain(); }
};

std::string list_of(const char* key, int n, const std::function<Message(int)>& entry) {
    Message m{{"type", "state"}, {key, Message::array()}};
    for (int i = 0; i < n; ++i) m[key].push_back(entry(i));
    return m.dump();
}

// Runs one attacked frame per iteration: `attack(frame)` queues that frame's messages.
void attacked_frames(benchmark::State& state, bool host,
                     const std::function<void(InjectedNetwork&, long)>& attack) {
    bench_headless::setup_once();
    seed_random(5);
    auto net = std::make_shared<InjectedNetwork>();
    GameMultiplayer g(1280, 720, net, host, std::string("gdt"));
    g.start_coop();
    for (int i = 0; i < 3; ++i) g.frame();  // images and textures of the first frame
    double worst = 0;
    long frame = 0;
    for (auto _ : state) {
        attack(*net, frame++);
        const auto t0 = std::chrono::steady_clock::now();
        bench_headless::clock_16().advance(16);
        g.frame();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        worst = std::max(worst, s * 1000);
        net->discard_sent();
    }
    state.counters["worst_ms"] = worst;
}

void BM_ClientUnderNoAttack(benchmark::State& state) {
    attacked_frames(state, false, [](InjectedNetwork&, long) {});
}

// One "state" with 10 000 death entries every third frame.
void BM_ClientDeathFlood(benchmark::State& state) {
    const std::string deaths = list_of("zombie_deaths", 10000, [](int i) {
        return Message{{"x", i % 500}, {"y", 40}, {"type", "german"}, {"ss", 2.0}};
    });
    attacked_frames(state, false, [&](InjectedNetwork& n, long f) {
        if (f % 3 == 0) n.receive(deaths);
    });
}

// 10 000 power-ups with new ids in every "state".
void BM_ClientPowerUpFlood(benchmark::State& state) {
    attacked_frames(state, false, [](InjectedNetwork& n, long f) {
        if (f % 3 != 0) return;
        n.receive(list_of("bonuses", 10000, [&](int i) {
            return Message{{"id", f * 10000 + i + 1},
                           {"x", i % 700},
                           {"y", 20},
                           {"bkey", std::to_string(1 + i % 4)}};
        }));
    });
}

// "zombies" lists of 10 000 entries alternating with empty ones.
void BM_ClientZombieSwing(benchmark::State& state) {
    const std::string many = list_of("zombies", 10000, [](int i) {
        return Message{
            {"x", i % 800}, {"y", 50}, {"frame", i}, {"type", i % 3 ? "german" : "boss"}};
    });
    const std::string none = Message{{"type", "state"}, {"zombies", Message::array()}}.dump();
    attacked_frames(state, false,
                    [&](InjectedNetwork& n, long f) { n.receive(f % 2 ? none : many); });
}

// A frame's whole budget of "state" messages every frame.
void BM_ClientStateBurst(benchmark::State& state) {
    const std::string s = list_of("zombies", 300, [](int i) {
        return Message{{"x", i}, {"y", 50}, {"frame", i}};
    });
    attacked_frames(state, false, [&](InjectedNetwork& n, long) {
        for (size_t i = 0; i < FRAME_MESSAGES; ++i) n.receive(s);
    });
}

void BM_HostUnderNoAttack(benchmark::State& state) {
    attacked_frames(state, true, [](InjectedNetwork&, long) {});
}

// A frame's budget of "input" messages alternating weapons, every frame.
void BM_HostWeaponSwitchInputs(benchmark::State& state) {
    const std::string a = R"({"type":"input","x":300,"y":300,"weapon_cat":"smg","weapon_id":31})";
    const std::string b =
        R"({"type":"input","x":300,"y":300,"weapon_cat":"handgun","weapon_id":1})";
    attacked_frames(state, true, [&](InjectedNetwork& n, long) {
        for (size_t i = 0; i < FRAME_MESSAGES; ++i) n.receive(i % 2 ? a : b);
    });
}

// A frame's budget of "bullet" messages every frame.
void BM_HostBulletFlood(benchmark::State& state) {
    const std::string shot = R"({"type":"bullet","wx":300,"wy":300,"angle":10,"damage":35})";
    attacked_frames(state, true, [&](InjectedNetwork& n, long) {
        for (size_t i = 0; i < FRAME_MESSAGES; ++i) n.receive(shot);
    });
}

// The host on map selection while ~1 MB messages arrive, three a frame.
void BM_HostMapSelectionBigMessages(benchmark::State& state) {
    bench_headless::setup_once();
    auto net = std::make_shared<InjectedNetwork>();
    Map screen(1280, 720, net, true);
    const std::string big =
        Message{{"type", "state"}, {"pad", std::string(900 * 1000, 'x')}}.dump();
    double worst = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) net->receive(big);
        const auto t0 = std::chrono::steady_clock::now();
        screen.frame();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        worst = std::max(worst, s * 1000);
    }
    state.counters["worst_ms"] = worst;
}

}  // namespace

#define ATTACK(fn) BENCHMARK(fn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300)
ATTACK(BM_ClientUnderNoAttack);
ATTACK(BM_ClientDeathFlood);
ATTACK(BM_ClientPowerUpFlood);
ATTACK(BM_ClientZombieSwing);
ATTACK(BM_ClientStateBurst);
ATTACK(BM_HostUnderNoAttack);
ATTACK(BM_HostWeaponSwitchInputs);
ATTACK(BM_HostBulletFlood);
ATTACK(BM_HostMapSelectionBigMessages);

BENCHMARK_MAIN();
