// Recorded games played again: a game played with the keyboard, the mouse, the wheel and the pad
// (a pause in the middle) and a play-harness game both verify to the hash they ended on; files
// changed on the way (the header's map, cut, a byte flipped) end with one clear line or a clean
// early end; the viewer's controls; the store keeps the 20 most recent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/random.h"
#include "engine/window.h"
#include "game/game.h"
#include "game/replay_game.h"
#include "tests/support/test_support.h"
#include "tools/playtest/playtest.h"
#include "ui/replay_store.h"
#include "world/world_hash.h"

using namespace mirelune;
namespace fs = std::filesystem;

MIRELUNE_TEST_ENV();

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Verified {
    int status = -1;
    std::string out, err;
};

Verified verify(const std::string& path) {
    std::ostringstream out, err;
    Verified v;
    v.status = verify_replay(path, out, err);
    v.out = out.str();
    v.err = err.str();
    return v;
}

// The same file with its header changed and everything after it as it was recorded (a tool
// that knows the format, not a byte edit: the header's checksum holds).
void rewrite_header(const std::string& from, const std::string& to,
                    const std::function<void(Replay_header&)>& change) {
    Replay_reader r = Replay_reader::open(from);
    ASSERT_TRUE(r.has_header()) << r.error();
    Replay_header h = r.header();
    change(h);
    Replay_recorder w(to, h);
    std::vector<PlayerCommand> cmds;
    while (r.next(cmds)) {
        w.add_tick(r.tick(), cmds.data());
        if (const auto hash = r.hash_at(r.tick())) w.add_hash(r.tick(), *hash);
    }
    ASSERT_TRUE(r.end());
    w.finish(*r.end());
}

class ReplayGame : public ::testing::Test {
  protected:
    test::FakePlatform fake{1};
    test::TempDir dir;
    const std::string file = dir.file("game.mrep");

    void step(Game& g, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            fake.next_frame();
            g.frame();
        }
    }

    // A game played by hand into `file` for about 40 seconds: walking (once with two opposite
    // keys held), aiming and firing with the mouse, the wheel turned twice in one tick, a
    // reload, the use key at a crate, a pause, and the pad's stick and trigger. Returns the
    // world's hash as the game was left.
    uint64_t play_by_hand(const std::string& map = "gdt") {
        seed_random(31);
        Game g(1280, 720, map);
        g.draw_enabled = false;
        g.records_path = dir.file("records.json");
        EXPECT_TRUE(g.record_to(file));
        g.start();
        ScriptedInputSource& in = fake.input;
        const Controls k = g.controls;
        for (int f = 1; f <= 2400 && g.running && !g.game_over; ++f) {
            in.move_mouse(640 + int(200 * std::sin(f / 37.0)), 360 + int(150 * std::cos(f / 53.0)));
            if (f % 90 == 1) {
                for (SDL_Keycode key : {k.up, k.left, k.down, k.right}) in.release(key);
                const SDL_Keycode dirs[] = {k.up, k.left, k.down, k.right};
                in.hold(dirs[(f / 90) % 4]);
                if (f / 90 % 5 == 2) in.hold(dirs[((f / 90) + 2) % 4]);  // both ways at once
            }
            if (f % 40 == 5) in.click(700, 300);
            if (f % 120 < 50)
                in.hold_button(SDL_BUTTON_LEFT);
            else
                in.release_button(SDL_BUTTON_LEFT);
            if (f == 400) in.wheel(1), in.wheel(1);
            if (f % 300 == 7) in.press(SDLK_r);
            if (f % 200 == 11) in.press(SDLK_e);
            if (f == 600) in.press(SDLK_SPACE);  // the pause: ticks stop, then go on
            if (f == 700) in.press(SDLK_SPACE);
            if (f == 1000) {
                in.connect_pad(true);
                in.set_pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
                in.set_pad_axis(SDL_CONTROLLER_AXIS_RIGHTY, -30000);
                in.hold_pad(PAD_RIGHT_TRIGGER);
            }
            if (f == 1300) {
                in.release_pad(PAD_RIGHT_TRIGGER);
                in.set_pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
                in.press_pad(PAD_RIGHT_SHOULDER);
                in.press_pad(PAD_X);
            }
            if (f == 1400) in.connect_pad(false);
            step(g);
        }
        for (SDL_Keycode key : {k.up, k.left, k.down, k.right}) in.release(key);
        in.release_button(SDL_BUTTON_LEFT);
        EXPECT_GT(g.world->clock.tick, 2000);
        return world_hash(*g.world);
    }
};

}  // namespace

