#pragma once
// The screen contract: `run` blocks until the screen is done and leaves a
// code in `next_screen` (-1 quit, 0 menu, 1 game, 2 maps, 3 settings,
// 4 host lobby, 5 join lobby, 6 co-op game, 7 maps for the co-op host, 8 a replay).
// `run` is a loop over `frame()`, so tests can step a screen by hand.
// It lives with the screens, not in engine/, because the routing fields carry
// a network connection from a lobby to the co-op game.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/clock.h"

namespace mirelune {

class NetworkManager;

class Screen {
  public:
    virtual ~Screen() = default;

    void run() {
        FrameLimiter limiter;
        while (running) {
            limiter.wait(60);
            frame();
        }
    }
    // One pass of the screen's loop: input, update, draw, present.
    virtual void frame() = 0;

    bool running = true;
    int next_screen = 0;
    // Read by the entry point when it builds the next screen.
    std::optional<std::string> selected_map;
    std::shared_ptr<NetworkManager> network;
    std::optional<bool> is_host;
    // The file a replay screen (code 8) plays.
    std::optional<std::string> replay_file;
    // Why this screen left, when the player must be told (the partner is gone): a short French
    // line that the entry point hands to the next screen.
    std::optional<std::string> notice;

    // Shows a line handed over from the screen before for a moment; a screen with no place for
    // one ignores it.
    virtual void show_notice(const std::string& /*text*/) {}
    // How long a handed-over line stays on screen.
    static constexpr int64_t NOTICE_MS = 4000;
};

}  // namespace mirelune
