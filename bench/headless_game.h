#pragma once
// Set-up shared by the benchmarks that build whole game screens: dummy video and
// audio (unless the caller chose drivers), the build's game directory, no frame
// limiter, a clock that moves only when told (16 ms a frame: 60 frames per second)
// and input that never comes, as if nobody sat at the keys.
#include <cstdlib>

#include "engine/clock.h"
#include "engine/input.h"
#include "engine/paths.h"
#include "engine/window.h"

namespace bench_headless {

inline mirelune::ManualClock& clock_16() {
    static mirelune::ManualClock c(1);
    return c;
}

// One display frame at 60 frames a second: the clock on to the next tick of the world.
inline void next_frame() {
    static int64_t frames = 0;
    using mirelune::Tick_clock;
    clock_16().advance(Tick_clock::ms_of(frames + 1) - Tick_clock::ms_of(frames));
    ++frames;
}

inline void setup_once() {
    static bool ready = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        mirelune::init_media();
        mirelune::set_game_dir(MIRELUNE_GAME_DIR);
        mirelune::FrameLimiter::set_enabled(false);
        mirelune::set_game_clock(&clock_16());
        static mirelune::ScriptedInputSource no_input;
        mirelune::set_input_source(&no_input);
        return true;
    }();
    (void)ready;
}

}  // namespace bench_headless
