// The co-op transport on loopback (127.0.0.1 only): a message's round trip
// host -> client -> host, and the cost of send() on the game's thread.
// The transport logs its connection lines on stdout: bench/figures reads the
// results from --benchmark_out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "net/codec_xor.h"
#include "net/network_client.h"
#include "net/network_host.h"

using namespace mirelune;
using namespace std::chrono_literals;

namespace {

template <class Pred>
bool wait_for(Pred pred, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(100us);
    }
    return true;
}

struct Pair {
    NetworkHost host;
    NetworkClient client;
    bool up = false;
    Pair() {
        host.start();
        if (!wait_for([&] { return host.listening(); })) return;
        client.connect(CodecXOR::encode("127.0.0.1", host.port()));
        up = wait_for([&] { return host.connected() && client.connected(); });
    }
};

// A state-sized message out and its echo back, polled the way a frame polls.
void BM_RoundTrip(benchmark::State& state) {
    Pair p;
    if (!p.up) {
        state.SkipWithError("no loopback connection");
        return;
    }
    Message msg = {{"type", "input"}, {"x", 1200.5}, {"y", 800.25}, {"angle", -12.0}};
    for (auto _ : state) {
        p.host.send(msg);
        bool echoed = false;
        while (!echoed) {
            for (auto& m : p.client.get_messages()) p.client.send(std::move(m));
            echoed = !p.host.get_messages().empty();
            if (!echoed) std::this_thread::sleep_for(50us);
        }
    }
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->Iterations(50);

// What the game's thread pays for one send: a queue push.
void BM_Send(benchmark::State& state) {
    Pair p;
    if (!p.up) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const Message msg = {{"type", "input"}, {"x", 1.0}, {"y", 2.0}};
    for (auto _ : state) p.host.send(msg);
}
BENCHMARK(BM_Send)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same when the sender has gone idle, as it has between two frames: the send that finds it
// napping also hands a wake-up to the network loop. Timed by hand around send() alone.
void BM_SendWakingTheSender(benchmark::State& state) {
    Pair p;
    if (!p.up) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const Message msg = {{"type", "input"}, {"x", 1.0}, {"y", 2.0}};
    std::vector<double> us;
    for (auto _ : state) {
        std::this_thread::sleep_for(1ms);  // the sender empties the queue and naps
        const auto t0 = std::chrono::steady_clock::now();
        p.host.send(msg);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    // The mean carries the rare send that the woken thread pre-empts; the median is the rule.
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p90_us"] = us[us.size() * 9 / 10];
}
BENCHMARK(BM_SendWakingTheSender)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
