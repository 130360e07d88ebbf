#pragma once
// The screen loop: owns the one current screen, runs it, and builds the next
// one from the code it left. Screens are made by a factory so the flow can be
// tested without opening real screens.
#include <memory>
#include <string>
#include <utility>

#include "ui/screen.h"
#include "ui/translation.h"

namespace mirelune {

struct Size {
    int w = 1280, h = 720;
    bool operator==(const Size&) const = default;
};

class ScreenFactory {
  public:
    virtual ~ScreenFactory() = default;
    virtual std::unique_ptr<Screen> menu(Size s) = 0;
    virtual std::unique_ptr<Screen> map(Size s) = 0;
    virtual std::unique_ptr<Screen> map_host(Size s, std::shared_ptr<NetworkManager> network,
                                             bool is_host) = 0;
    virtual std::unique_ptr<Screen> settings(Size s) = 0;
    // `network` is the host transport of a lobby to take up again (its code stays), or null
    // for a new one.
    virtual std::unique_ptr<Screen> host_lobby(Size s, std::shared_ptr<NetworkManager> network) = 0;
    virtual std::unique_ptr<Screen> join_lobby(Size s) = 0;
    virtual std::unique_ptr<Screen> game(Size s, const std::string& map_code) = 0;
    // map_code may be absent (the game then loads its fallback map).
    virtual std::unique_ptr<Screen> game_multiplayer(
        Size s, std::shared_ptr<NetworkManager> network, bool is_host,
        const std::optional<std::string>& map_code) = 0;
    // A replay of `path`; Escape leaves to the screen `leave_to`. A file that cannot be played
    // gives the main menu, telling why.
    virtual std::unique_ptr<Screen> replay(Size s, const std::string& path, int leave_to) {
        (void)path;
        (void)leave_to;
        return menu(s);
    }
    // Whether the transport is still connected (the code 6 rule).
    virtual bool network_connected(const NetworkManager& network) = 0;
};

// The stored resolution when it fits the desktop in both directions, else 1280 x 720.
Size compute_menu_size(Size desktop);

// The next screen for the code the finished screen left, or nullptr for -1. A notice the
// finished screen left is handed to the next one.
std::unique_ptr<Screen> build_next_screen(Screen& finished, Size menu_size, ScreenFactory& factory);

// What the main menu says when a co-op game could not start because the partner had gone.
inline constexpr const char* NOTICE_CLIENT_GONE = N_("Le joueur 2 a quitt\xC3\xA9 la partie.");
inline constexpr const char* NOTICE_HOST_GONE = N_("Le host a quitt\xC3\xA9 la partie.");

// Runs screens from the main menu (or from `first`) until one leaves -1.
void run_screen_loop(ScreenFactory& factory, Size desktop, std::unique_ptr<Screen> first = nullptr);

// The factory of the real game screens.
std::unique_ptr<ScreenFactory> make_game_screen_factory();

}  // namespace mirelune
