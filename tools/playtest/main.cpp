// The play harness: plays whole single-player games headless on the shipped maps with a scripted
// player, checks play-level invariants every frame and prints one line per map.
//
//   playtest [--map CODE]... [--rounds N] [--seed S] [--honest] [--hash-every N] [--fps F]
//            [--max-frames N] [--record FILE]
//            [--players 2]   a second scripted player joins on a pad at the start
//            [--unplug]      ... whose pad is unplugged and plugged back, then who is left
//                            out and joins again
//   playtest --stand ROUND... [--map CODE]...   realistic waves against a player at his start
//
// After the table, "hash MAP FRAME HEX" lines give the world's hash every N frames (with
// --hash-every) and "hash MAP end HEX" its hash when the run stopped: two runs with the same
// seed and maps print the same lines. --fps F shows F frames a second (60 by default), each
// running the ticks that came due in it: the world and its hashes do not change with F.
//
// --record FILE records the game into a replay file (one map only; an --honest run, since the
// player who cannot die is kept alive from outside his commands); --max-frames N stops after N
// ticks.
//
// Exit status 1 when a check failed (a stuck zombie, feet in a wall or outside the map, a round
// that did not end in time; with --stand, a zombie stuck in a wall or crate, or a spawn point
// whose zombies never reached the player).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "playtest.h"
#include "world/world_hash.h"

int main(int argc, char** argv) {
    std::vector<std::string> maps;
    std::vector<int> stand;
    playtest::Play_config cfg;
    std::string game_dir = MIRELUNE_GAME_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--map" && more) {
            maps.push_back(argv[++i]);
        } else if (a == "--rounds" && more) {
            cfg.rounds = std::atoi(argv[++i]);
        } else if (a == "--seed" && more) {
            cfg.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--max-frames" && more) {
            cfg.max_frames = std::atoll(argv[++i]);
        } else if (a == "--fps" && more) {
            cfg.fps = std::atoi(argv[++i]);
        } else if (a == "--hash-every" && more) {
            cfg.hash_every = std::atoi(argv[++i]);
        } else if (a == "--record" && more) {
            cfg.record = argv[++i];
        } else if (a == "--players" && more) {
            cfg.players = std::atoi(argv[++i]) == 2 ? 2 : 1;
        } else if (a == "--unplug") {
            cfg.unplug = true;
        } else if (a == "--honest") {
            cfg.invincible = false;
        } else if (a == "--stand" && more) {
            while (i + 1 < argc && argv[i + 1][0] != '-') stand.push_back(std::atoi(argv[++i]));
        } else if (a == "--game-dir" && more) {
            game_dir = argv[++i];
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", a.c_str());
            return 2;
        }
    }
    if (maps.empty()) maps = {"gdt", "dotb", "jnt"};
    mirelune::ManualClock clock(1);
    mirelune::ScriptedInputSource input;
    playtest::setup_headless(game_dir, clock, input);

    bool ok = true;
    if (!stand.empty()) {
        std::printf("%-5s %6s %8s %7s %16s %8s\n", "map", "round", "zombies", "stuck",
                    "spawns reaching", "unstuck");
        for (const std::string& m : maps)
            for (int r : stand) {
                const auto s = playtest::stand_at_start(m, r, 1500, cfg.seed, clock);
                std::printf("%-5s %6d %8d %7d %13d/%-2d %8lld\n", m.c_str(), r, s.zombies, s.stuck,
                            s.spawns_reaching, s.spawns, static_cast<long long>(s.unstuck));
                ok = ok && s.stuck == 0 && s.spawns_reaching == s.spawns;
            }
        return ok ? 0 : 1;
    }
    std::vector<playtest::Play_report> reports;
    for (const std::string& m : maps) {
        cfg.map = m;
        reports.push_back(playtest::play(cfg, clock, input));
        std::fflush(stdout);
    }
    std::fputs(playtest::table(reports).c_str(), stdout);
    for (const auto& r : reports) {
        for (const auto& [frame, hash] : r.hashes)
            std::printf("hash %s %lld %s\n", r.map.c_str(), static_cast<long long>(frame),
                        mirelune::hash_text(hash).c_str());
        std::printf("hash %s end %s\n", r.map.c_str(), mirelune::hash_text(r.final_hash).c_str());
    }
    for (const auto& r : reports) {
        for (const std::string& p : r.problems) std::printf("  %s: %s\n", r.map.c_str(), p.c_str());
        if (cfg.invincible) ok = ok && r.ok() && r.rounds_reached >= cfg.rounds;
    }
    return ok ? 0 : 1;
}
