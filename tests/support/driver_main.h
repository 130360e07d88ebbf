#pragma once
// For the real-window drivers (tests/e2e/*_play.cpp): the lines they write for the calling
// script ("TAG FAIL what" for a step that did not happen, "TAG shot NAME" for a moment it
// photographs) and their main: the game's own screen loop at the desktop's size, with a virtual
// pad and the driver as the input source.
#include <SDL2/SDL.h>

#include <exception>
#include <string>

#include "app/screen_flow.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/window.h"
#include "tests/support/virtual_pad.h"
#include "tests/support/watching_factory.h"

namespace mirelune::test {

inline std::string driver_tag;  // "[PAD]", "[COUCH]"
inline int failures = 0;

inline void fail(const std::string& what) {
    ++failures;
    log_line(driver_tag + " FAIL " + what);
}
inline void shot(const std::string& name) {
    log_line(driver_tag + " shot " + name);
    SDL_Delay(1500);  // the frame stays on screen for the photograph
}

// Plays from the game directory argv[1] (its settings.json is written) when given; 0 when every
// step happened.
template <class Driver>
int run_driver(int argc, char** argv, const std::string& tag) try {
    driver_tag = tag;
    if (argc > 1) set_game_dir(argv[1]);
    if (!init_media()) return 1;
    int status = 1;
    {
        VirtualPad pad;
        WatchingFactory factory(make_game_screen_factory());
        Driver driver(factory, pad);
        set_input_source(&driver);
        const auto [dw, dh] = Window::desktop_size();
        run_screen_loop(factory, Size{dw, dh});
        set_input_source(nullptr);
        status = failures == 0 ? 0 : 1;
        log_line(driver_tag + (failures == 0 ? " all steps done" : " some steps failed"));
    }
    shutdown_media();
    return status;
} catch (const std::exception& e) {
    log_line(driver_tag + " stopped: " + e.what());
    return 1;
}

}  // namespace mirelune::test
