// How fast `--verify` plays a file: the world alone stepped on a recorded game's commands, its
// hashes checked. The game is the play harness's two on one screen, played honestly to both
// deaths through the pad unplugged and plugged back and player 2 left out and back.
// `game_s_per_s` is the speed over real time: seconds of play verified in one second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/clock.h"
#include "engine/input.h"
#include "game/replay_game.h"
#include "playtest.h"
#include "world/replay_file.h"

using namespace mirelune;

namespace {

// Recorded once, by the harness (which starts the media for its game).
const std::string& couch_file() {
    static const std::string path = [] {
        static ManualClock clock(1);
        static ScriptedInputSource input;
        playtest::setup_headless(MIRELUNE_GAME_DIR, clock, input);
        playtest::Play_config cfg;
        cfg.map = "gdt";
        cfg.seed = 22;
        cfg.invincible = false;
        cfg.players = 2;
        cfg.unplug = true;
        cfg.max_frames = 60000;
        cfg.record =
            (std::filesystem::temp_directory_path() / "mirelune_bench_verify.mrep").string();
        playtest::play(cfg, clock, input);
        return cfg.record;
    }();
    return path;
}

void BM_VerifyCouchReplay(benchmark::State& state) {
    const std::string& path = couch_file();
    int64_t ticks = 0;
    {
        Replay_reader r = Replay_reader::open(path);
        std::vector<PlayerCommand> c;
        while (r.next(c)) ++ticks;
    }
    for (auto _ : state) {
        std::ostringstream out, err;
        if (verify_replay(path, out, err) != 0) state.SkipWithError(err.str().c_str());
    }
    state.counters["ticks"] = double(ticks);
    state.counters["game_s_per_s"] =
        benchmark::Counter(double(ticks) / 60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_VerifyCouchReplay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
