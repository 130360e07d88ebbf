// Entry point: starts the media layer and runs the screen loop.
#include <SDL2/SDL.h>

#include <exception>
#include <iostream>

#include "app/command_line.h"
#include "app/screen_flow.h"
#include "engine/errors.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/window.h"
#include "game/replay_game.h"
#include "ui/settings_location.h"
#include "ui/translation.h"

int main(int argc, char** argv) {
    using namespace mirelune;
    Launch launch;
    if (auto status =
            handle_command_line(argc, argv, MIRELUNE_VERSION, std::cout, std::cerr, &launch))
        return *status;
    try {
        // The rules alone, as fast as they go: no window, no renderer, no sound started.
        if (launch.verify && launch.replay)
            return verify_replay(*launch.replay, std::cout, std::cerr);
        if (!init_media()) return 1;
        settings_manager::log_settings_path();
        // What a game killed while saving left behind.
        for (const char* file : {"settings.json", "records.json"})
            remove_stale_temporaries(settings_manager::settings_dir(), file);
        // The stored language, or the system's on a first start.
        translation::use(translation::startup_language());
        const auto [dw, dh] = Window::desktop_size();
        auto factory = make_game_screen_factory();
        std::unique_ptr<Screen> first;
        if (launch.replay) {
            Replay_reader reader = Replay_reader::open(*launch.replay);
            if (const std::optional<std::string> why = Replay_game::refusal(reader)) {
                std::cerr << "mirelune: " << *why << "\n";
                shutdown_media();
                return 1;
            }
            // Escape leaves the game: it was started for this file.
            auto replay = std::make_unique<Replay_game>(std::move(reader), -1);
            replay->_log_start(*launch.replay);
            first = std::move(replay);
        }
        run_screen_loop(*factory, Size{dw, dh}, std::move(first));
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
