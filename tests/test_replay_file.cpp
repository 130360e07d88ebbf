// The replay file on its own: what is written reads back the same, and a file from outside
// (another format, cut short, damaged, with lengths that lie) ends the reading with one line,
// the ticks before the problem still readable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>

#include "engine/log.h"
#include "world/replay_file.h"

using namespace mirelune;
namespace fs = std::filesystem;

namespace {

// The command is worked out from the tick and the player alone, so the reading side can call this
// again and compare without keeping what was written. Player 0 at tick 14 gets move_x = (2 + 0) %
// 3 - 1 = 1. The walk stays within -1 to 1, as decode_command demands, and the thirds in aim_x
// give fractions that rounding on the way would change.
PlayerCommand command_of(int64_t t, int player) {
    PlayerCommand c;
    c.move_x = float((t / 7 + player) % 3 - 1);
    c.move_y = float((t / 11) % 3 - 1);
    c.aim_x = 400.0f + float(t % 97) / 3.0f + float(player);
    c.aim_y = 250.5f - float(t % 41);
    c.fire_held = (t / 30) % 2 == 0;
    c.fire_pressed = t % 30 == 0;
    c.reload = t % 200 == 5;
    c.interact = t % 333 == 1;
    c.slot_change = t % 500 == 3 ? int8_t(1) : t % 500 == 9 ? int8_t(-1) : int8_t(0);
    c.absent = player == 1 && t % 400 < 40;  // a second player who comes and goes
    return c;
}

// The mode follows the number of players, and the seed's eight bytes all differ, so bytes written
// or read in the wrong order would not compare equal.
Replay_header header_of(int players) {
    Replay_header h;
    h.game_version = "1.2.3";
    h.map = "dotb";
    h.mode = players == 2 ? "coop_host" : "solo";
    h.seed = 0x0123456789abcdefull;
    h.start_date = 1798000000;
    h.players = players;
    return h;
}

// A file of `ticks` ticks with a hash each period and, when `end`, its end record.
std::string write_file(const fs::path& path, int players, int64_t ticks, bool end = true) {
    {
        // The inner block closes the recorder before the file is read back below.
        Replay_recorder rec(path.string(), header_of(players));
        EXPECT_TRUE(rec.ok());
        for (int64_t t = 1; t <= ticks; ++t) {
            // Both commands are built even for one player: add_tick takes a bare pointer, and the
            // header's player count says how many commands belong to a tick.
            PlayerCommand cmds[2] = {command_of(t, 0), command_of(t, 1)};
            rec.add_tick(t, cmds);
            if (t % REPLAY_HASH_EVERY == 0) rec.add_hash(t, uint64_t(t) * 31);
        }
        // Without this record a reader reports the file as cut, even when all its ticks are there.
        if (end) rec.finish(Replay_end{ticks, Replay_end_reason::game_over, 4, 37, 1250, 99});
    }
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// What one reading gave, up to where it stopped. commands_match also turns false on a wrong hash,
// so it stands for all the content handed out before the end or the problem.
struct Read_result {
    int64_t ticks = 0;
    bool commands_match = true;
    int hashes = 0;
    Replay_reader::Status status = Replay_reader::Status::reading;
    std::string error;
    bool has_header = false;
};

// Reads from memory, so a test can damage the bytes without another file. next() returns false for
// a whole, a cut and a bad file alike; only the status, taken after the loop, tells them apart.
Read_result read_all(const std::string& bytes) {
    Replay_reader r(std::make_unique<std::istringstream>(bytes));
    Read_result out;
    out.has_header = r.has_header();
    std::vector<PlayerCommand> cmds;
    while (r.next(cmds)) {
        ++out.ticks;
        // The index in cmds is the player's number, so two players' commands swapped within a tick
        // count as a mismatch.
        for (size_t p = 0; p < cmds.size(); ++p)
            if (!(cmds[p] == command_of(r.tick(), int(p)))) out.commands_match = false;
        if (const auto h = r.hash_at(r.tick())) {
            ++out.hashes;
            // The same made-up hash as write_file stores, the tick times 31: it is not the hash of
            // any world, as the file format only has to carry it.
            if (*h != uint64_t(r.tick()) * 31) out.commands_match = false;
        }
    }
    out.status = r.status();
    out.error = r.error();
    return out;
}

class ReplayFile : public ::testing::Test {
  protected:
    // The test's name in the path keeps one test's files away from another's. GoogleTest has
    // already set the current test when the fixture is built, so the name can be read here.
    fs::path dir = fs::temp_directory_path() /
                   ("mirelune_replay_file_" +
                    std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    // remove_all deletes a symbolic link itself and not what it points to, so the link and pipe
    // tests can leave theirs here.
    void TearDown() override { fs::remove_all(dir); }
};

}  // namespace

TEST_F(ReplayFile, WritesAndReadsBackEveryTickHashAndTheEnd) {
    // Two players double the commands in a tick and bring in the absent flag, which command_of
    // sets for player 1 in ticks 1 to 39, then 400 to 439, and so on.
    for (int players : {1, 2}) {
        const std::string bytes = write_file(dir / "a.mrep", players, 1900);
        Replay_reader r(std::make_unique<std::istringstream>(bytes));
        ASSERT_TRUE(r.has_header()) << r.error();
        EXPECT_EQ(r.header(), header_of(players));
        const Read_result got = read_all(bytes);
        EXPECT_EQ(got.ticks, 1900);
        EXPECT_TRUE(got.commands_match);
        // Hashes fall at ticks 600, 1200 and 1800; the 100 ticks after the last one bring none.
        EXPECT_EQ(got.hashes, 3);
        EXPECT_EQ(got.status, Replay_reader::Status::complete) << got.error;
        EXPECT_TRUE(got.error.empty());
        std::vector<PlayerCommand> c;
        // The end record comes after all the ticks, so this reader has to be run through to its
        // last tick before end() is asked for.
        while (r.next(c)) {
        }
        ASSERT_TRUE(r.end());
        EXPECT_EQ(*r.end(), (Replay_end{1900, Replay_end_reason::game_over, 4, 37, 1250, 99}));
    }
}

TEST_F(ReplayFile, WhatIsPlayedIsOnDiskAtEachSecondBeforeTheGameEnds) {
    // The recorder still open (the game running, or killed now): every whole second is there.
    Replay_recorder rec((dir / "live.mrep").string(), header_of(1));
    for (int64_t t = 1; t <= 150; ++t) {
        const PlayerCommand c = command_of(t, 0);
        rec.add_tick(t, &c);
    }
    // rec is still in scope and finish() has not been called, so this sees only what the recorder
    // has already handed to the file.
    std::ifstream f(dir / "live.mrep", std::ios::binary);
    const Read_result got = read_all(std::string(std::istreambuf_iterator<char>(f), {}));
    // 150 ticks are two whole seconds of 60 and 30 ticks over; those 30 still wait in the
    // recorder.
    EXPECT_EQ(got.ticks, 120);
    EXPECT_TRUE(got.commands_match);
    EXPECT_EQ(got.status, Replay_reader::Status::cut);
    EXPECT_NE(got.error.find("coup"), std::string::npos) << got.error;
}

TEST_F(ReplayFile, HostileFilesEndWithOneLineAndKeepTheTicksBefore) {
    const std::string good = write_file(dir / "g.mrep", 1, 1300);
    // Twelve fixed bytes, the header's text, then 4 closing bytes. The text's length is in bytes
    // 10 and 11, low byte first: 0x50 and 0x00 would give 12 + 80 + 4 = 96. The casts to uint8_t
    // keep a byte above 127 from counting as negative.
    const size_t header_len = 12 + (size_t(uint8_t(good[10])) | size_t(uint8_t(good[11])) << 8) + 4;
    // Overwrites four bytes in place, low byte first as the file stores numbers, so everything
    // after them keeps its position.
    const auto le32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
    };
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> change;
        Replay_reader::Status status;
        // A range, since a cut or a flip at half the bytes need not fall at half the ticks. Half
        // of 1300 is 650, and ticks come back by whole records of 60, so 480 to 720 allows from 8
        // to 12 records.
        int64_t min_ticks, max_ticks;  // ticks still read
        const char* says;              // a piece of the line
    };
    const Case cases[] = {
        {"not a replay", [](const std::string&) { return std::string("{\"volume\": 3}"); },
         Replay_reader::Status::bad, 0, 0, "pas un replay"},
        {"empty", [](const std::string&) { return std::string(); }, Replay_reader::Status::bad, 0,
         0, "pas un replay"},
        {"another format version",
         [](std::string s) {
             // Byte 8 holds the format's number. The message must name the format, so it is looked
             // at before the header's checksum, which another format might lay out differently.
             s[8] = 2;
             return s;
         },
         Replay_reader::Status::bad, 0, 0, "format 2"},
        {"header byte flipped",
         [&](std::string s) {
             // Byte 14 is the third of the header's text, which starts at 12; the format and the
             // length stay right and only the content is off.
             s[14] ^= 0x20;
             return s;
         },
         Replay_reader::Status::bad, 0, 0, "En-t"},
        {"header length huge",
         [](std::string s) {
             // The length now reads 65535, and the reader must stop on the header without giving a
             // tick.
             s[10] = char(0xff);
             s[11] = char(0xff);
             return s;
         },
         Replay_reader::Status::bad, 0, 0, "En-t"},
        {"cut in the header", [&](const std::string& s) { return s.substr(0, header_len - 3); },
         Replay_reader::Status::bad, 0, 0, "en-t"},
        {"cut in the middle", [](const std::string& s) { return s.substr(0, s.size() / 2); },
         Replay_reader::Status::cut, 480, 720, "coup"},
        {"cut before the end record",
         [](const std::string& s) { return s.substr(0, s.size() - 10); },
         Replay_reader::Status::cut, 1300, 1300, "coup"},
        {"byte flipped in the commands",
         [&](std::string s) {
             // The damaged record must be dropped whole: commands_match is checked for this case
             // too, so none of its altered ticks may be handed out before the damage is noticed.
             s[s.size() / 2] ^= 0x01;
             return s;
         },
         Replay_reader::Status::bad, 480, 720, "endommag"},
        {"a record's length runs past the end of the file",
         [&](std::string s) {
             // 20000 is within what the reader accepts as a length, so it is the end of the file
             // that stops it, and the status is cut, not bad.
             le32(s, header_len + 9, 20000);  // the first record's payload length
             return s;
         },
         Replay_reader::Status::cut, 0, 0, "coup"},
        {"a record's length past any record",
         [&](std::string s) {
             // Here the length itself is refused, before the reader looks for that many bytes: bad
             // with its own message, where the case above gives cut.
             le32(s, header_len + 9, 0x7fffffff);
             return s;
         },
         Replay_reader::Status::bad, 0, 0, "hors limites"},
        {"a record's tick count huge",
         [&](std::string s) {
             // The count sits 5 bytes into the record, just before the payload length. 0xffffffff
             // is 4294967295, or -1 if taken as signed, and must be refused either way.
             le32(s, header_len + 5, 0xffffffff);
             return s;
         },
         Replay_reader::Status::bad, 0, 0, "hors limites"},
        {"commands past the end of the game",
         [&](const std::string& s) { return s + s.substr(header_len, 60); },
         Replay_reader::Status::bad, 1300, 1300, "suivent la fin"},
        {"unknown record", [](std::string s) { return s.insert(s.size() - 30, "Z"); },
         Replay_reader::Status::bad, 1200, 1300, "inconnu"},
    };
    for (const Case& c : cases) {
        const Read_result got = read_all(c.change(good));
        EXPECT_EQ(got.status, c.status) << c.what << ": " << got.error;
        EXPECT_GE(got.ticks, c.min_ticks) << c.what;
        EXPECT_LE(got.ticks, c.max_ticks) << c.what;
        EXPECT_TRUE(got.commands_match) << c.what;
        EXPECT_NE(got.error.find(c.says), std::string::npos) << c.what << ": " << got.error;
    }
}

