#pragma once
// What every screen does to the window: open it by the window rule, and pause after a click.
#include <functional>
#include <string>

#include "engine/window.h"

namespace mirelune {

// The window rule every screen constructor follows: full screen at the
// desktop size when the stored "fullscreen" is on, else 1280 x 720, whatever
// size the caller asked for. The screen then lays itself out on
// Window::instance().width() / height().
Window& open_screen_window(const std::string& caption = "Mirelune");

// Blocks the whole program for `ms` (the pause after a menu click, which
// keeps one press from also firing a button of the next screen). Tests
// install a hook to see the pause without waiting for it.
void screen_pause(int ms);
void set_screen_pause_hook(std::function<void(int)> hook);

}  // namespace mirelune
