// Frames of a zombie wave chasing the player on a map: the zombie updates with
// their path searches, measured frame by frame. The game's own collision and
// separation steps are played too (their cost is reported apart), since they
// decide where the zombies stand and so how many distinct searches there are;
// both with the game's footing (the walls by buckets, the grid a pushed zombie
// keeps to).
// The searches run within the game's per-tick budget, as in the game.
//
// Counters, in milliseconds: update_median and update_worst are the zombie
// updates of one frame; frame_median and frame_worst add walls and separation;
// worst_at is the frame number of the worst update (15 = the fresh wave's
// first searches). searches_worst is the number of searches actually run in
// the worst frame, the rest being served from the cache or waiting their turn;
// wait_mean and wait_worst are the ticks the searches that waited waited, and
// late_share the share of searches that waited at all.
//
// BM_WaveGrowth: the same frames for 100 to 5000 zombies on the first map (5000 on each) at
// round 100's health and speed, to show how the cost grows with the wave:
// us_per_zombie is the cost per zombie (update_us_per_zombie the zombie updates
// with their searches, separation_us_per_zombie the walls and separation),
// pairs_per_zombie how many neighbours each pushes a frame. Second argument:
// 0 = the wave enters from the spawn points as the game's does, a few a point a tick, and
// chases for 300 frames once it is all in (a bigger wave stands in denser crowds); 1 = the wave
// starts spread at one density for every size (one zombie on each free cell of the grid, the cells
// nearest the player first, so the crowd covers an area in proportion to its size) and is measured
// over its first 30 frames, before the chase gathers it (a small crowd has more of its zombies on
// its edge, with fewer neighbours, so pairs_per_zombie evens out from about 1000 on).
// separation_us_per_pair, the walls and separation per pair pushed, tells whether the cost follows
// the pairs rather than the wave's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "actors/round.h"
#include "actors/zombies_global.h"
#include "bench/arena.h"
#include "engine/paths.h"
#include "engine/tick_clock.h"
#include "world/zombie_footing.h"
#include "world/zombie_separation.h"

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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The frames of one run: the wave chasing the player who circles the middle of the map.
struct Run {
    std::vector<double> upd, full;
    std::vector<uint64_t> ran;
    Search_queue::Waits waits;
    uint64_t pairs = 0;  // pairs pushed apart, over all frames
};

// One zombie on each free cell of the grid, the cells nearest `around` first.
void spread_at_one_density(const Zombie_list& zombies, const Nav_grid& nav, Vec2 around) {
    std::vector<std::pair<double, Vec2>> cells;
    for (int row = 0; row < nav.rows; ++row)
        for (int col = 0; col < nav.cols; ++col) {
            if (!nav.is_free(col, row)) continue;
            const Vec2 c{(col + 0.5) * nav.tile, (row + 0.5) * nav.tile};
            cells.push_back({std::hypot(c.x - around.x, c.y - around.y), c});
        }
    std::stable_sort(cells.begin(), cells.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < zombies.size() && i < cells.size(); ++i) {
        Zombie_entity& z = *zombies[i];
        const Vec2 c = cells[i].second;
        // The feet's centre on the cell's centre.
        const auto [ox, oy] = Zombie_footing::feet_centre(z);
        z.position = {c.x - ox, c.y - oy};
        z.save_location();
        z.sync_rect();
    }
}

