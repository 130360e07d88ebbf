/*
 * Checks how JSON and text files are written and read back, how log lines reach the console, and
 * how the game directory is found. The file tests work in temporary folders of their own and
 * compare exact bytes, error texts, permissions and the names left behind. Three settings belong
 * to the whole process: the simulated write failure, the log window and the game directory. The
 * tests that change them set them again before they end, so that later tests are not affected.
 * Where a state cannot be undone, such as a mount or the console's encoding, the work is done in a
 * child process that answers through its exit code.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/errors.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "tests/support/test_support.h"

using namespace mirelune;
using mirelune::test::TempDir;

namespace {
// Reads raw bytes without any conversion. A file that cannot be opened gives an empty string, the
// same as an empty file, so the comparisons are made with text that is not empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

// The exact text is fixed: keys stay in the order of insertion, the indent is two spaces, empty
// containers stay on one line, and 1.0 keeps its decimal so that it reads back as a fraction.
// Characters beyond ASCII become escapes. One above U+FFFF needs two: U+1F600 less 0x10000 is
// 0xF600, whose upper ten bits give d83d and lower ten de00.
TEST(JsonDump, PrettyFormByteForByte) {
    ojson v = ojson::object();
    v["resolution"] = "1280x720";
    v["fullscreen"] = false;
    v["volume"] = 0.5;
    v["whole"] = 1.0;
    v["name"] = "Éloïse ☃ 😀";
    // A list of pairs that start with a string becomes an object, while the plain numbers given to
    // "list" below become an array.
    v["keys"] = {{"up", 122}, {"left", 113}};
    v["empty"] = ojson::object();
    v["none"] = ojson::array();
    v["list"] = {1, 2};
    const std::string expected =
        "{\n"
        "  \"resolution\": \"1280x720\",\n"
        "  \"fullscreen\": false,\n"
        "  \"volume\": 0.5,\n"
        "  \"whole\": 1.0,\n"
        "  \"name\": \"\\u00c9lo\\u00efse \\u2603 \\ud83d\\ude00\",\n"
        "  \"keys\": {\n"
        "    \"up\": 122,\n"
        "    \"left\": 113\n"
        "  },\n"
        "  \"empty\": {},\n"
        "  \"none\": [],\n"
        "  \"list\": [\n"
        "    1,\n"
        "    2\n"
        "  ]\n"
        "}";
    EXPECT_EQ(dump_json_pretty(v), expected);
    EXPECT_EQ(dump_json_pretty(ojson::object()), "{}");
    // Bytes that are not UTF-8 are replaced, not thrown.
    EXPECT_EQ(dump_json_pretty(ojson("a\xff")), "\"a\\ufffd\"");
}

TEST(JsonRead, KeepsKeyOrderAndRejectsBadFilesQuietly) {
    TempDir tmp;
    auto v = read_json_file(tmp.write("ok.json", R"({"zeta": 1, "alpha": {"b": 2, "a": 3}})"));
    ASSERT_TRUE(v);
    std::vector<std::string> keys;
    for (auto it = v->begin(); it != v->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha"}));
    EXPECT_EQ((*v)["alpha"].begin().key(), "b");
    // Writing the value out again shows that the order is kept at the inner level as well.
    EXPECT_EQ(dump_json_pretty(*v),
              "{\n  \"zeta\": 1,\n  \"alpha\": {\n    \"b\": 2,\n    \"a\": 3\n  }\n}");

    // Whatever is wrong, a missing file, cut or foreign text, an empty file or a folder, the
    // answer is an empty result and not an exception.
    EXPECT_FALSE(read_json_file(tmp.file("missing.json")));
    EXPECT_FALSE(read_json_file(tmp.write("cut.json", R"({"volume": 0.)")));
    EXPECT_FALSE(read_json_file(tmp.write("text.json", "volume=3")));
    EXPECT_FALSE(read_json_file(tmp.write("empty.json", "")));
    EXPECT_FALSE(read_json_file(tmp.path())) << "a folder";
    EXPECT_TRUE(read_json_file(tmp.write("list.json", "[1, 2]"))) << "any JSON value";
}

// The depth is the largest number of brackets open at once. In the third text the object, its
// array, the object inside and its empty array make 4. An escaped quote does not end a string, so
// the bracket after it does not count, and closing brackets without an opening one do not push the
// count below zero.
TEST(JsonRead, NestingDepthSkipsStringsAndStopsEarly) {
    const std::pair<std::string, int> cases[] = {
        {"1", 0},
        {"[]", 1},
        {R"({"a": [1, {"b": []}], "c": {}})", 4},
        {R"("[[[")", 0},
        {R"(["\"[", "\\", []])", 2},
        {"]]]][", 1},
        {"[[[", 3},  // unclosed: still counted
    };
    for (const auto& [text, depth] : cases) EXPECT_EQ(json_nesting_depth(text, 100), depth) << text;
    // Counting stops at the first level past the limit, so 100000 brackets with a limit of 32 give
    // 33 and not the true depth.
    EXPECT_EQ(json_nesting_depth(std::string(100000, '['), 32), 33);
}

// A file from outside is looked at before it is parsed: too long, it is not
// read; nested too deep, it is not parsed.
TEST(JsonRead, BoundedReadRefusesLongAndDeepFiles) {
    TempDir tmp;
    // The outer object is the first level and the brackets are the others: deep(8) is one brace
    // and seven brackets, exactly at the limit used below.
    const auto deep = [](int levels) {
        return "{\"a\": " + std::string(size_t(levels - 1), '[') +
               std::string(size_t(levels - 1), ']') + "}";
    };
    struct Case {
        std::string name, text;
        JsonRefusal refusal;
    };
    // The limits are 1000 bytes and 8 levels. 998 spaces and two brackets make exactly 1000 bytes
    // and pass; one more space makes 1001 and is refused. The row with many brackets inside a
    // string has a true depth of 1.
    const Case cases[] = {
        {"fits", R"({"a": [1]})", JsonRefusal::none},
        {"at the size limit", "[" + std::string(998, ' ') + "]", JsonRefusal::none},
        {"one byte over", "[" + std::string(999, ' ') + "]", JsonRefusal::too_large},
        {"at the depth limit", deep(8), JsonRefusal::none},
        {"one level deeper", deep(9), JsonRefusal::too_deep},
        {"brackets in a string", R"(["[[[[[[[[[[[["])", JsonRefusal::none},
        {"cut off", R"({"a": )", JsonRefusal::invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoundedJson r = read_json_file_bounded(tmp.write("f.json", c.text), 1000, 8);
        EXPECT_EQ(r.refusal, c.refusal);
        // A value is there exactly when nothing was refused, so a caller may test either one.
        EXPECT_EQ(r.value.has_value(), c.refusal == JsonRefusal::none);
        // The size is filled in for a refused file too, including one that was too long to read.
        EXPECT_EQ(r.size, c.text.size());
    }
    EXPECT_EQ(read_json_file_bounded(tmp.file("missing.json"), 1000, 8).refusal,
              JsonRefusal::unreadable);
    EXPECT_EQ(read_json_file_bounded(tmp.path(), 1000, 8).refusal, JsonRefusal::unreadable);
    // A pipe in the file's place is refused without waiting for a writer.
    const std::string fifo = tmp.file("pipe.json");
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(read_json_file_bounded(fifo, 1000, 8).refusal, JsonRefusal::unreadable);
    // 200 MB on disk (sparse): refused from its size alone.
    const std::string huge = tmp.write("huge.json", "{}");
    // Growing the file this way writes no data. Its size becomes 209715200 bytes against a limit
    // of 65536.
    std::filesystem::resize_file(huge, 200u << 20);
    const BoundedJson r = read_json_file_bounded(huge, 64 * 1024, 32);
    EXPECT_EQ(r.refusal, JsonRefusal::too_large);
    EXPECT_EQ(r.size, 200u << 20);
}

TEST(JsonRead, RequiredFilesThrowNamingTheFile) {
    TempDir tmp;
    const std::string missing = tmp.file("weapons.json");
    const std::string bad = tmp.write("perks.json", "{\"1\": ");
    // One file does not exist and the other is cut off after its first key. Both have to give the
    // same kind of error, with the path as a field and inside the message.
    for (const auto& path : {missing, bad}) {
        try {
            load_json_required(path);
            ADD_FAILURE() << path;
        } catch (const AssetError& e) {
            EXPECT_EQ(e.file(), path);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
    // A sound file goes through the same function, so the errors above come from the files and not
    // from the call.
    EXPECT_EQ(load_json_required(tmp.write("b.json", R"({"x": [1]})"))["x"][0], 1);
}

TEST(WriteTextFile, WritesReplacesAndReportsRefusals) {
    TempDir tmp;
    const std::string path = tmp.file("settings.json");
    std::string err;
    ASSERT_TRUE(write_text_file(path, "{\n  \"a\": 1\n}", &err)) << err;
    EXPECT_EQ(slurp(path), "{\n  \"a\": 1\n}");
    ASSERT_TRUE(write_text_file(path, "{}", &err));
    EXPECT_EQ(slurp(path), "{}");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << "no temporary left behind";

    // Read-only: refused (even for a superuser), old content kept.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    err.clear();
    EXPECT_FALSE(write_text_file(path, "new", &err));
    EXPECT_EQ(err, "Permission denied");
    EXPECT_EQ(slurp(path), "{}");
    // The refused save must not have changed the mode either: the owner still has no write
    // permission.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);

    err.clear();
    EXPECT_FALSE(write_text_file(tmp.file("no/such/dir/x.json"), "x", &err));
    EXPECT_EQ(err, "No such file or directory");
    EXPECT_FALSE(write_text_file(tmp.path(), "x", &err)) << "a folder";
    EXPECT_FALSE(err.empty());
    // A caller that does not want the reason may pass null, and the failure still comes back as
    // false.
    EXPECT_FALSE(write_text_file(tmp.file("no/x"), "x", nullptr)) << "error pointer is optional";
}

namespace {
// Files in `dir`, temporaries included.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    // A directory gives its entries in no fixed order, so they are sorted before a comparison.
    // Subfolders are listed by name but not entered.
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

// A link in the file's place leads nowhere: the read refuses it, the save replaces the link by the
// file and leaves its target as it was.
TEST(WriteTextFile, ALinkInTheFilesPlaceIsNeitherReadNorWrittenThrough) {
    TempDir tmp;
    const std::string target = tmp.write("elsewhere/mine.json", "{\"a\": 1}");
    // A mode unlike the usual default lets the last check notice a save that changed the target's
    // permissions as well as its content.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const std::string path = tmp.file("settings.json");
    std::filesystem::create_symlink(target, path);
    const BoundedJson read = read_json_file_bounded(path, 1024, 8);
    EXPECT_FALSE(read.value);
    EXPECT_EQ(read.refusal, JsonRefusal::unreadable);
    // The error number tells a link from a missing file: ELOOP for the link, ENOENT when nothing
    // is there.
    EXPECT_EQ(read.error, ELOOP);
    EXPECT_EQ(read_json_file_bounded(tmp.file("none.json"), 1024, 8).error, ENOENT);
    std::string err;
    ASSERT_TRUE(write_text_file(path, "{}", &err)) << err;
    // is_symlink() looks at the entry itself without following it, so this proves that the link is
    // gone and a regular file stands in its place.
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(slurp(path), "{}");
    EXPECT_EQ(slurp(target), "{\"a\": 1}");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
}

// A game killed while saving leaves its temporary: the next start removes those of games that
// are gone, and nothing else.
TEST(WriteTextFile, StaleTemporariesOfGamesThatAreGoneAreRemovedAtStart) {
    TempDir tmp;
    // A child that has ended and been waited for gives a process number that was real and now
    // belongs to no one. Without the wait it would remain as a zombie, which still counts as an
    // existing process. It leaves by _exit(), so it runs none of the test program's cleanup.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // The parent of the test runs on while the test does, so its number stands for a game that is
    // still open.
    const std::string dead = std::to_string(gone), alive = std::to_string(::getppid());
    const std::string outside = tmp.write("elsewhere/keep.txt", "mine");
    // A temporary is named after its file, then the process number, a dash, a counter and ".tmp".
    // The list mixes such names with near misses: an "x" after the number, something after ".tmp",
    // another base file, and the finished file itself.
    for (const std::string& name :
         {"settings.json." + dead + "-0.tmp", "settings.json." + dead + "-17.tmp",
          "settings.json." + std::to_string(::getpid()) + "-3.tmp",
          "records.json." + dead + "-2.tmp", "settings.json." + alive + "-1.tmp",
          "settings.json." + dead + "x-1.tmp", "settings.json." + dead + "-1.tmp.old",
          "notes.json." + dead + "-0.tmp", std::string("settings.json")})
        tmp.write(name, "{}");
    // A link and a folder with fitting names must both stay, since only regular files are removed.
    std::filesystem::create_symlink(outside, tmp.file("settings.json." + dead + "-5.tmp"));
    std::filesystem::create_directory(tmp.file("settings.json." + dead + "-6.tmp"));
    // The three are the two left by the dead process and the one with the caller's own number. The
    // file of the living parent is not counted.
    EXPECT_EQ(remove_stale_temporaries(tmp.path(), "settings.json"), 3);
    EXPECT_EQ(remove_stale_temporaries(tmp.path(), "records.json"), 1);
    std::vector<std::string> left = names_in(tmp.path());
    std::vector<std::string> expected = {"elsewhere",
                                         "notes.json." + dead + "-0.tmp",
                                         "settings.json",
                                         "settings.json." + alive + "-1.tmp",
                                         "settings.json." + dead + "-1.tmp.old",
                                         "settings.json." + dead + "-5.tmp",
                                         "settings.json." + dead + "-6.tmp",
                                         "settings.json." + dead + "x-1.tmp"};
    // The process numbers differ from run to run and so does the order of the names, so the
    // expected list is sorted like the real one.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(slurp(outside), "mine");
}

// The only copy is never truncated: a temporary that cannot be made or written
// fails the save, and the old file stays whole with nothing left beside it.
TEST(WriteTextFile, AFailedTemporaryKeepsTheOldFileWhole) {
    struct Case {
        WriteStep step;
        int err;
    };
    // Two steps can fail, making the temporary and filling it, each with two different errors. The
    // error text must come through unchanged in every case.
    for (const Case c : {Case{WriteStep::create_temp, ENOSPC}, Case{WriteStep::create_temp, EMFILE},
                         Case{WriteStep::write_temp, ENOSPC}, Case{WriteStep::write_temp, EIO}}) {
        SCOPED_TRACE(std::strerror(c.err));
        TempDir tmp;
        const std::string path = tmp.write("settings.json", "{\n  \"master_volume\": 70\n}");
        // A mode narrower than the usual default, so that the check after the second save can see
        // whether the new file took it over.
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        fail_text_writes_for_tests(c.step, c.err);
        std::string err;
        const bool written = write_text_file(path, "{}", &err);
        // The simulated failure holds for the whole process. It is switched off before the first
        // check, because an ASSERT that fails leaves the test at once and would otherwise leave it
        // on.
        fail_text_writes_for_tests(WriteStep::none, 0);
        EXPECT_FALSE(written);
        EXPECT_EQ(err, std::strerror(c.err));
        EXPECT_EQ(slurp(path), "{\n  \"master_volume\": 70\n}");
        // Only the old file may be in the folder: a temporary that was created and then failed to
        // fill must have been removed.
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});
        // The next save goes through and keeps the file's mode.
        ASSERT_TRUE(write_text_file(path, "{}", &err)) << err;
        EXPECT_EQ(slurp(path), "{}");
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});
    }
}

// The same on a real file system with no inode left, where one can be mounted
// (a private mount namespace in a child process, so nothing outlives the test).
TEST(WriteTextFile, NoFreeInodeKeepsTheOldFileWhole) {
    TempDir tmp;
    const std::string mnt = tmp.file("small");
    std::filesystem::create_directory(mnt);
    // Text still waiting in the output buffers would be copied by fork() and could be printed
    // twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The new namespace keeps the mount away from the rest of the system, and making the whole
        // tree private stops it from spreading back. All three calls need special rights, so a
        // failure here exits with 77, which the parent turns into a skipped test.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m,nr_inodes=16") != 0)
            ::_exit(77);
        const std::string path = mnt + "/settings.json";
        const std::string old = "{\n  \"fullscreen\": true\n}";
        // The old file has to be saved first, while the small file system still has inodes to
        // give.
        if (!write_text_file(path, old, nullptr)) ::_exit(2);
        // Each empty file takes one inode and no data, so the limit of 16 is soon reached. Any
        // error other than ENOSPC means that something else went wrong and has its own exit code.
        for (int i = 0;; ++i) {  // use up every inode
            const int fd =
                ::open((mnt + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0600);
            if (fd < 0) {
                if (errno != ENOSPC) ::_exit(3);
                break;
            }
            ::close(fd);
        }
        std::string err;
        // The old file needs no new inode, but the temporary does. The save must therefore fail,
        // and must not fall back on writing over the old file.
        if (write_text_file(path, "{}", &err)) ::_exit(4);
        if (err != std::strerror(ENOSPC)) ::_exit(5);
        if (slurp(path) != old) ::_exit(6);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    // From here on the code names the check that failed: 2 for the first save, 3 for filling the
    // file system, 4 for a save that should have failed, 5 for the error text and 6 for the old
    // content.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a tmpfs here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the step numbers in the child";
}

TEST(Log, OneFlushedLinePerCallAndNestedCaptures) {
    LogCapture outer;
    ::testing::internal::CaptureStdout();
    log_line("[GAME] first");
    {
        LogCapture inner;
        log_line("[NET] second");
        EXPECT_EQ(inner.lines(), (std::vector<std::string>{"[NET] second"}));
    }
    log_line("[WARN] third");
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Captures only listen: all three lines still reach the console, each ended by a newline and
    // in the order of the calls.
    EXPECT_EQ(out, "[GAME] first\n[NET] second\n[WARN] third\n");
    // The outer capture also has the line logged while the inner one was active.
    EXPECT_EQ(outer.lines().size(), 3u) << "an inner capture does not end the outer one";
    EXPECT_TRUE(outer.contains("[NET] sec"));
    EXPECT_FALSE(outer.contains("fourth"));
    outer.clear();
    EXPECT_TRUE(outer.lines().empty());
}

// A stranger who knocks thousands of times a second gets a few lines, then one count a window.
TEST(Log, RepeatedLinesOfAKindAreCountedOncePastTheirBurst) {
    set_log_window_for_tests(std::chrono::milliseconds(200));
    LogCapture log;
    // One kind gets 5000 lines and the other every second turn, 2500. The first argument names the
    // kind, so lines that differ in their text are still counted together.
    for (int i = 0; i < 5000; ++i) {
        log_limited("[NET] refus", "[NET] refus depuis 127.0.0.1:" + std::to_string(i));
        if (i % 2 == 0) log_limited("[NET] autre", "[NET] autre " + std::to_string(i));
    }
    std::vector<std::string> lines = log.lines();
    // The lambda holds lines by reference, so after the list is read again below it counts in the
    // new one.
    const auto count = [&](const std::string& part) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        });
    };
    EXPECT_EQ(count("[NET] refus depuis"), LOG_BURST);
    EXPECT_EQ(count("[NET] autre "), LOG_BURST) << "each kind has its own count";
    EXPECT_EQ(count("de plus"), 0);
    // Once the window is over, the next line of any kind brings the counts with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    log_line("[GAME] rien a voir");
    lines = log.lines();
    // Five lines of the burst went out, so 5000 - 5 = 4995 are reported for the first kind and
    // 2500 - 5 = 2495 for the second.
    EXPECT_EQ(count("[NET] refus ... et 4995 de plus en 200 ms"), 1);
    EXPECT_EQ(count("[NET] autre ... et 2495 de plus en 200 ms"), 1);
    // The counts are written before the line that brought them, which therefore stays last.
    EXPECT_EQ(lines.back(), "[GAME] rien a voir");
    // A new window begins with a new burst.
    log_limited("[NET] refus", "[NET] refus depuis 127.0.0.1:1");
    EXPECT_EQ(log.lines().back(), "[NET] refus depuis 127.0.0.1:1");
    // Ends the 200 ms window, which would otherwise remain in force for the tests that follow.
    set_log_window_for_tests(std::chrono::milliseconds(0));
}

TEST(Log, AsciiFallbackReplacesEachCharacterOnce) {
    // One character gives one question mark however many bytes it has: two for é, three for €,
    // four for the emoji. The literal with the cut sequence is split in two because the compiler
    // would otherwise read the A as another hex digit of the escape.
    const std::pair<std::string, std::string> cases[] = {
        {"[SETTINGS] Impossible d'écrire", "[SETTINGS] Impossible d'?crire"},
        {"a€b", "a?b"},
        {"😀!", "?!"},
        {"\x80x", "?x"},  // stray continuation byte
        {"\xC3"
         "A",
         "?A"},  // cut sequence: the next character survives
        {"end\xE2\x82", "end?"},
        {"plain", "plain"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ascii_fallback(in), out) << in;
}

namespace {
// In a fresh process (the console's set is read once): logs one line under the
// given locale and exits 0 when stdout received exactly `expected`.
[[noreturn]] void log_under_locale(const char* locale, const std::string& line,
                                   const std::string& expected) {
    // The locale has to be set before the first line is logged, since the encoding is not looked
    // at again afterwards.
    setenv("LC_ALL", locale, 1);
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    // Anything still in the buffer goes to the old output now; after dup2() it would end up in the
    // pipe and spoil the comparison.
    std::fflush(stdout);
    dup2(fds[1], 1);
    log_line(line);
    // Both writing ends must be closed, this one and its copy on descriptor 1. Then read() returns
    // 0 if nothing was written, instead of waiting for ever.
    close(fds[1]);
    close(1);
    char buf[256];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    // The test for a negative count comes first, so a failed read never becomes a huge length.
    std::exit(n >= 0 && std::string(buf, size_t(n)) == expected ? 0 : 1);
}
}  // namespace

TEST(LogDeathTest, ConsoleEncodingDecidesWhatIsWritten) {
    // In this style the child starts the test program anew instead of continuing as a copy of it,
    // so nothing has yet asked for the console's encoding.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string line = "[SETTINGS] Impossible d'écrire settings.json : Permission denied";
    EXPECT_EXIT(log_under_locale("C", line,
                                 "[SETTINGS] Impossible d'?crire settings.json : Permission "
                                 "denied\n"),
                ::testing::ExitedWithCode(0), "");
    // Where the console takes UTF-8 the line passes unchanged, with only the newline added.
    EXPECT_EXIT(log_under_locale("C.UTF-8", line, line + "\n"), ::testing::ExitedWithCode(0), "");
}

TEST(Paths, GameDirOverrideWithoutTrailingSlash) {
    const std::string saved = game_dir();
    EXPECT_FALSE(saved.empty());
    EXPECT_NE(saved.back(), '/');
    set_game_dir("/opt/mirelune/");
    EXPECT_EQ(game_dir(), "/opt/mirelune");
    // The folder is kept without its last slash and game_path() puts in exactly one, so there is
    // no double slash in the result.
    EXPECT_EQ(game_path("assets/map/gdt/map.tmx"), "/opt/mirelune/assets/map/gdt/map.tmx");
    // The game directory is shared by the whole process, and the next test relies on finding the
    // default again.
    set_game_dir(saved);
}

TEST(Paths, DefaultIsTheExecutablesFolder) {
    // This file never calls setup(), so nothing has pointed the game directory elsewhere.
    const std::string exe = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    // Both sides are resolved to their real path, so a link or another spelling of the same folder
    // does not count as a difference.
    EXPECT_EQ(std::filesystem::canonical(game_dir()).string(), exe);
}
