// A missing or malformed required file ends the game with one line naming
// the file and a failure status, never an abort.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/errors.h"
#include "engine/paths.h"
#include "game/game.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

// A copy of the build's game directory that a test may break.
struct GameCopy {
    test::TempDir tmp;
    fs::path dir;
    GameCopy() : dir(fs::path(tmp.path()) / "game") {
        fs::copy(test::game_dir(), dir, fs::copy_options::recursive);
        fs::remove(dir / "settings.json");
    }
};

struct RunResult {
    int status = -1;
    std::string out;
};

RunResult run_binary(const fs::path& exe,
                     const std::string& env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy") {
    const std::string cmd = "cd / && env " + env + " timeout 20 '" + exe.string() + "' 2>&1";
    RunResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    r.status = ::pclose(p);
    return r;
}

}  // namespace

TEST(StartupFailures, MissingMenuMusicEndsWithOneLineNamingTheFile) {
    GameCopy copy;
    fs::remove(copy.dir / "assets/music/mirelunemenu.mp3");
    const RunResult r = run_binary(copy.dir / "mirelune");
    ASSERT_TRUE(WIFEXITED(r.status)) << "killed by a signal:\n" << r.out;
    EXPECT_NE(WEXITSTATUS(r.status), 0);
    EXPECT_NE(WEXITSTATUS(r.status), 124) << "still running after 20 s";
    EXPECT_NE(r.out.find("mirelunemenu.mp3"), std::string::npos) << r.out;
    // One error line (the audio warning of a silent machine may stand before it).
    int error_lines = 0;
    for (size_t pos = 0; (pos = r.out.find("[ERROR]", pos)) != std::string::npos; ++pos)
        ++error_lines;
    EXPECT_EQ(error_lines, 1) << r.out;
}

// Left to itself SDL would pick its invisible driver and the game would run with no window.
TEST(StartupFailures, NoDisplayEndsWithOneLineInsteadOfAnInvisibleGame) {
    GameCopy copy;
    const RunResult r =
        run_binary(copy.dir / "mirelune",
                   "-u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy");
    ASSERT_TRUE(WIFEXITED(r.status)) << "killed by a signal:\n" << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.out;
    EXPECT_NE(r.out.find("[ERROR] Aucun affichage disponible"), std::string::npos) << r.out;
}

TEST(StartupFailures, GameScreenNamesTheBrokenFile) {
    struct Case {
        std::string file;
        std::string content;  // empty: delete the file
    };
    const std::vector<Case> cases = {
        {"assets/map/gdt/map.tmx",
         "<?xml version=\"1.0\"?><map version=\"1.8\" orientation=\"orthogonal\""},
        {"assets/map/gdt/tiles.tsx", ""},
        {"assets/map/gdt/tiles.png", "not a picture"},
        {"data/weapons.json", "{\"Glock 17\": "},
        {"data/perks.json", ""},
        // The tables are checked when the game is built, not when a row is first used.
        {"data/bonus.json", "{\"1\": {\"type\": \"carnage\", \"image\": \"carnage.png\"}}"},
        {"data/perks.json", "{\"1\": {\"name\": \"Second Chance\"}}"},
        {"assets/bonus/annihilation.png", ""},
        {"assets/perks/h_speed.png", ""},
        {"assets/player/player.png", ""},
        {"assets/hud/tool_slot.png", ""},
        {"assets/perks/extractor.png", ""},
    };
    const std::string saved = game_dir();
    for (const Case& c : cases) {
        GameCopy copy;
        if (c.content.empty())
            fs::remove(copy.dir / c.file);
        else
            std::ofstream(copy.dir / c.file, std::ios::binary | std::ios::trunc) << c.content;
        set_game_dir(copy.dir.string());
        test::FakePlatform fake;
        try {
            Game game(1280, 720, "gdt");
            ADD_FAILURE() << c.file << ": no error";
        } catch (const AssetError& e) {
            const std::string name = fs::path(c.file).filename().string();
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos)
                << c.file << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos)
                << "one line: " << e.what();
        }
        set_game_dir(saved);
    }
}
