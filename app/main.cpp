// Entry point: starts the media layer and runs the screen loop.
#include <SDL2/SDL.h>

#include <exception>

#include "app/screen_flow.h"
#include "engine/errors.h"
#include "engine/log.h"
#include "engine/window.h"

int main(int, char**) {
    using namespace mirelune;
    try {
        if (!init_media()) return 1;
        const auto [dw, dh] = Window::desktop_size();
        auto factory = make_game_screen_factory();
        run_screen_loop(*factory, Size{dw, dh});
        factory.reset();
        shutdown_media();
        return 0;
    } catch (const AssetError& e) {
        log_line(e.what());
    } catch (const std::exception& e) {
        log_line(std::string("[ERROR] ") + e.what());
    }
    shutdown_media();
    return 1;
}
