// What recording costs: a whole single-player frame (168 zombies hunting the player, the mouse
// moving every frame, drawing on) without and with a recorder; the recorder's own work per tick;
// the world hash it takes every 600 ticks; and the size of an hour's file, for a stream of
// commands as busy as a player's (the aim moving every tick) and for the play harness's bot.
// Run with SDL_VIDEODRIVER=dummy (set here when absent).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/headless_game.h"
#include "engine/random.h"
#include "game/game.h"
#include "world/replay_file.h"
#include "world/world_hash.h"

using namespace mirelune;

namespace {

std::string scratch(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

std::unique_ptr<Game> game_with_wave(bool record) {
    bench_headless::setup_once();
    seed_random(11);
    auto g = std::make_unique<Game>(1280, 720, "gdt");
    if (record) g->record_to(scratch("mirelune_bench_frame.mrep"));
    g->start();
    for (const auto& z : g->zombies->zombies) g->group->remove(z.get());
    g->zombies->zombies.clear();
    g->zombies->number = 168;
    g->zombies->speed = 1.0;
    g->zombies->generate_zombies(168, g->zombie_targets());
    g->spawn_zombies();
    return g;
}

// A command stream as busy as a player's: the aim wanders every tick, the walk changes every
// fifth of a second or so, the trigger is held in bursts.
PlayerCommand busy_command(int64_t t, Rng& rng) {
    static double ax = 600, ay = 400;
    ax += rng.randint(-40, 40) / 8.0;
    ay += rng.randint(-40, 40) / 8.0;
    PlayerCommand c;
    c.aim_x = float(std::floor(ax * 3) / 3);  // the world point of a whole mouse pixel at zoom 3
    c.aim_y = float(std::floor(ay * 3) / 3);
    c.move_x = float((t / 13) % 3 - 1);
    c.move_y = float((t / 17) % 3 - 1);
    c.fire_held = (t / 45) % 3 != 0;
    c.fire_pressed = t % 45 == 0;
    c.reload = t % 400 == 0;
    c.interact = t % 1500 == 0;
    c.slot_change = t % 2000 == 0 ? int8_t(1) : int8_t(0);
    return c;
}

void BM_GameFrameRecording(benchmark::State& state) {
    const bool record = state.range(0) != 0;
    auto g = game_with_wave(record);
    ScriptedInputSource in;
    set_input_source(&in);
    int64_t f = 0;
    for (auto _ : state) {
        ++f;
        in.move_mouse(400 + int(f * 7 % 480), 200 + int(f * 3 % 320));
        g->player->health = 1 << 30;  // the wave must not end the game (and the recording)
        bench_headless::next_frame();
        g->frame();
    }
    set_input_source(nullptr);
    state.SetLabel(record ? "recording" : "not recording");
}
// The same 1500 frames both ways, so that both average the same stretch of the same game.
BENCHMARK(BM_GameFrameRecording)->Arg(0)->Arg(1)->Iterations(1500)->Unit(benchmark::kMillisecond);

void BM_RecorderTick(benchmark::State& state) {
    Replay_recorder rec(scratch("mirelune_bench_tick.mrep"), Replay_header{});
    Rng rng(5);
    int64_t t = 0;
    for (auto _ : state) {
        ++t;
        const PlayerCommand c = busy_command(t, rng);
        rec.add_tick(t, &c);
    }
}
BENCHMARK(BM_RecorderTick);

void BM_WorldHash168Zombies(benchmark::State& state) {
    auto g = game_with_wave(false);
    for (auto _ : state) benchmark::DoNotOptimize(world_hash(*g->world));
}
BENCHMARK(BM_WorldHash168Zombies)->Unit(benchmark::kMicrosecond);

// An hour at 60 ticks a second, a hash every 600, then the file's size.
void BM_HourFileSize(benchmark::State& state) {
    const std::string path = scratch("mirelune_bench_hour.mrep");
    for (auto _ : state) {
        Replay_recorder rec(path, Replay_header{});
        Rng rng(9);
        for (int64_t t = 1; t <= 60 * 3600; ++t) {
            const PlayerCommand c = busy_command(t, rng);
            rec.add_tick(t, &c);
            if (t % REPLAY_HASH_EVERY == 0) rec.add_hash(t, rng.next_u64());
        }
        rec.finish(Replay_end{});
    }
    state.counters["bytes_per_hour"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_HourFileSize)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
