// assetgen: writes every generated image and sound of the game.
//   assetgen --out <game>/assets --lame <path to lame>
//   assetgen --review <review dir> --assets <game>/assets
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "generators.h"
#include "tilesets.h"

namespace {
// Returns the exit code as well as printing, so main can end with "return usage()". Code 2 means
// wrong arguments, while 1 is kept for a failure during the work.
int usage() {
    std::fprintf(stderr,
                 "usage: assetgen --out DIR --lame PATH\n"
                 "       assetgen --review DIR --assets DIR\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string out_dir, lame_path, review_dir, assets_dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Every option takes a value, so a last word without one is rejected before its name is
        // even looked at. If an option is repeated, the last value wins.
        if (i + 1 >= argc) return usage();
        if (a == "--out")
            out_dir = argv[++i];
        else if (a == "--lame")
            lame_path = argv[++i];
        else if (a == "--review")
            review_dir = argv[++i];
        else if (a == "--assets")
            assets_dir = argv[++i];
        else
            return usage();
    }
    try {
        auto t0 = std::chrono::steady_clock::now();
        // Review mode takes precedence: when --review is given, nothing is generated, even if
        // --out and --lame are present.
        if (!review_dir.empty()) {
            if (assets_dir.empty()) return usage();
            assetgen::write_contact_sheet(assets_dir, review_dir + "/contact_sheet.png");
        } else {
            if (out_dir.empty() || lame_path.empty()) return usage();
            // Runs one step and prints its duration. An exception from the step skips the print
            // and all later stages, and goes to the catch below, which exits with 1; files already
            // written stay where they are.
            auto stage = [&](const char* name, auto&& fn) {
                auto s0 = std::chrono::steady_clock::now();
                fn();
                double s =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
                std::printf("assetgen: %s %.2f s\n", name, s);
            };
            stage("tile sets", [&] { assetgen::generate_tilesets(out_dir); });
            stage("sprites", [&] { assetgen::generate_sprites(out_dir); });
            stage("sounds", [&] { assetgen::generate_sounds(out_dir, lame_path); });
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("assetgen: done in %.2f s\n", s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
