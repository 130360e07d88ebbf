// The command line: no option plays, --help and --version print and stop,
// anything else prints the usage on stderr and stops with status 2.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

using mirelune::handle_command_line;

namespace {

// An empty status means the game should start; a number is the exit status to stop with. The two
// streams are kept apart so that a test can tell which one was written to.
struct Outcome {
    std::optional<int> status;
    std::string out, err;
};

Outcome run(std::vector<const char*> args) {
    // The program name takes place 0, as in a real argv, so callers list only the options. The
    // vector is a copy, and the caller's stays as it was.
    args.insert(args.begin(), "mirelune");
    std::ostringstream out, err;
    Outcome r;
    // The array has no closing null pointer, so the count is its only bound.
    r.status = handle_command_line(static_cast<int>(args.size()), args.data(), "9.8", out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

}  // namespace

TEST(CommandLine, NoOptionPlays) {
    const Outcome r = run({});
    EXPECT_FALSE(r.status.has_value());
    // The joined text is empty only if both streams are.
    EXPECT_EQ(r.out + r.err, "");
}

TEST(CommandLine, HelpAndVersionPrintOnStdoutAndStop) {
    for (const char* opt : {"--help", "-h"}) {
        const Outcome r = run({opt});
        EXPECT_EQ(r.status, 0) << opt;
        // Searching backwards from position 0 can match only there, so this tests that the output
        // starts with the usage line.
        EXPECT_EQ(r.out.rfind("Usage: mirelune", 0), 0u) << r.out;
        // Each action on one line with its key and its controller button.
        for (const auto& [key, button] : {std::pair{"Z Q S D", "left stick or D-pad"},
                                          {"left mouse button", "right trigger"},
                                          {"mouse wheel", "left / right shoulder"},
                                          {"  R  ", "X (west)"},
                                          {"  E  ", "A (south)"},
                                          {"F1", "Back"},
                                          {"Escape", "Start, held for one second"}}) {
            // The first match decides the line, which is why the single letters R and E are
            // searched with spaces around them: a bare letter could match inside an earlier word.
            const size_t at = r.out.find(key);
            ASSERT_NE(at, std::string::npos) << key << "\n" << r.out;
            const size_t eol = r.out.find('\n', at);
            // If the line is the last and has no newline, eol is npos and substr simply runs to
            // the end of the text.
            EXPECT_NE(r.out.substr(at, eol - at).find(button), std::string::npos)
                << key << " / " << button << "\n"
                << r.out;
        }
        EXPECT_EQ(r.err, "");
    }
    const Outcome v = run({"--version"});
    EXPECT_EQ(v.status, 0);
    // The version is the "9.8" that run() passes in.
    EXPECT_EQ(v.out, "mirelune 9.8\n");
}

TEST(CommandLine, ReplayAndVerifyNameTheFileToPlay) {
    // replay and verify are compared only in rows whose status is empty.
    struct Case {
        std::vector<const char*> args;
        std::optional<int> status;
        std::optional<std::string> replay;
        bool verify;
    };
    // The two options work in either order, but --verify needs a --replay, and --replay needs a
    // file name that is not empty.
    for (const Case& c :
         {Case{{"--replay", "a.mrep"}, std::nullopt, "a.mrep", false},
          Case{{"--replay", "b.mrep", "--verify"}, std::nullopt, "b.mrep", true},
          Case{{"--verify", "--replay", "c"}, std::nullopt, "c", true},
          Case{{"--verify"}, 2, std::nullopt, false}, Case{{"--replay"}, 2, std::nullopt, false},
          Case{{"--replay", ""}, 2, std::nullopt, false}}) {
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "mirelune");
        std::ostringstream out, err;
        // A new Launch for each row keeps one row's file or flag from showing up in the next.
        mirelune::Launch launch;
        const auto status =
            handle_command_line(static_cast<int>(args.size()), args.data(), "9", out, err, &launch);
        EXPECT_EQ(status, c.status) << args.back();
        if (status) {
            EXPECT_NE(err.str().find("Usage: mirelune"), std::string::npos) << err.str();
            continue;
        }
        EXPECT_EQ(launch.replay, c.replay);
        EXPECT_EQ(launch.verify, c.verify);
    }
    const Outcome help = run({"--help"});
    EXPECT_NE(help.out.find("--replay FILE --verify"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("replays/ beside settings.json"), std::string::npos) << help.out;
}

TEST(CommandLine, AnythingElseGivesTheUsageOnStderrAndStatus2) {
    // The wrong argument stands last in each row, because the message check below looks for
    // args.back() in quotes. The --help row shows that a valid option does not hide a bad one
    // after it.
    for (std::vector<const char*> args : {std::vector<const char*>{"--fullscreen"},
                                          {"play"},
                                          {"--help", "--bogus"},
                                          {"--version="},
                                          {""}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Usage: mirelune"), std::string::npos) << r.err;
        // For the empty argument this looks for two quotes with nothing between them.
        EXPECT_NE(r.err.find(std::string("'") + args.back() + "'"), std::string::npos) << r.err;
    }
}
