/*
 * Opens the one shared window at the stored size or in full screen, and pauses the program with
 * SDL_Delay unless a hook has been set to take the pause instead.
 */
#include "ui/screen_window.h"

#include <SDL2/SDL.h>

#include <utility>

#include "ui/settings_manager.h"

namespace mirelune {

namespace {
std::function<void(int)>& pause_hook() {
    static std::function<void(int)> hook;
    return hook;
}
}  // namespace

Window& open_screen_window(const std::string& caption) {
    Window& win = Window::instance();
    const auto [w, h] = settings_manager::get_window_size();
    win.open(w, h, settings_manager::get_fullscreen(), caption);
    win.set_caption(caption);
    return win;
}

void screen_pause(int ms) {
    if (pause_hook()) {
        pause_hook()(ms);
        return;
    }
    SDL_Delay(static_cast<Uint32>(ms));
}

void set_screen_pause_hook(std::function<void(int)> hook) {
    // An empty function takes the hook away and brings SDL_Delay back.
    pause_hook() = std::move(hook);
}

}  // namespace mirelune
