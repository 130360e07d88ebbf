// One side of the co-op soak: a real co-op game (the game's own screen, transport and message
// code, drawn with SDL's dummy video driver) played by a script for a given time, while a second
// process plays the other side over loopback. Prints one line of figures a second and a final
// summary for bench/coop_soak.sh to read.
//   coop_soak host <seconds> <port file>    hosts, writes its port, waits for the client
//   coop_soak client <seconds> <port>       joins 127.0.0.1:<port>
// The script changes its input 20 times a second: it walks a square, aims at the nearest
// zombie (host) or sweeps its aim (client), fires and reloads. The host's waves cycle: a wave
// still alive after WAVE_SECONDS is taken off as if killed, and after round CYCLE_ROUNDS the
// rounds start again from the first, so that thirty minutes do not turn into round 100.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "actors/zombies_global.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/paths.h"
#include "engine/window.h"
#include "game/game_multiplayer.h"
#include "net/codec_xor.h"
#include "net/messages.h"
#include "net/network_client.h"
#include "net/network_host.h"

namespace {

using namespace mirelune;
using Steady = std::chrono::steady_clock;

// SOAK_WAVE_SECONDS and SOAK_CYCLE_ROUNDS change them for a short trial of the script.
int env_or(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}
const int WAVE_SECONDS = env_or("SOAK_WAVE_SECONDS", 20);
const int CYCLE_ROUNDS = env_or("SOAK_CYCLE_ROUNDS", 10);

long rss_kib() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double ms_since(Steady::time_point t) {
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

// 20 Hz: a new input every third frame.
void script(ScriptedInputSource& in, GameMultiplayer& g, long frame) {
    if (frame % 3 != 0) return;
    const long step = frame / 3;
    static const SDL_Keycode keys[] = {SDLK_d, SDLK_s, SDLK_q, SDLK_z};
    for (SDL_Keycode k : keys) in.release(k);
    in.hold(keys[(step / 20) % 4]);  // a square, one second a side
    const auto [cx, cy] = g.get_player_screen_center();
    double angle = step * 0.15;
    if (g.host() && !g.zombies->zombies.empty()) {
        const Player& p = *g.player;
        const Zombie_entity* best = nullptr;
        double best_d = 1e18;
        for (const auto& z : g.zombies->zombies) {
            const double d = std::hypot(z->position.x - p.position.x, z->position.y - p.position.y);
            if (d < best_d) best_d = d, best = z.get();
        }
        angle = std::atan2(best->position.y - p.position.y, best->position.x - p.position.x);
    }
    const int mx = cx + static_cast<int>(200 * std::cos(angle));
    const int my = cy + static_cast<int>(200 * std::sin(angle));
    in.move_mouse(mx, my);
    // No click on the game-over screen: its button leaves the game (both players may die).
    if (g.game_over) return;
    if (Weapon* w = g.player->weapon) {
        w->magazine = std::max(w->magazine, 2);  // the script never runs dry
        if (w->current_ammo == 0)
            in.press(SDLK_r);
        else if (step % 2 == 0)
            in.click(mx, my);
    }
}

struct WaveCycle {
    int number = 0;
    int64_t hp = 0;
    double speed = 0;
    int round = 0;
    Steady::time_point since = Steady::now();

    void update(GameMultiplayer& g) {
        if (g.round.round != round) {
            round = g.round.round;
            since = Steady::now();
        }
        if (g.round.round >= CYCLE_ROUNDS && g.zombies->zombies.empty()) {
            g.round.round = 0;  // the next wave is round 1 again
            g.zombies->number = number;
            g.zombies->hp = hp;
            g.zombies->speed = speed;
        }
        if (!g.zombies->zombies.empty() && ms_since(since) > WAVE_SECONDS * 1000.0) {
            const auto wave = g.zombies->zombies;
            for (const auto& z : wave) g.del_zombie(z);
            since = Steady::now();
        }
    }
};

int fail(const std::string& why) {
    std::printf("FAIL %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: coop_soak host <seconds> <port file> | client <seconds> <port>\n");
        return 2;
    }
    const bool hosting = std::string(argv[1]) == "host";
    const double seconds = std::atof(argv[2]);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    init_media();
    set_game_dir(MIRELUNE_GAME_DIR);
    static ScriptedInputSource in;
    set_input_source(&in);

    std::shared_ptr<NetworkManager> net;
    const auto deadline = Steady::now() + std::chrono::seconds(30);
    auto wait_for = [&](auto pred) {
        while (!pred()) {
            if (Steady::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    if (hosting) {
        auto host = std::make_shared<NetworkHost>();
        host->start();
        if (!wait_for([&] { return host->listening(); })) return fail("host not listening");
        std::ofstream(argv[3]) << host->port() << "\n";
        bool hello = false;
        if (!wait_for([&] {
                for (const auto& m : host->take_messages())
                    hello |= message_type(m) == HelloMsg::TYPE;
                return hello;
            }))
            return fail("no client greeted");
        host->send(StartMsg{"gdt"}.to_json());
        net = host;
    } else {
        auto client = std::make_shared<NetworkClient>();
        client->connect(CodecXOR::encode("127.0.0.1", std::atoi(argv[3])));
        if (!wait_for([&] { return !client->connecting(); }) || !client->connected())
            return fail("no connection: " + client->error().value_or(""));
        client->send(HelloMsg{}.to_json());
        bool start = false;
        if (!wait_for([&] {
                for (const auto& m : client->take_messages())
                    start |= message_type(m) == StartMsg::TYPE;
                return start;
            }))
            return fail("no start message");
        net = client;
    }

    GameMultiplayer game(1280, 720, net, hosting, std::string("gdt"));
    game.start_coop();
    WaveCycle cycle{game.zombies->number, game.zombies->hp, game.zombies->speed};
    FrameLimiter limiter;
    const auto t0 = Steady::now();
    auto last_start = t0;
    double worst_frame = 0, worst_gap = 0, worst_frame_warm = 0, worst_gap_warm = 0;
    long frames = 0, rss5 = -1, drops = 0, max_zombies = 0, max_round = 0;
    double second_worst = 0;  // the worst frame or gap of the current second
    bool was_connected = true;
    int next_report = 1;
    while (ms_since(t0) < seconds * 1000.0) {
        limiter.wait(60);
        const auto start = Steady::now();
        const double gap = std::chrono::duration<double, std::milli>(start - last_start).count();
        last_start = start;
        script(in, game, frames);
        if (hosting) cycle.update(game);
        game.frame();
        const double took = ms_since(start);
        ++frames;
        worst_frame = std::max(worst_frame, took);
        second_worst = std::max(second_worst, std::max(took, frames > 1 ? gap : 0.0));
        if (frames > 1) worst_gap = std::max(worst_gap, gap);
        const double t = ms_since(t0) / 1000.0;
        if (t > 10) {
            worst_frame_warm = std::max(worst_frame_warm, took);
            worst_gap_warm = std::max(worst_gap_warm, gap);
        }
        const bool up = game.net_connected();
        // The two sides stop a moment apart: the other one leaving at the end is no drop.
        if (was_connected && !up && t < seconds - 3) ++drops;
        was_connected = up;
        max_zombies = std::max<long>(
            max_zombies, hosting ? game.zombies->zombies.size() : game._visual_zombies.size());
        max_round = std::max<long>(max_round, game.round.round);
        if (t >= next_report) {
            const long rss = rss_kib();
            if (next_report == 300) rss5 = rss;
            // Heap in use beside the resident size: growth of one without the other is
            // fragmentation, not a leak.
            const struct mallinfo2 heap = mallinfo2();
            std::printf(
                "T %d rss_kib %ld worst_frame_ms %.2f worst_gap_ms %.2f connected %d "
                "round %d zombies %zu heap_in_use_kib %zu this_second_worst_ms %.2f\n",
                next_report, rss, worst_frame, worst_gap, up ? 1 : 0, game.round.round,
                hosting ? game.zombies->zombies.size() : game._visual_zombies.size(),
                heap.uordblks / 1024, second_worst);
            second_worst = 0;
            std::fflush(stdout);
            ++next_report;
        }
        if (!game.running) break;
    }
    std::printf(
        "SUMMARY role %s frames %ld rss5_kib %ld rss_end_kib %ld worst_frame_ms %.2f "
        "worst_gap_ms %.2f worst_frame_after10s_ms %.2f worst_gap_after10s_ms %.2f "
        "drops %ld max_round %ld max_zombies %ld\n",
        hosting ? "host" : "client", frames, rss5, rss_kib(), worst_frame, worst_gap,
        worst_frame_warm, worst_gap_warm, drops, max_round, max_zombies);
    std::fflush(stdout);
    // Leave without a close: the other side's end time decides, not ours.
    std::_Exit(drops == 0 ? 0 : 3);
}
