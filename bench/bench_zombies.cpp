// Frames of a zombie wave chasing the player on a map: the zombie updates with
// their path searches, measured frame by frame. The game's own collision and
// separation steps are played too (their cost is reported apart), since they
// decide where the zombies stand and so how many distinct searches there are.
//
// Counters, in milliseconds: update_median and update_worst are the zombie
// updates of one frame; frame_median and frame_worst add walls and separation;
// worst_at is the frame number of the worst update (15 = the fresh wave's
// first searches). searches_worst is the number of searches actually run in
// the worst frame, the rest being served from the cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "actors/round.h"
#include "actors/zombies_global.h"
#include "bench/arena.h"
#include "engine/paths.h"

using namespace mirelune;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

Round_values values_for(int round) {
    Round r;
    Round_values v{6, 100, 0.1};
    while (r.round < round) v = r.next_round(v.npc, v.hp, v.speed);
    return v;
}

// The frame loop's separation rule: pairs in order, positions moved in place.
void separate(std::vector<std::shared_ptr<Zombie_entity>>& zs) {
    const size_t n = zs.size();
    for (size_t i = 0; i < n; ++i) {
        Vec2& a = zs[i]->position;
        for (size_t j = i + 1; j < n; ++j) {
            Vec2& b = zs[j]->position;
            const double dx = a.x - b.x, dy = a.y - b.y;
            const double s = dx * dx + dy * dy;
            if (s >= 785.0) continue;  // clearly 28 or more apart
            const double d = std::sqrt(s);
            if (d > 0 && d < 28.0) {
                const double push = (28.0 - d) * 0.5;
                a.x += dx / d * push;
                a.y += dy / d * push;
                b.x -= dx / d * push;
                b.y -= dy / d * push;
            }
        }
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_WaveChase(benchmark::State& state, const bench_arena::Arena& arena) {
    set_game_dir(MIRELUNE_GAME_DIR);
    const int round = int(state.range(0));
    const Round_values v = values_for(round);
    constexpr int FRAMES = 600;
    const auto finder_proto = std::make_shared<Path_finder>(arena.nav());

    std::vector<double> upd_worst, frame_worst, upd_med, frame_med, worst_at, searches_worst;
    for (auto _ : state) {
        Sprite player;
        player.position = {arena.player.x, arena.player.y};
        int64_t health = 1'000'000'000;
        Zombies_global director(nullptr);
        for (auto p : arena.spawners) director.spawners.push_back({p.x, p.y});
        // A fresh search engine per run: nothing cached from the run before.
        director.set_nav_data(std::make_shared<Path_finder>(*finder_proto));
        director.set_sprite_scale(arena.sprite_scale);
        director.number = v.npc;
        director.hp = v.hp;
        director.speed = v.speed;
        director.generate_zombies(v.npc, Zombie_target{&player, &health});
        if (round % 3 == 0) director.generate_boss(Zombie_target{&player, &health});

        std::vector<double> upd(FRAMES), full(FRAMES);
        std::vector<uint64_t> ran(FRAMES);
        for (int f = 0; f < FRAMES; ++f) {
            // The player circles in the middle of the map, 1.5 pixels a frame.
            const double a = f * 0.02;
            player.position = {arena.player.x + 75 * std::cos(a),
                               arena.player.y + 75 * std::sin(a)};
            const uint64_t before = director._nav->searches();
            const auto t0 = Clock::now();
            for (auto& z : director.zombies) z->update();
            upd[f] = ms_since(t0);
            ran[f] = director._nav->searches() - before;
            for (auto& z : director.zombies)
                if (z->feet.collidelist(arena.walls) >= 0) z->move_back();
            separate(director.zombies);
            full[f] = ms_since(t0);
        }
        const auto worst = std::max_element(upd.begin(), upd.end()) - upd.begin();
        upd_worst.push_back(upd[worst]);
        worst_at.push_back(double(worst + 1));
        searches_worst.push_back(double(ran[worst]));
        frame_worst.push_back(*std::max_element(full.begin(), full.end()));
        upd_med.push_back(median(upd));
        frame_med.push_back(median(full));
    }
    // Median over the runs, so that one preempted run does not make the figure.
    state.counters["zombies"] = v.npc + (round % 3 == 0);
    state.counters["update_median_ms"] = median(upd_med);
    state.counters["update_worst_ms"] = median(upd_worst);
    state.counters["worst_at"] = median(worst_at);
    state.counters["searches_worst"] = median(searches_worst);
    state.counters["frame_median_ms"] = median(frame_med);
    state.counters["frame_worst_ms"] = median(frame_worst);
    state.SetLabel(arena.name);
}

const int registered = [] {
    for (const auto& a : bench_arena::arenas())
        benchmark::RegisterBenchmark(("BM_WaveChase/" + a.name).c_str(), BM_WaveChase, a)
            ->Arg(6)
            ->Arg(40)
            ->Arg(100)
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
