// Drawing the map of a frame at 1280 x 720 on the software renderer (the
// renderer of the tests and of machines without a GPU): the baked layers
// below and above the sprite layer, scrolled a little every frame. Also the
// one-time cost of loading a map and drawing it once, and a view panning across
// the whole map at 60 frames a second, with the chunks ahead of the view made on
// the drawing thread (second argument 0) or on the renderer's worker thread (1):
// frame_worst_ms and frame_mean_ms are the drawing of one frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/map_renderer.h"
#include "engine/tmx.h"
#include "engine/window.h"

using namespace mirelune;

namespace {

struct MapCase {
    const char* code;
    int zoom, layer;
};
constexpr MapCase MAPS[] = {{"gdt", 3, 10}, {"dotb", 2, 19}, {"jnt", 2, 20}};

Canvas& canvas() {
    static bool ready = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        init_media();
        Window::instance().open(1280, 720, false);
        return true;
    }();
    (void)ready;
    return Window::instance().canvas();
}

std::string map_path(const char* code) {
    return std::string(MIRELUNE_GAME_DIR) + "/assets/map/" + code + "/map.tmx";
}

// The map, or the benchmark skipped with the loader's error.
bool load(benchmark::State& state, const char* code, TmxImageMap& map) {
    try {
        map = TmxImageMap::load(map_path(code));
        return true;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

void BM_DrawMapFrame(benchmark::State& state) {
    const MapCase& mc = MAPS[state.range(0)];
    Canvas& c = canvas();
    TmxImageMap map;
    if (!load(state, mc.code, map)) return;
    MapRenderer r(map, 1280, 720);
    r.set_zoom(mc.zoom);
    SpriteGroup group(r, mc.layer);
    group.draw(c);  // bakes once, outside the measure
    double x = 0;
    for (auto _ : state) {
        // Walk across the map so every chunk and seam gets drawn.
        x += 3.7;
        if (x > r.map_pixel_width()) x = 0;
        r.center(x, r.map_pixel_height() * 0.5 + 40 * ((int(x) / 97) % 3 - 1));
        group.draw(c);
        // Finish the frame's copies inside the measure (the batch is flushed here).
        SDL_RenderFlush(c.renderer());
    }
    state.SetLabel(mc.code);
}
BENCHMARK(BM_DrawMapFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

Chunk_making making_of(int64_t arg) {
    return arg ? Chunk_making::worker : Chunk_making::first_sight;
}
const char* making_name(int64_t arg) {
    return arg ? " chunks on the worker" : " chunks on first sight";
}

void BM_LoadAndBakeMap(benchmark::State& state) {
    const MapCase& mc = MAPS[state.range(0)];
    Canvas& c = canvas();
    for (auto _ : state) {
        TmxImageMap map;
        if (!load(state, mc.code, map)) return;
        MapRenderer r(map, 1280, 720, making_of(state.range(1)));
        r.set_zoom(mc.zoom);
        SpriteGroup group(r, mc.layer);
        group.draw(c);
        SDL_RenderFlush(c.renderer());
    }
    state.SetLabel(std::string(mc.code) + making_name(state.range(1)));
}
BENCHMARK(BM_LoadAndBakeMap)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// From the map's left edge to its right, 12 map pixels a frame (a fast pan), each frame
// given its 16.7 ms: what the worker makes, it makes between frames.
void BM_MapPan(benchmark::State& state) {
    const MapCase& mc = MAPS[state.range(0)];
    Canvas& c = canvas();
    TmxImageMap map;
    if (!load(state, mc.code, map)) return;
    using Clock = std::chrono::steady_clock;
    std::vector<double> worsts, means;
    for (auto _ : state) {
        MapRenderer r(map, 1280, 720, making_of(state.range(1)));
        r.set_zoom(mc.zoom);
        SpriteGroup group(r, mc.layer);
        double worst = 0, sum = 0;
        int frames = 0;
        for (double x = 0; x <= r.map_pixel_width(); x += 12, ++frames) {
            const auto t0 = Clock::now();
            r.center(x, r.map_pixel_height() * 0.5);
            group.draw(c);
            SDL_RenderFlush(c.renderer());
            const auto t1 = Clock::now();
            const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
            if (frames > 0) worst = std::max(worst, ms);  // the first frame is the opening's
            sum += ms;
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
        }
        worsts.push_back(worst);
        means.push_back(sum / frames);
    }
    std::sort(worsts.begin(), worsts.end());
    std::sort(means.begin(), means.end());
    state.counters["frame_worst_ms"] = worsts[worsts.size() / 2];
    state.counters["frame_mean_ms"] = means[means.size() / 2];
    state.SetLabel(std::string(mc.code) + making_name(state.range(1)));
}
BENCHMARK(BM_MapPan)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