Run chase(const bench_arena::Arena& arena, const std::shared_ptr<Path_finder>& finder_proto,
          const Round_values& v, int count, bool boss, int frames, bool spread = false) {
    Sprite player;
    player.position = {arena.player.x, arena.player.y};
    int64_t health = 1'000'000'000;
    Tick_clock ticks;  // the strikes' clock, a tick a frame as in a world
    Zombies_global director(nullptr, ticks);
    for (auto p : arena.spawners) director.spawners.push_back({p.x, p.y});
    // A fresh search engine per run: nothing cached from the run before.
    director.set_nav_data(std::make_shared<Path_finder>(*finder_proto));
    director._nav->queue().set_budget(Search_queue::TICK_BUDGET);
    director.set_sprite_scale(arena.sprite_scale);
    director.number = count;
    director.hp = v.hp;
    director.speed = v.speed;
    const std::vector<Zombie_target> targets{Zombie_target{&player, &health}};
    if (spread) {
        director.generate_zombies(count, targets);
        spread_at_one_density(director.zombies, arena.nav(), player.position);
    } else {
        // From the spawn points the wave comes in as the game's does, a few a point a tick; the
        // first come with the round's start (and the boss), the rest at each tick's start.
        director.queue_wave(count);
        director.enter_wave(targets);
    }
    if (boss) director.generate_boss(targets);
    const Rect bounds(0, 0, arena.map_w * arena.tile_w, arena.map_h * arena.tile_h);
    // The game's footing: walls by buckets, and the grid a pushed zombie keeps to.
    const Nav_grid nav = arena.nav();
    const Zombie_footing footing(bounds, arena.walls, {}, &nav);
    Separation_grid separation;

    Run r{std::vector<double>(size_t(frames)),
          std::vector<double>(size_t(frames)),
          std::vector<uint64_t>(size_t(frames)),
          {}};
    for (int f = 0; f < frames; ++f) {
        // The player circles in the middle of the map, 1.5 pixels a frame.
        const double a = f * 0.02;
        player.position = {arena.player.x + 75 * std::cos(a), arena.player.y + 75 * std::sin(a)};
        ticks.advance();
        const uint64_t before = director._nav->searches();
        const auto t0 = Clock::now();
        if (f > 0 && director.to_enter > 0) director.enter_wave(targets);
        director.start_tick();
        for (auto& z : director.zombies) z->update();
        r.upd[size_t(f)] = ms_since(t0);
        r.ran[size_t(f)] = director._nav->searches() - before;
        for (auto& z : director.zombies)
            if (footing.overlaps(z->feet, Zombie_footing::WALLS)) z->move_back();
        separation.separate(director.zombies, footing);
        r.full[size_t(f)] = ms_since(t0);
        r.pairs += separation.pushed();
    }
    r.waits = director._nav->queue().waits();
    return r;
}