TEST_F(ReplayGame, AGamePlayedByHandVerifiesToTheHashItWasLeftOn) {
    const uint64_t hash = play_by_hand();
    const Verified v = verify(file);
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_NE(v.out.find("hash " + hash_text(hash)), std::string::npos) << v.out;
    EXPECT_EQ(v.out.rfind("tick ", 0), 0u) << v.out;
}

TEST_F(ReplayGame, AHarnessGameVerifiesToItsFinalHashAtAnyDisplayRate) {
    for (int fps : {30, 144}) {
        playtest::Play_config cfg;
        cfg.map = "dotb";
        cfg.seed = 4;
        cfg.invincible = false;
        cfg.max_frames = 1300;
        cfg.fps = fps;
        cfg.record = file;
        const playtest::Play_report rep = playtest::play(cfg, fake.clock, fake.input);
        ASSERT_TRUE(rep.problems.empty()) << rep.problems.front();
        const Verified v = verify(file);
        EXPECT_EQ(v.status, 0) << v.err;
        EXPECT_NE(v.out.find("tick " + std::to_string(rep.frames) + " "), std::string::npos)
            << v.out;
        EXPECT_NE(v.out.find("kills " + std::to_string(rep.kills) + " "), std::string::npos)
            << v.out;
        EXPECT_NE(v.out.find("hash " + hash_text(rep.final_hash)), std::string::npos) << v.out;
    }
}

TEST_F(ReplayGame, ChangedFilesEndWithOneClearLineOrACleanEarlyEnd) {
    play_by_hand();
    const std::string good = slurp(file);
    const auto header_len = [&] {
        return 12 + (size_t(uint8_t(good[10])) | size_t(uint8_t(good[11])) << 8) + 4;
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        int status;
        const char* says;  // in what verify prints on its error stream
    };
    const auto bytes = [](const std::string& s) {
        return [s](const std::string& path) { std::ofstream(path, std::ios::binary) << s; };
    };
    std::string flipped = good;
    flipped[header_len() + 13 + 2] ^= 0x10;  // inside the first record's commands
    std::string map_edited = good;
    map_edited.replace(map_edited.find("gdt"), 3, "jnt");
    const Case cases[] = {
        {"the header's map changed by a tool",
         [&](const std::string& p) {
             rewrite_header(file, p, [](Replay_header& h) { h.map = "jnt"; });
         },
         1, "diverge au tick 600"},
        {"the header's map changed by hand", bytes(map_edited), 1, "En-t"},
        {"a map no game has",
         [&](const std::string& p) {
             rewrite_header(file, p, [](Replay_header& h) { h.map = "zzz"; });
         },
         1, "carte inconnue"},
        {"another format version",
         [&](const std::string& p) {
             std::string s = good;
             s[8] = 9;
             bytes(s)(p);
         },
         1, "format 9"},
        {"cut in the middle", bytes(good.substr(0, good.size() / 2)), 0, "coup"},
        {"a byte flipped in the commands", bytes(flipped), 1, "endommag"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string("case.mrep"));
        c.make(path);
        const Verified v = verify(path);
        EXPECT_EQ(v.status, c.status) << c.what << "\n" << v.out << v.err;
        EXPECT_NE(v.err.find(c.says), std::string::npos) << c.what << "\n" << v.err;
        // One line, whatever went wrong.
        EXPECT_LE(std::count(v.err.begin(), v.err.end(), '\n'), 1) << c.what << "\n" << v.err;
    }
}

