/*
 * Checks that media start-up succeeds without an audio driver, leaving one warning, and that with
 * dummy drivers it can be repeated, or redone after a shutdown, with nothing logged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/log.h"
#include "engine/window.h"

using namespace mirelune;

// Each case runs in a child process, since SDL starts once per process; the
// child's exit code says whether every condition held.
namespace {
// The driver variables are set before init_media because SDL reads them as it starts. One warning
// in a one-line log rules out any other message.
[[noreturn]] void start_without_audio() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    const bool ok = init_media();
    int warns = 0;
    for (const auto& l : log.lines()) warns += l.rfind("[WARN] ", 0) == 0;
    Window::instance().open(320, 200, false);
    const bool good = ok && !audio_available() && warns == 1 && log.lines().size() == 1 &&
                      Window::instance().is_open();
    std::exit(good ? 0 : 1);
}

// The size is printed to stderr because that is where EXPECT_EXIT looks for its pattern.
[[noreturn]] void start_with_drivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    const bool ok = init_media() && init_media();  // idempotent
    const auto size = Window::desktop_size();
    std::fprintf(stderr, "desktop %dx%d\n", size.first, size.second);
    shutdown_media();
    const bool again = init_media();
    std::exit(ok && again && audio_available() && log.lines().empty() && size.first > 0 ? 0 : 1);
}
}  // namespace

// The empty pattern matches any stderr text, so the exit code alone decides.
TEST(MediaDeathTest, NoAudioDeviceMeansSilentPlayAndOneWarning) {
    EXPECT_EXIT(start_without_audio(), ::testing::ExitedWithCode(0), "");
}

TEST(MediaDeathTest, WorkingDriversStartQuietly) {
    EXPECT_EXIT(start_with_drivers(), ::testing::ExitedWithCode(0), "desktop [0-9]+x[0-9]+");
}
