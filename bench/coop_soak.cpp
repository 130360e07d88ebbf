// One side of the co-op soak: a real co-op game (the game's own screen, transport and message
// code, drawn with SDL's dummy video driver) played by a script for a given time, while a second
// process plays the other side over loopback. Prints one line of figures a second and a final
// summary for bench/coop_soak.sh (and bench/coop_link.sh) to read.
//   coop_soak host <seconds> <port file>        hosts, writes its port, waits for the client
//   coop_soak client <seconds> <port> [host ip] joins <host ip>:<port> (127.0.0.1 by default)
// The client also measures what a player sees of the link: the gaps between the frames in which
// "state" messages arrive, and the host's sprite sampled 30 times a second while the host walks
// (a step more than twice the median step is a jump, no step at all a hold); one LINK line.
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
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// What the client sees of the host's world: arrival gaps and the partner sprite's steps.
struct LinkWatch {
    std::vector<double> gaps;   // ms between frames where states arrived
    std::vector<double> steps;  // px between samples while the host walks
    double last_arrival = -1;
    int64_t last_stamp = -1;
    Vec2 last_shown{};
    bool has_shown = false;
    std::deque<std::pair<double, Vec2>> known;  // the host's latest position, by time
    double delay_sum = 0;
    long delay_n = 0;

    void frame(const GameMultiplayer& g, double t_ms, long frame_no) {
        if (!g._remote_player_active) {
            has_shown = false;
            last_arrival = -1;
            known.clear();
            return;
        }
        const int64_t stamp = g._state_timeline.last_stamp();
        if (g._state_timeline.started() && stamp != last_stamp) {
            if (last_arrival >= 0) gaps.push_back(t_ms - last_arrival);
            last_arrival = t_ms;
            last_stamp = stamp;
        }
        known.emplace_back(t_ms, g.remote_player->position);
        while (known.size() > 2 && known.front().first < t_ms - 200) known.pop_front();
        if (frame_no % 2 != 0) return;  // 30 samples a second
        const Vec2 shown = g.remote_player->shown_position();
        const bool walking = known.front().second != known.back().second;
        if (has_shown && walking && t_ms > 5000) {
            steps.push_back(std::hypot(shown.x - last_shown.x, shown.y - last_shown.y));
            delay_sum += static_cast<double>(g._state_timeline.shown_delay_ms(now_ms()));
            ++delay_n;
        }
        last_shown = shown;
        has_shown = true;
    }

    static double pct(std::vector<double> v, double p) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
    }
    void print() const {
        const double median = pct(steps, 0.5);
        long jumps = 0, holds = 0, long_gaps = 0;
        for (double s : steps) {
            jumps += s > 2 * median;
            holds += s < 0.01;
        }
        for (double g : gaps) long_gaps += g > 300;
        const double n = std::max<double>(1, static_cast<double>(steps.size()));
        std::printf(
            "LINK gaps %zu p50_ms %.0f p99_ms %.0f max_ms %.0f over300 %ld samples %zu "
            "median_step_px %.2f p99_step_x %.2f max_step_x %.2f jumps_pct %.1f holds_pct %.1f "
            "delay_ms %.0f\n",
            gaps.size(), pct(gaps, 0.5), pct(gaps, 0.99), pct(gaps, 1.0), long_gaps, steps.size(),
            median, median > 0 ? pct(steps, 0.99) / median : 0.0,
            median > 0 ? pct(steps, 1.0) / median : 0.0, 100.0 * jumps / n, 100.0 * holds / n,
            delay_n ? delay_sum / static_cast<double>(delay_n) : 0.0);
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
        StartMsg start{"gdt"};
        start.token = host->rejoin_token();
        host->send(start.to_json());
        net = host;
    } else {
        auto client = std::make_shared<NetworkClient>();
        const std::string ip = argc > 4 ? argv[4] : "127.0.0.1";
        client->connect(CodecXOR::encode(ip, std::atoi(argv[3])));
        if (!wait_for([&] { return !client->connecting(); }) || !client->connected())
            return fail("no connection: " + client->error().value_or(""));
        client->send(HelloMsg{}.to_json());
        bool start = false;
        if (!wait_for([&] {
                for (const auto& m : client->take_messages())
                    if (message_type(m) == StartMsg::TYPE) {
                        start = true;
                        client->set_rejoin_token(StartMsg::from_json(m).token.value_or(""));
                    }
                return start;
            }))
            return fail("no start message");
        net = client;
    }

    GameMultiplayer game(1280, 720, net, hosting, std::string("gdt"));
    // SOAK_FIXED_GLIDE=1: the partner glides one fixed interval behind, as before the display
    // delay followed the jitter, for a figure to compare with.
    if (env_or("SOAK_FIXED_GLIDE", 0) != 0) game.remote_player->timeline = nullptr;
    game.start_coop();
    WaveCycle cycle{game.zombies->number, game.zombies->hp, game.zombies->speed};
    FrameLimiter limiter;
    const auto t0 = Steady::now();
    auto last_start = t0;
    double worst_frame = 0, worst_gap = 0, worst_frame_warm = 0, worst_gap_warm = 0;
    long frames = 0, rss5 = -1, drops = 0, backs = 0, max_zombies = 0, max_round = 0;
    LinkWatch link;
    double second_worst = 0;  // the worst frame or gap of the current second
    bool was_connected = true;
    bool up_before_end = true;            // connected at the last frame before the two sides part
    double down_since = -1, down_ms = 0;  // time without the partner, from when it was seen
    int next_report = 1;
    while (ms_since(t0) < seconds * 1000.0) {
        limiter.wait(60);
        const auto start = Steady::now();
        const double gap = std::chrono::duration<double, std::milli>(start - last_start).count();
        last_start = start;
        script(in, game, frames);
        if (hosting) cycle.update(game);
        game.frame();
        if (!hosting) link.frame(game, ms_since(t0), frames);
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
        // Connected and the partner on the map (the client is back once the host answered).
        const bool up = game.net_connected() && game._remote_player_active;
        // The two sides stop a moment apart: the other one leaving at the end is no drop.
        if (was_connected && !up && t < seconds - 3) ++drops;
        if (!was_connected && up) ++backs;
        if (!up && down_since < 0 && t < seconds - 3) down_since = t * 1000;
        if (up && down_since >= 0) {
            down_ms += t * 1000 - down_since;
            down_since = -1;
        }
        if (t < seconds - 3) up_before_end = up;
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
        "drops %ld backs %ld down_ms %.0f connected_at_end %d max_round %ld max_zombies %ld\n",
        hosting ? "host" : "client", frames, rss5, rss_kib(), worst_frame, worst_gap,
        worst_frame_warm, worst_gap_warm, drops, backs, down_ms, up_before_end ? 1 : 0, max_round,
        max_zombies);
    if (!hosting) link.print();
    std::fflush(stdout);
    // Leave without a close: the other side's end time decides, not ours.
    std::_Exit(drops == 0 ? 0 : 3);
}