TEST_F(ReplayGame, TheViewerPausesSpeedsUpAndLeaves) {
    play_by_hand();
    Replay_game r(Replay_reader::open(file), 2);
    ASSERT_FALSE(r.problem().size()) << r.problem();
    r.start();
    const auto tick = [&] { return r.world->clock.tick; };
    step(r, 10);
    EXPECT_EQ(tick(), 10);
    struct Press {
        std::function<void()> press;
        int speed;
        bool paused;
    };
    ScriptedInputSource& in = fake.input;
    const Press presses[] = {
        {[&] { in.press(SDLK_RIGHT); }, 2, false},
        {[&] { in.press(SDLK_RIGHT); }, 4, false},
        {[&] { in.connect_pad(true), in.press_pad(PAD_RIGHT_SHOULDER); }, 8, false},
        {[&] { in.press(SDLK_RIGHT); }, 8, false},
        {[&] { in.press_pad(PAD_LEFT_SHOULDER); }, 4, false},
        {[&] { in.press(SDLK_SPACE); }, 4, true},
        {[&] { in.press(SDLK_LEFT); }, 2, true},
        {[&] { in.press(SDLK_SPACE); }, 2, false},
        {[&] { in.press(SDLK_LEFT); }, 1, false},
        {[&] { in.press(SDLK_LEFT); }, 1, false},
    };
    for (const Press& p : presses) {
        p.press();
        const int64_t before = tick();
        step(r);  // the press and its frame's ticks
        step(r);
        EXPECT_EQ(r.speed, p.speed);
        EXPECT_EQ(r.viewer_paused, p.paused);
        EXPECT_EQ(tick() - before, p.paused ? 0 : 2 * p.speed) << p.speed;
    }
    in.press(SDLK_ESCAPE);
    step(r);
    EXPECT_FALSE(r.running);
    EXPECT_EQ(r.next_screen, 2);
}

// "REPLAY  x8  PAUSE", its longest text: drawn whole on its background, in the top-left corner
// where no banner is placed (they are centred; player 2's lines are at the top-right).
TEST_F(ReplayGame, TheTagsBackgroundHoldsItsWholeTextInTheTopLeftCorner) {
    play_by_hand();
    Replay_game r(Replay_reader::open(file), 2);
    r.start();
    r.speed = Replay_game::MAX_SPEED;
    r.viewer_paused = true;
    step(r);
    const Rect box = r.replay_tag_box();
    EXPECT_LE(box.right(), 1280 / 2 - 200);
    EXPECT_LE(box.bottom(), 80);
    // The tag's red ink in the top strip, all of it on the background.
    const Image shot = Window::instance().canvas().read_pixels();
    int ink = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 1280 / 2; ++x) {
            const Color c = shot.get_at(x, y);
            if (c.r < 180 || c.g > 110 || c.b > 110) continue;
            ++ink;
            EXPECT_TRUE(box.collidepoint(x, y)) << "tag ink at " << x << ", " << y;
        }
    EXPECT_GT(ink, 100);
    // Its width is the text's: the paused x8 text is wider than "REPLAY" alone.
    r.speed = 1;
    r.viewer_paused = false;
    EXPECT_LT(r.replay_tag_box().w, box.w);
}

TEST_F(ReplayGame, AReplayPlaysToTheSameGameOverAndCountsNoRecord) {
    // A game the player loses: he stands still in the wave.
    seed_random(8);
    int round = 0, kills = 0;
    {
        Game g(1280, 720, "gdt");
        g.draw_enabled = false;
        g.records_path = dir.file("records.json");
        ASSERT_TRUE(g.record_to(file));
        g.start();
        for (int f = 0; f < 60 * 600 && !g.game_over; ++f) step(g);
        ASSERT_TRUE(g.game_over);
        round = g.round.round;
        kills = g.kill_counter;
    }
    const std::string records = slurp(dir.file("records.json"));
    Replay_game r(Replay_reader::open(file), 2);
    r.records_path = dir.file("records.json");
    r.draw_enabled = false;
    r.start();
    r.speed = Replay_game::MAX_SPEED;
    for (int f = 0; f < 60 * 600 && !r.ended(); ++f) step(r);
    EXPECT_TRUE(r.game_over);
    EXPECT_TRUE(r.problem().empty()) << r.problem();
    EXPECT_EQ(r.round.round, round);
    EXPECT_EQ(r.kill_counter, kills);
    EXPECT_EQ(slurp(dir.file("records.json")), records);  // watching is not playing
}

