// A single-player game at 1280 x 720 on the software renderer: one whole
// frame (update, hit test, drawing, present) with the player, his weapon and
// 50 bullets in flight; the same with a wave of 168 zombies hunting him; the
// drawing alone with those zombies; both with round 100's 924 zombies on
// screen; and the game screen's construction.
// Run with SDL_VIDEODRIVER=dummy (set here when absent).
//
// With MIRELUNE_FRAME_SHOTS=DIR it first saves, for each map, the drawn frames of those
// scenes (the spread wave of 168 and of 924 zombies, then the 924 chasing for 90 frames, a
// picture every 30) as BMP files in DIR, so that a change to the drawing can be compared
// pixel for pixel with the pictures of the code before it.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/headless_game.h"
#include "engine/random.h"
#include "game/game.h"

using namespace mirelune;

namespace {

constexpr const char* MAPS[] = {"gdt", "dotb", "jnt"};

using bench_headless::clock_16;
using bench_headless::setup_once;

std::unique_ptr<Game> make_game(const char* code) {
    setup_once();
    seed_random(11);
    auto g = std::make_unique<Game>(1280, 720, code);
    g->start();
    return g;
}

void clear_zombies(Game& g) {
    for (const auto& z : g.zombies->zombies) g.group->remove(z.get());
    g.zombies->zombies.clear();
}

// 50 bullets spread over the screen around the player, aged back to new.
void refill_bullets(Game& g) {
    g.bullets.clear();
    const Vec2 p = g.player->position;
    for (int i = 0; i < 50; ++i) {
        Bullet b(p.x + 16, p.y + 16, i * 7.2, 35);
        b.world_pos = {p.x - 150 + (i % 10) * 32.0, p.y - 90 + (i / 10) * 36.0};
        g.bullets.push_back(b);
    }
}

void BM_GameFrame50Bullets(benchmark::State& state) {
    auto g = make_game(MAPS[state.range(0)]);
    clear_zombies(*g);
    g->couldown_round = int64_t(1) << 50;  // no next wave while measuring
    for (auto _ : state) {
        state.PauseTiming();
        refill_bullets(*g);
        state.ResumeTiming();
        bench_headless::next_frame();
        g->frame();
    }
    state.SetLabel(MAPS[state.range(0)]);
}
BENCHMARK(BM_GameFrame50Bullets)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A wave of `n` zombies (168: round 40's count; 924: round 100's) hunting the player, who cannot
// die.
std::unique_ptr<Game> game_with_wave(const char* code, int n = 168) {
    auto g = make_game(code);
    clear_zombies(*g);
    g->zombies->number = n;
    g->zombies->speed = 1.0;
    g->zombies->generate_zombies(n, g->zombie_targets());
    g->spawn_zombies();
    return g;
}

// The wave spread over the screen around the player (walls ignored): every
// zombie is drawn.
void spread_on_screen(Game& g) {
    g.late_update();  // centres the view on the player
    const Rect view = g.map_renderer->view();
    const double size = 32 * g.info.sprite_scale;
    int i = 0;
    // 14 x 12 places for 168; a bigger wave on a finer grid over the same screen.
    const int cols = g.zombies->zombies.size() > 168 ? 42 : 14;
    const int rows = g.zombies->zombies.size() > 168 ? 22 : 12;
    for (const auto& z : g.zombies->zombies) {
        const int col = i % cols, row = (i / cols) % rows;
        z->position = {view.left() + 4 + col * (view.width() - size) / double(cols),
                       view.top() + 4 + row * (view.height() - size) / double(rows)};
        z->save_location();
        z->sync_rect();
        ++i;
    }
}

void BM_GameFrame168Zombies(benchmark::State& state) {
    auto g = game_with_wave(MAPS[state.range(0)]);
    if (state.range(1)) spread_on_screen(*g);
    for (auto _ : state) {
        g->player->health = 999999999999LL;
        bench_headless::next_frame();
        g->frame();
    }
    state.counters["zombies"] = static_cast<double>(g->zombies->zombies.size());
    state.SetLabel(std::string(MAPS[state.range(0)]) +
                   (state.range(1) ? " on screen" : " from the spawn points"));
}
// Second argument: 0 = the wave starts at the spawn points, 1 = spread over the screen.
BENCHMARK(BM_GameFrame168Zombies)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_DrawFrame168Zombies(benchmark::State& state) {
    auto g = game_with_wave(MAPS[state.range(0)]);
    spread_on_screen(*g);
    for (auto _ : state) {
        g->draw_frame();
        Window::instance().present();
    }
    int on_screen = 0;
    const Rect view = g->map_renderer->view();
    for (const auto& z : g->zombies->zombies) on_screen += view.colliderect(z->rect);
    state.counters["on_screen"] = on_screen;
    state.SetLabel(MAPS[state.range(0)]);
}
BENCHMARK(BM_DrawFrame168Zombies)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The whole frame of the 168 on screen with the player being hit (the damage flash at its
// strongest every frame), and the flash's share of it: the flash drawn once more over the
// frame, timed alone.
void BM_GameFrameDamageFlash168Zombies(benchmark::State& state) {
    auto g = game_with_wave(MAPS[state.range(0)]);
    spread_on_screen(*g);
    double frame_s = 0, flash_s = 0;
    for (auto _ : state) {
        g->player->health = 999999999999LL;
        const auto t0 = std::chrono::steady_clock::now();
        bench_headless::next_frame();
        g->frame();
        const auto t1 = std::chrono::steady_clock::now();
        g->_damage_flash_alpha = 220;
        g->_draw_damage_flash();
        const auto t2 = std::chrono::steady_clock::now();
        frame_s += std::chrono::duration<double>(t1 - t0).count();
        flash_s += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["flash_ms"] = flash_s / n * 1e3;
    state.counters["flash_share_pct"] = frame_s > 0 ? flash_s / frame_s * 100 : 0;
    state.SetLabel(MAPS[state.range(0)]);
}
BENCHMARK(BM_GameFrameDamageFlash168Zombies)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Round 100: 924 zombies, all on screen, one whole frame (update, hit test, drawing, present)
// on the software renderer, and the drawing alone. The aim is below 5 ms a frame.
void BM_GameFrame924ZombiesOnScreen(benchmark::State& state) {
    auto g = game_with_wave(MAPS[state.range(0)], 924);
    spread_on_screen(*g);
    for (auto _ : state) {
        g->player->health = 999999999999LL;
        bench_headless::next_frame();
        g->frame();
    }
    int on_screen = 0;
    const Rect view = g->map_renderer->view();
    for (const auto& z : g->zombies->zombies) on_screen += view.colliderect(z->rect);
    state.counters["on_screen"] = on_screen;
    state.SetLabel(MAPS[state.range(0)]);
}
BENCHMARK(BM_GameFrame924ZombiesOnScreen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_DrawFrame924Zombies(benchmark::State& state) {
    auto g = game_with_wave(MAPS[state.range(0)], 924);
    spread_on_screen(*g);
    for (auto _ : state) {
        g->draw_frame();
        Window::instance().present();
    }
    state.SetLabel(MAPS[state.range(0)]);
}
BENCHMARK(BM_DrawFrame924Zombies)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_GameConstruction(benchmark::State& state) {
    setup_once();
    for (auto _ : state) {
        auto g = std::make_unique<Game>(1280, 720, MAPS[state.range(0)]);
        benchmark::DoNotOptimize(g.get());
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    state.SetLabel(MAPS[state.range(0)]);
}
BENCHMARK(BM_GameConstruction)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same up to the first frame on screen: the first wave and the map's
// first drawing (its layers are prepared when first drawn) included.
void BM_GameConstructionToFirstFrame(benchmark::State& state) {
    setup_once();
    for (auto _ : state) {
        auto g = std::make_unique<Game>(1280, 720, MAPS[state.range(0)]);
        bench_headless::next_frame();
        g->frame();
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    state.SetLabel(MAPS[state.range(0)]);
}
BENCHMARK(BM_GameConstructionToFirstFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Frames two to four, which each prepare one of the window-sized overlays: the worst of them.
void BM_GameFramesAfterTheFirst(benchmark::State& state) {
    setup_once();
    std::vector<double> worsts;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Game>(1280, 720, MAPS[state.range(0)]);
        bench_headless::next_frame();
        g->frame();
        state.ResumeTiming();
        double worst = 0;
        for (int f = 0; f < 3; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            bench_headless::next_frame();
            g->frame();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - t0)
                                        .count());
        }
        worsts.push_back(worst);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    std::sort(worsts.begin(), worsts.end());
    state.counters["worst_frame_ms"] = worsts.empty() ? 0.0 : worsts[worsts.size() / 2];
    state.SetLabel(MAPS[state.range(0)]);
}
BENCHMARK(BM_GameFramesAfterTheFirst)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void save_shot(const std::string& dir, const std::string& name) {
    Image shot = Window::instance().canvas().read_pixels();
    const std::string path = dir + "/" + name + ".bmp";
    if (!shot || SDL_SaveBMP(shot.surface(), path.c_str()) != 0)
        std::fprintf(stderr, "could not save %s\n", path.c_str());
}

void save_shots(const std::string& dir) {
    for (const char* code : MAPS) {
        for (int n : {168, 924}) {
            auto g = game_with_wave(code, n);
            spread_on_screen(*g);
            g->draw_frame();
            save_shot(dir, std::string(code) + "_" + std::to_string(n) + "_spread");
        }
        auto g = game_with_wave(code, 924);
        spread_on_screen(*g);
        for (int f = 1; f <= 90; ++f) {
            g->player->health = 999999999999LL;
            bench_headless::next_frame();
            g->frame();
            if (f % 30 == 0) save_shot(dir, std::string(code) + "_924_frame" + std::to_string(f));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* dir = std::getenv("MIRELUNE_FRAME_SHOTS")) save_shots(dir);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
