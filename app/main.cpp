// Entry point: starts the media layer and runs the screen loop.
#include <SDL2/SDL.h>

#include <exception>
#include <iostream>

#include "app/command_line.h"
#include "app/screen_flow.h"
#include "engine/errors.h"
#include "engine/log.h"
#include "engine/window.h"
#include "ui/settings_location.h"

int main(int argc, char** argv) {
    using namespace mirelune;
    if (auto status = handle_command_line(argc, argv, MIRELUNE_VERSION, std::cout, std::cerr))
        return *status;
    try {
        if (!init_media()) return 1;
        settings_manager::log_settings_path();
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
