// The records store: kept across a restart, bad files moved aside, failed writes harmless.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/map_table.h"
#include "engine/paths.h"
#include "support/test_support.h"
#include "ui/map.h"
#include "ui/records_store.h"
#include "ui/settings_location.h"
#include "ui/settings_manager.h"

namespace fs = std::filesystem;
using namespace mirelune;

namespace {

class RecordsStore : public ::testing::Test {
  protected:
    test::TempDir tmp;
    std::string saved_dir = game_dir();
    void SetUp() override { set_game_dir(tmp.path()); }
    void TearDown() override { set_game_dir(saved_dir); }
    std::string path() const { return tmp.file("records.json"); }
    // The bad files moved aside, oldest first.
    std::vector<std::string> bad_files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(tmp.path()))
            if (e.path().filename().string().rfind("records.json.bad", 0) == 0)
                out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string read(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

}  // namespace

TEST_F(RecordsStore, LivesBesideTheSettings) {
    EXPECT_EQ(Records_store::default_path(), settings_manager::settings_dir() + "/records.json");
    EXPECT_EQ(Records_store().path(), path());
}

// What one run wrote, the next run (a new store on the file) reads; each mode and map apart.
TEST_F(RecordsStore, RecordsSurviveARestart) {
    {
        Records_store store;
        EXPECT_EQ(store.get("map1", Record_mode::solo).best_round, 0);
        EXPECT_TRUE(store.add_game("map1", Record_mode::solo, 4, 20, 95'000));
        EXPECT_FALSE(store.add_game("map1", Record_mode::solo, 3, 50, 200'000));
        EXPECT_TRUE(store.add_game("map1", Record_mode::coop_host, 2, 7, 30'000));
        ASSERT_TRUE(store.save());
    }
    Records_store next;
    const Record solo = next.get("map1", Record_mode::solo);
    EXPECT_EQ(solo.best_round, 4);
    EXPECT_EQ(solo.kills, 20) << "the kills of the best game, not of the last";
    EXPECT_EQ(solo.time_ms, 95'000);
    EXPECT_EQ(solo.games, 2);
    EXPECT_EQ(next.get("map1", Record_mode::coop_host).best_round, 2);
    EXPECT_EQ(next.get("map1", Record_mode::coop_client).games, 0);
    EXPECT_EQ(next.get("map2", Record_mode::solo).games, 0);
    EXPECT_FALSE(next.add_game("map1", Record_mode::solo, 4, 99, 1)) << "a tie is no record";
    EXPECT_TRUE(next.add_game("map1", Record_mode::solo, 5, 1, 1));
}

// Two players on one screen count apart from the solo games on the same map, under their own
// key in the file.
TEST_F(RecordsStore, TwoPlayersOnOneScreenIsAModeOfItsOwn) {
    {
        Records_store store;
        EXPECT_TRUE(store.add_game("gdt", Record_mode::solo, 3, 10, 60'000));
        EXPECT_TRUE(store.add_game("gdt", Record_mode::two_players, 7, 80, 400'000));
        ASSERT_TRUE(store.save());
    }
    EXPECT_NE(read(path()).find("\"two_players\""), std::string::npos);
    Records_store next;
    EXPECT_EQ(next.get("gdt", Record_mode::two_players).best_round, 7);
    EXPECT_EQ(next.get("gdt", Record_mode::two_players).kills, 80);
    EXPECT_EQ(next.get("gdt", Record_mode::solo).best_round, 3);
    EXPECT_EQ(next.get("gdt", Record_mode::solo).games, 1);
    EXPECT_STREQ(record_mode_label(Record_mode::two_players), "2 joueurs, un écran");
}

// A file that cannot be read is kept as records.json.bad, with one log line, and the game goes
// on with a fresh store that saves a new file.
TEST_F(RecordsStore, AnUnreadableFileIsMovedAsideAndAFreshOneBegins) {
    const std::string good =
        R"({"version": 1, "maps": {"map1": {"solo": {"best_round": 9, "kills": 3, "time_ms": 1, "games": 2}}}})";
    const std::string deep = "{\"maps\": " + std::string(100, '[') + std::string(100, ']') + "}";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"corrupted", "{\"maps\": {\"map1\": \x01\xff garbage"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"huge", "{\"maps\": {}, \"pad\": \"" +
                     std::string(settings_manager::MAX_FILE_BYTES + 10, 'x') + "\"}"},
        {"too deep", deep},
        {"not an object", "[1, 2, 3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& b : bad_files()) fs::remove(b);
        tmp.write("records.json", c.bytes);
        LogCapture log;
        Records_store store;
        EXPECT_EQ(store.get("map1", Record_mode::solo).best_round, 0);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].rfind("[RECORDS] records.json illisible (", 0), 0u)
            << log.lines()[0];
        ASSERT_EQ(bad_files().size(), 1u);
        const std::string bad = bad_files()[0];
        EXPECT_EQ(bad.rfind(path() + ".bad-", 0), 0u) << bad;
        EXPECT_EQ(read(bad), c.bytes) << "the bad file is kept as it was";
        EXPECT_FALSE(fs::exists(path()));
        store.add_game("map1", Record_mode::solo, 2, 1, 1000);
        ASSERT_TRUE(store.save());
        EXPECT_EQ(Records_store().get("map1", Record_mode::solo).best_round, 2);
        EXPECT_EQ(read(bad), c.bytes);
    }
}

// Each bad file may be a player's records to mend: a new one never replaces the one before, and
// the newest few stay (the older name without a date goes first).
TEST_F(RecordsStore, TheLastFewBadFilesAreKeptEachWithItsDate) {
    tmp.write("records.json.bad", "oldest");
    for (int i = 0; i < 7; ++i) {
        tmp.write("records.json", "bad " + std::to_string(i));
        LogCapture log;
        Records_store store;
    }
    const std::vector<std::string> bad = bad_files();
    ASSERT_EQ(bad.size(), Records_store::KEEP_BAD);
    std::set<std::string> kept;
    for (const std::string& b : bad) kept.insert(read(b));
    EXPECT_EQ(kept, (std::set<std::string>{"bad 2", "bad 3", "bad 4", "bad 5", "bad 6"}));
}

// What cannot be read says nothing about the records in it (no descriptor left, a pipe or a
// folder in its place, a link that would lead out of the folder): it is left as it is, never
// moved aside nor written over, and the game does not wait on it.
TEST_F(RecordsStore, WhatCannotBeReadIsLeftAsItIsAndNeverWaitedOn) {
    const std::string good =
        R"({"version": 1, "maps": {"map1": {"solo": {"best_round": 9, "kills": 3, "time_ms": 1, "games": 2}}}})";
    const std::string outside = tmp.write("elsewhere/records.json", good);
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directory(path()); }},
        {"a link", [&] { fs::create_symlink(outside, path()); }},
        {"no descriptor left", [&] { tmp.write("records.json", good); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const auto before = fs::symlink_status(path()).type();
        const bool no_fds = std::string(c.name) == "no descriptor left";
        // In a child, so that a store that waits on a pipe cannot hold the test, and so that
        // its descriptors can run out.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            if (no_fds) {
                const rlimit none{0, 0};
                ::setrlimit(RLIMIT_NOFILE, &none);
            }
            Records_store store;
            store.add_game("map1", Record_mode::solo, 20, 1, 1000);
            ::_exit(store.save() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the store waited on it, or crashed";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "it was written over";
        EXPECT_TRUE(bad_files().empty());
        EXPECT_EQ(fs::symlink_status(path()).type(), before);
        if (no_fds) {
            EXPECT_EQ(read(path()), good);
        }
        EXPECT_EQ(read(outside), good);
        fs::remove(path());
    }
}

// Values of the wrong kind or out of range read as nothing; the rest of the file stands.
TEST_F(RecordsStore, StrangeValuesReadAsZero) {
    tmp.write("records.json", R"({"maps": {"map1": {"solo": {"best_round": -3, "kills": 1e308,
        "time_ms": "long", "games": 18446744073709551615}, "coop_host": 5},
        "map2": {"solo": {"best_round": 6, "kills": 2, "time_ms": 60000, "games": 1}}, "x": []}})");
    LogCapture log;
    Records_store store;
    const Record r = store.get("map1", Record_mode::solo);
    EXPECT_EQ(r.best_round, 0);
    EXPECT_EQ(r.kills, 0);
    EXPECT_EQ(r.time_ms, 0);
    EXPECT_EQ(r.games, 0);
    EXPECT_EQ(store.get("map2", Record_mode::solo).best_round, 6);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(fs::exists(path() + ".bad"));
}

// A read-only records file is read and left as it is: the save says so in one line.
TEST_F(RecordsStore, AReadOnlyFileIsReadAndKept) {
    {
        Records_store store;
        store.add_game("map3", Record_mode::solo, 7, 40, 300'000);
        ASSERT_TRUE(store.save());
    }
    const std::string old = read(path());
    fs::permissions(path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    LogCapture log;
    Records_store store;
    EXPECT_EQ(store.get("map3", Record_mode::solo).best_round, 7);
    EXPECT_TRUE(log.lines().empty());
    store.add_game("map3", Record_mode::solo, 8, 1, 1);
    EXPECT_FALSE(store.save());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("[RECORDS] Impossible d'écrire records.json : ", 0), 0u);
    EXPECT_EQ(read(path()), old);
    EXPECT_FALSE(fs::exists(path() + ".bad"));
}

// A save that cannot make or fill its temporary file (no descriptors, a full disk) leaves the
// old file whole; the next one that can, writes.
TEST_F(RecordsStore, AFailingWriteKeepsTheOldFile) {
    {
        Records_store store;
        store.add_game("map3", Record_mode::solo, 7, 40, 300'000);
        ASSERT_TRUE(store.save());
    }
    const std::string old = read(path());
    LogCapture log;
    Records_store store;
    for (const WriteStep step : {WriteStep::create_temp, WriteStep::write_temp}) {
        store.add_game("map3", Record_mode::solo, 8, 1, 1);
        fail_text_writes_for_tests(step, step == WriteStep::create_temp ? EMFILE : ENOSPC);
        EXPECT_FALSE(store.save());
        fail_text_writes_for_tests(WriteStep::none, 0);
        EXPECT_EQ(read(path()), old) << "the old file is whole";
    }
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "[RECORDS] Impossible d'écrire records.json : Too many open files",
                  "[RECORDS] Impossible d'écrire records.json : No space left on device"}));
    EXPECT_TRUE(store.save());
    EXPECT_EQ(Records_store().get("map3", Record_mode::solo).best_round, 8);
    EXPECT_EQ(Records_store().get("map3", Record_mode::solo).games, 3);
}

// The map selection shows each map's best round beside its button, clear of every button.
TEST(MapRecords, EachMapShowsItsBestRoundBesideItsButton) {
    test::setup();
    test::OwnGameDir own;
    {
        Records_store store;
        store.add_game(std::string(MAP_TABLE[1].code), Record_mode::solo, 6, 30, 90'000);
        store.add_game(std::string(MAP_TABLE[2].code), Record_mode::coop_host, 3, 5, 9'000);
        ASSERT_TRUE(store.save());
    }
    Map screen(1280, 720);
    ASSERT_EQ(screen.best_labels.size(), MAP_TABLE.size());
    EXPECT_FALSE(screen.best_labels[0]);
    EXPECT_FALSE(screen.best_labels[2]) << "a co-op record is not the single player's";
    ASSERT_TRUE(screen.best_labels[1]);
    const Rect b = screen.buttons[1].rect;
    const Image& label = screen.best_labels[1];
    const Rect at(b.right() + 24, b.centery() - label.height() / 2, label.width(), label.height());
    EXPECT_LE(at.right(), screen.width);
    for (const Button& other : screen.buttons) EXPECT_FALSE(at.colliderect(other.rect));
    screen.frame();
    test::save_screen("maps_with_record");
}