TEST(ReplayStore, KeepsTheTwentyMostRecentAndLeavesOtherFilesAlone) {
    test::TempDir dir;
    Replay_store store(dir.file("replays"));
    EXPECT_FALSE(store.latest());
    const int64_t day = 1798000000;
    std::string last;
    for (int i = 0; i < 25; ++i) {
        // Two games in one second get two files.
        last = store.new_path(day + i / 2, "gdt");
        ASSERT_FALSE(last.empty());
        ASSERT_TRUE(fs::is_regular_file(last)) << "the name is taken by making the file";
        ASSERT_EQ(fs::file_size(last), 0u);
        std::ofstream(last) << i;
    }
    std::ofstream(dir.file("replays/notes.txt")) << "mine";
    const std::vector<std::string> kept = store.list();
    ASSERT_EQ(kept.size(), size_t(Replay_store::KEEP));
    EXPECT_EQ(slurp(kept.front()), "5");
    ASSERT_TRUE(store.latest());
    EXPECT_EQ(*store.latest(), last);
    EXPECT_EQ(slurp(last), "24");
    EXPECT_TRUE(fs::exists(dir.file("replays/notes.txt")));
}

// Nothing in or at the folder leads the game out of it: a link with the next file's name, the
// folder itself a link, links and folders named like replays among the files to prune.
TEST(ReplayStore, NeverWritesNorRemovesThroughALink) {
    test::TempDir dir;
    const int64_t day = 1798000000;
    fs::create_directory(dir.file("elsewhere"));
    for (int i = 0; i < 25; ++i)
        std::ofstream(dir.file("elsewhere/replay-2020010" + std::to_string(i % 10) + "-00000" +
                               std::to_string(i / 10) + "-00-gdt.mrep"))
            << i;
    const auto elsewhere_count = [&] {
        return std::distance(fs::directory_iterator(dir.file("elsewhere")),
                             fs::directory_iterator());
    };
    fs::create_directory_symlink(dir.file("elsewhere"), dir.file("linked"));
    {
        mirelune::LogCapture log;
        Replay_store linked(dir.file("linked"));
        EXPECT_EQ(linked.new_path(day, "gdt"), "");
        EXPECT_TRUE(linked.list().empty());
        EXPECT_TRUE(log.contains("n'est pas un dossier"));
    }
    EXPECT_EQ(elsewhere_count(), 25) << "nothing pruned through the folder's link";

    Replay_store store(dir.file("replays"));
    ASSERT_FALSE(store.new_path(day - 100, "gdt").empty());  // makes the folder
    // The next name is taken by a dangling link, then by a link to a file elsewhere.
    const std::string next = dir.file("replays/replay-20261223-042640-00-gdt.mrep");
    ASSERT_EQ(store.new_path(day, "gdt"), next);
    fs::remove(next);
    fs::create_symlink(dir.file("elsewhere/made-through-a-link"), next);
    const std::string got = store.new_path(day, "gdt");
    EXPECT_NE(got, next);
    EXPECT_FALSE(got.empty());
    EXPECT_FALSE(fs::exists(dir.file("elsewhere/made-through-a-link")));
    const std::string old_link = dir.file("replays/replay-20000101-000000-00-gdt.mrep");
    fs::create_symlink(dir.file("elsewhere/replay-20200100-000000-00-gdt.mrep"), old_link);
    fs::create_directory(dir.file("replays/replay-20000101-000001-00-gdt.mrep"));
    for (int i = 0; i < 30; ++i) ASSERT_FALSE(store.new_path(day + 10 + i, "gdt").empty());
    EXPECT_EQ(store.list().size(), size_t(Replay_store::KEEP));
    for (const std::string& p : store.list()) EXPECT_FALSE(fs::is_symlink(p)) << p;
    EXPECT_TRUE(fs::is_symlink(old_link));
    EXPECT_TRUE(fs::is_directory(dir.file("replays/replay-20000101-000001-00-gdt.mrep")));
    EXPECT_EQ(elsewhere_count(), 25);
}
