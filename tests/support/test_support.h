#pragma once
// Fixtures shared by every suite: a headless SDL set-up, fake clock and input,
// and temporary folders.
//
//   MIRELUNE_TEST_ENV();                  // once per test file: setup() before any test
//   mirelune::test::setup();              // or call it directly (idempotent)
//   mirelune::test::FakePlatform fake;    // ManualClock + ScriptedInputSource for a scope
//   mirelune::test::TempDir tmp;          // removed with everything in it
//   mirelune::test::wait_until(pred);     // a bounded wait for another thread's work
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "engine/clock.h"
#include "engine/color.h"
#include "engine/input.h"
#include "engine/window.h"

namespace mirelune::test {

// Dummy video and audio drivers, init_media once, the game directory of the
// build (MIRELUNE_GAME_DIR), the frame limiter off. Safe to call many times.
void setup();

class Environment : public ::testing::Environment {
  public:
    void SetUp() override { setup(); }
};

// The build's game directory and the repository root.
std::string game_dir();
std::string source_dir();

// Installs a ManualClock and a ScriptedInputSource for its lifetime, then puts
// back whatever was installed before.
class FakePlatform {
  public:
    explicit FakePlatform(int64_t start_ms = 0);
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    ManualClock clock;
    ScriptedInputSource input;
    // The clock moved on by one display frame at 60 frames a second, each exactly one tick of
    // the world (16, 17, 17 ms...), so a game screen steps once a frame.
    void next_frame() {
        clock.advance(Tick_clock::ms_of(frames_ + 1) - Tick_clock::ms_of(frames_));
        ++frames_;
    }

  private:
    int64_t frames_ = 0;
    Clock* prev_clock_;
    InputSource* prev_input_;
};

// A fresh folder under the system's temporary directory, deleted on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }
    // Writes `bytes` to path()/relative (parent folders created); returns the full path.
    std::string write(const std::string& relative, const std::string& bytes) const;

  private:
    std::string path_;
};

// A private game directory for a test that writes settings.json: the build's
// assets and data linked in, installed as the game directory for its lifetime.
class OwnGameDir {
  public:
    OwnGameDir();
    ~OwnGameDir();
    OwnGameDir(const OwnGameDir&) = delete;
    OwnGameDir& operator=(const OwnGameDir&) = delete;

    TempDir dir;
};

// Polls `pred` every 2 ms until it holds (true) or `limit` has passed (false). The machines that
// run the suites are loaded: wait for the condition, never look once after a fixed sleep.
bool wait_until(const std::function<bool()>& pred,
                std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// False on a machine without an audio device: the game then runs silent.
bool mixer_running();

// Saves what the canvas shows to <build>/screens/<name>.png, for a look by eye.
void save_screen(const std::string& name);

// The game window opened windowed at w x h (re-opened if needed) and its canvas.
Canvas& open_canvas(int w = 1280, int h = 720);

// Colours equal within `tolerance` on every channel (blending rounds).
::testing::AssertionResult ColorNear(const Color& actual, const Color& expected, int tolerance = 2);

}  // namespace mirelune::test

namespace mirelune {
// Readable colours in test failures.
void PrintTo(const Color& c, std::ostream* os);
}  // namespace mirelune

// Registers the environment from a test file (gtest_main owns main()).
#define MIRELUNE_TEST_ENV()                                                    \
    [[maybe_unused]] static ::testing::Environment* const mirelune_test_env_ = \
        ::testing::AddGlobalTestEnvironment(new ::mirelune::test::Environment)
