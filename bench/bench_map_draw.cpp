// Drawing the map of a frame at 1280 x 720 on the software renderer (the
// renderer of the tests and of machines without a GPU): the baked layers
// below and above the sprite layer, scrolled a little every frame. Also the
// one-time cost of loading a map and baking it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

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

void BM_DrawMapFrame(benchmark::State& state) {
    const MapCase& mc = MAPS[state.range(0)];
    Canvas& c = canvas();
    TmxMap map;
    try {
        map = TmxMap::load(map_path(mc.code));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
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

void BM_LoadAndBakeMap(benchmark::State& state) {
    const MapCase& mc = MAPS[state.range(0)];
    Canvas& c = canvas();
    for (auto _ : state) {
        TmxMap map;
        try {
            map = TmxMap::load(map_path(mc.code));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        MapRenderer r(map, 1280, 720);
        r.set_zoom(mc.zoom);
        SpriteGroup group(r, mc.layer);
        group.draw(c);
        SDL_RenderFlush(c.renderer());
    }
    state.SetLabel(mc.code);
}
BENCHMARK(BM_LoadAndBakeMap)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