// A pipe given as a replay would hold the game for good; a link in a new file's place would lead
// the recording out of its folder.
TEST_F(ReplayFile, APipeIsRefusedAtOnceAndALinkIsNeverWrittenThrough) {
    const fs::path fifo = dir / "pipe.mrep";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits until someone opens it for writing. The call runs
    // on its own thread so that such a wait fails the test after 10 seconds and does not hang the
    // run.
    auto opening = std::async(std::launch::async, [&] { return Replay_reader::open(fifo); });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the blocked open go
        // FAIL leaves the function, and the future of a std::async task waits for that task when
        // destroyed, so the pipe has to be released before this line.
        FAIL() << "opening a pipe waited for a writer";
    }
    const Replay_reader r = opening.get();
    EXPECT_FALSE(r.has_header());
    EXPECT_NE(r.error().find("pas un fichier ordinaire"), std::string::npos) << r.error();

    const fs::path outside = dir / "outside.mrep";
    const fs::path link = dir / "link.mrep";
    // The link's target does not exist: an ordinary open that creates files would follow the link
    // and make it there.
    fs::create_symlink(outside, link);
    {
        LogCapture log;
        Replay_recorder rec(link.string(), header_of(1));
        EXPECT_FALSE(rec.ok());
    }
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(ReplayFile, ARecorderThatCannotWriteSaysSoOnceAndTheGameGoesOn) {
    LogCapture log;
    Replay_recorder rec((dir / "no such folder" / "a.mrep").string(), header_of(1));
    EXPECT_FALSE(rec.ok());
    // 200 ticks pass three whole seconds, so a recorder that tried and complained at each write
    // would log more than the one line expected below.
    for (int64_t t = 1; t <= 200; ++t) {
        const PlayerCommand c = command_of(t, 0);
        rec.add_tick(t, &c);
    }
    rec.add_hash(200, 1);
    rec.finish(Replay_end{});
    EXPECT_FALSE(fs::exists(dir / "no such folder"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("[REPLAY]"), std::string::npos) << log.lines()[0];
}

TEST_F(ReplayFile, CommandsOutOfTheirRangeAreRefused) {
    uint8_t b[REPLAY_COMMAND_BYTES];
    PlayerCommand c = command_of(3, 0);
    encode_command(c, b);
    ASSERT_TRUE(decode_command(b));
    EXPECT_EQ(*decode_command(b), c);
    // Each change is made to a fresh copy of the valid bytes, so a refusal comes from that change
    // alone.
    const auto with = [&](auto change) {
        uint8_t x[REPLAY_COMMAND_BYTES];
        std::copy(b, b + REPLAY_COMMAND_BYTES, x);
        change(x);
        return decode_command(x).has_value();
    };
    EXPECT_TRUE(with([](uint8_t* x) { x[0] |= 0x80; }));      // an empty slot's (its own flag)
    EXPECT_FALSE(with([](uint8_t* x) { x[0] |= 32 | 64; }));  // next and previous at once
    EXPECT_FALSE(with([](uint8_t* x) { x[4] = 0x7f, x[3] = 0xc0; }));  // a NaN in the walk
    // Bytes 1 to 4 are move_x as a little-endian float. At tick 3 it is -1, 0xbf800000; with 0x40
    // as its top byte it becomes 0x40800000, which is 4.
    EXPECT_FALSE(with([](uint8_t* x) { x[4] = 0x40; }));               // walking faster than 1
}

namespace {

// A file whose ticks 5 and 61 carry what a co-op partner did, the acts of tick 61 changed by
// `change` as the recorder writes them.
std::string write_with_acts(const fs::path& path,
                            const std::function<void(std::vector<Link_act>&)>& change = {}) {
    {
        Replay_recorder rec(path.string(), header_of(2));
        for (int64_t t = 1; t <= 100; ++t) {
            std::vector<Link_act> acts;
            if (t == 5) {
                acts.push_back({Link_act_kind::place, 310.25, 96.5, 0, 1});
                acts.push_back({Link_act_kind::shot, 320.0, 110.75, -33.5, 34});
            }
            // Tick 61 is the first of the second record of 60, and tick 5 lies inside the first,
            // so acts are tried on both sides of a record's edge.
            if (t == 61) {
                Link_act taken{Link_act_kind::bonus, 0, 0, 0, 7};
                taken.effect = true;
                Link_act end{Link_act_kind::end};
                end.after = true;
                acts = {taken, end};
                if (change) change(acts);
            }
            // The acts of a tick are given before its commands, and most ticks pass an empty list,
            // which must read back as no acts.
            rec.add_link_acts(t, acts);
            PlayerCommand cmds[2] = {command_of(t, 0), command_of(t, 1)};
            rec.add_tick(t, cmds);
        }
        rec.finish(Replay_end{100, Replay_end_reason::left, 1, 0, 0, 5});
    }
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST_F(ReplayFile, APartnersActsComeBackOnTheirTicksAndHostileOnesAreRefused) {
    Replay_reader r(std::make_unique<std::istringstream>(write_with_acts(dir / "acts.mrep")));
    std::vector<PlayerCommand> cmds;
    std::map<int64_t, std::vector<Link_act>> seen;
    while (r.next(cmds))
        if (auto acts = r.link_acts_at(r.tick()); !acts.empty()) seen[r.tick()] = acts;
    EXPECT_EQ(r.status(), Replay_reader::Status::complete) << r.error();
    // Exactly ticks 5 and 61: an act that slid to a neighbouring tick would add or move an entry.
    ASSERT_EQ(seen.size(), 2u);
    // These coordinates are exact in binary (110.75, -33.5), so comparing them with == is sound.
    EXPECT_EQ(seen[5][1], (Link_act{Link_act_kind::shot, 320.0, 110.75, -33.5, 34}));
    ASSERT_EQ(seen[61].size(), 2u);
    EXPECT_TRUE(seen[61][0].effect);
    EXPECT_TRUE(seen[61][1].after);

    // What no game writes stops the reading where it stands.
    const std::pair<const char*, std::function<void(std::vector<Link_act>&)>> hostile[] = {
        {"no such act", [](auto& a) { a[0].kind = static_cast<Link_act_kind>(9); }},
        {"a point that is no number", [](auto& a) { a[0].x = std::nan(""); }},
        {"a point far off any map", [](auto& a) { a[0].y = 1e300; }},
        {"a value past any the game holds", [](auto& a) { a[0].value = int64_t(1) << 50; }},
    };
    // The recorder itself writes these values, so the file is well formed around them and it is
    // the reader's limits on an act that must stop it.
    for (const auto& [what, change] : hostile) {
        const Read_result got = read_all(write_with_acts(dir / "bad.mrep", change));
        EXPECT_EQ(got.status, Replay_reader::Status::bad) << what;
        // The hostile act belongs to tick 61, so nothing after that tick may come out.
        EXPECT_LE(got.ticks, 61) << what;
        EXPECT_NE(got.error.find("hors limites"), std::string::npos) << what << ": " << got.error;
    }
}