void BM_WaveChase(benchmark::State& state, const bench_arena::Arena& arena) {
    set_game_dir(MIRELUNE_GAME_DIR);
    const int round = int(state.range(0));
    const Round_values v = values_for(round);
    constexpr int FRAMES = 600;
    const auto finder_proto = std::make_shared<Path_finder>(arena.nav());

    std::vector<double> upd_worst, frame_worst, upd_med, frame_med, worst_at, searches_worst;
    std::vector<double> wait_mean, wait_worst, late_share, frame_worst_at;
    for (auto _ : state) {
        const Run r = chase(arena, finder_proto, v, v.npc, round % 3 == 0, FRAMES);
        const auto& upd = r.upd;
        const auto& full = r.full;
        const auto& ran = r.ran;
        wait_mean.push_back(r.waits.mean_late());
        wait_worst.push_back(double(r.waits.worst_ticks));
        late_share.push_back(double(r.waits.late) /
                             double(std::max<uint64_t>(1, r.waits.late + r.waits.at_once)));
        const auto worst = std::max_element(upd.begin(), upd.end()) - upd.begin();
        upd_worst.push_back(upd[worst]);
        worst_at.push_back(double(worst + 1));
        searches_worst.push_back(double(ran[worst]));
        const auto fw = std::max_element(full.begin(), full.end());
        frame_worst.push_back(*fw);
        frame_worst_at.push_back(double(fw - full.begin() + 1));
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
    state.counters["frame_worst_at"] = median(frame_worst_at);
    state.counters["wait_mean_ticks"] = median(wait_mean);
    state.counters["wait_worst_ticks"] = median(wait_worst);
    state.counters["late_share"] = median(late_share);
    state.SetLabel(arena.name);
}

void BM_WaveGrowth(benchmark::State& state, const bench_arena::Arena& arena) {
    set_game_dir(MIRELUNE_GAME_DIR);
    const int count = int(state.range(0));
    const bool spread = state.range(1) != 0;
    const Round_values v = values_for(100);
    // From the spawn points: 300 frames once the whole wave is in.
    const int per_tick = Zombies_global::ENTER_PER_SPAWNER * int(arena.spawners.size());
    const int FRAMES = spread ? 30 : 300 + (count + per_tick - 1) / std::max(1, per_tick);
    const auto finder_proto = std::make_shared<Path_finder>(arena.nav());
    std::vector<double> med, worst, total, pairs, upd_total;
    for (auto _ : state) {
        const Run r = chase(arena, finder_proto, v, count, false, FRAMES, spread);
        pairs.push_back(double(r.pairs) / FRAMES / count);
        med.push_back(median(r.full));
        worst.push_back(*std::max_element(r.full.begin(), r.full.end()));
        double sum = 0, upd = 0;
        for (double t : r.full) sum += t;
        for (double t : r.upd) upd += t;
        total.push_back(sum / FRAMES);
        upd_total.push_back(upd / FRAMES);
    }
    state.counters["zombies"] = count;
    state.counters["frame_median_ms"] = median(med);
    state.counters["frame_mean_ms"] = median(total);
    state.counters["frame_worst_ms"] = median(worst);
    state.counters["us_per_zombie"] = median(total) * 1000.0 / count;
    state.counters["update_us_per_zombie"] = median(upd_total) * 1000.0 / count;
    std::vector<double> rest(total.size());
    for (size_t i = 0; i < total.size(); ++i) rest[i] = total[i] - upd_total[i];
    state.counters["separation_us_per_zombie"] = median(rest) * 1000.0 / count;
    // The walls and separation per pair pushed apart: flat when the growth is the crowding.
    state.counters["separation_us_per_pair"] =
        median(rest) * 1000.0 / std::max(1e-9, median(pairs) * count);
    // Pairs pushed apart a frame, per zombie: how crowded the wave stands.
    state.counters["pairs_per_zombie"] = median(pairs);
    state.SetLabel(arena.name + (spread ? " spread at one density" : " from the spawn points"));
}

// A wave placed all at once would stand stacked on its spawn points, and separation would push
// every pair of each stack (why the game's waves enter a few at a time): that pass alone, again
// and again from the same stacks, the separation's worst case.
void BM_StackedWaveSeparation(benchmark::State& state, const bench_arena::Arena& arena) {
    set_game_dir(MIRELUNE_GAME_DIR);
    const Round_values v = values_for(int(state.range(0)));
    Sprite player;
    player.position = {arena.player.x, arena.player.y};
    int64_t health = 1'000'000'000;
    const Tick_clock ticks;
    Zombies_global director(nullptr, ticks);
    for (auto p : arena.spawners) director.spawners.push_back({p.x, p.y});
    director.set_sprite_scale(arena.sprite_scale);
    director.hp = v.hp;
    director.speed = v.speed;
    director.generate_zombies(v.npc, Zombie_target{&player, &health});
    std::vector<Vec2> stacked;
    for (const auto& z : director.zombies) stacked.push_back(z->position);
    const Rect bounds(0, 0, arena.map_w * arena.tile_w, arena.map_h * arena.tile_h);
    const Nav_grid nav = arena.nav();
    const Zombie_footing footing(bounds, arena.walls, {}, &nav);
    Separation_grid separation;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < stacked.size(); ++i) director.zombies[i]->position = stacked[i];
        state.ResumeTiming();
        separation.separate(director.zombies, footing);
    }
    state.counters["zombies"] = double(v.npc);
    state.counters["pairs"] = double(separation.pushed());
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
    for (const auto& a : bench_arena::arenas())
        benchmark::RegisterBenchmark(("BM_StackedWaveSeparation/" + a.name).c_str(),
                                     BM_StackedWaveSeparation, a)
            ->Arg(100)
            ->Unit(benchmark::kMillisecond);
    const bench_arena::Arena first = bench_arena::arenas().front();
    benchmark::RegisterBenchmark(("BM_WaveGrowth/" + first.name).c_str(), BM_WaveGrowth, first)
        ->ArgsProduct({{100, 500, 1000, 2000, 5000}, {0, 1}})
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    // A 5,000-zombie wave from the spawn points on the other maps too: its first ticks stand
    // stacked there.
    for (const auto& a : bench_arena::arenas())
        if (a.name != first.name)
            benchmark::RegisterBenchmark(("BM_WaveGrowth/" + a.name).c_str(), BM_WaveGrowth, a)
                ->Args({5000, 0})
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
