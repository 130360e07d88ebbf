// The factory of the real screens, used by the entry point.
#include <ctime>

#include "app/screen_flow.h"
#include "engine/log.h"
#include "game/game.h"
#include "game/game_multiplayer.h"
#include "game/game_two_players.h"
#include "game/replay_game.h"
#include "net/network_host.h"
#include "net/network_manager.h"
#include "ui/host_lobby.h"
#include "ui/join_lobby.h"
#include "ui/map.h"
#include "ui/menu.h"
#include "ui/replay_store.h"
#include "ui/settings.h"

namespace mirelune {
namespace {

// Builds the concrete screens behind the ScreenFactory interface, so that code using the factory
// needs none of their headers. It holds no state: each call makes a new screen and hands its
// ownership to the caller.
class GameScreenFactory : public ScreenFactory {
  public:
    std::unique_ptr<Screen> menu(Size s) override { return std::make_unique<Menu>(s.w, s.h); }
    std::unique_ptr<Screen> map(Size s) override { return std::make_unique<Map>(s.w, s.h); }
    std::unique_ptr<Screen> map_host(Size s, std::shared_ptr<NetworkManager> network,
                                     bool is_host) override {
        // The same Map class as the single-player one, here also given a share of the connection
        // and the host's role.
        return std::make_unique<Map>(s.w, s.h, std::move(network), is_host);
    }
    std::unique_ptr<Screen> settings(Size s) override {
        return std::make_unique<Settings>(s.w, s.h);
    }
    std::unique_ptr<Screen> host_lobby(Size s, std::shared_ptr<NetworkManager> network) override {
        // The lobby takes the host type, while the interface passes the base class. The cast
        // shares ownership with the original pointer and gives null if the manager is not a
        // NetworkHost.
        return std::make_unique<HostLobby>(s.w, s.h,
                                           std::dynamic_pointer_cast<NetworkHost>(network));
    }
    std::unique_ptr<Screen> join_lobby(Size s) override {
        return std::make_unique<JoinLobby>(s.w, s.h);
    }
    // The game is built before recording is set up, because the recording's path uses the map code
    // held in the game's own info.
    std::unique_ptr<Screen> game(Size s, const std::string& map_code) override {
        // A second pad may join any single-player game.
        auto game = std::make_unique<GameTwoPlayers>(s.w, s.h, map_code);
        // Every single-player game is recorded; one that cannot be is played all the same.
        game->record_to(Replay_store().new_path(std::time(nullptr), game->info.code));
        return game;
    }
    std::unique_ptr<Screen> replay(Size s, const std::string& path, int leave_to) override {
        Replay_reader reader = Replay_reader::open(path);
        // The refusal is asked for before the reader is moved into the game, as the reader must
        // not be used after that.
        if (const std::optional<std::string> why = Replay_game::refusal(reader)) {
            log_line("[REPLAY] " + *why);
            // A refused replay still yields a screen: the menu, showing the reason that was also
            // logged.
            auto menu = this->menu(s);
            menu->show_notice(*why);
            return menu;
        }
        auto replay = std::make_unique<Replay_game>(std::move(reader), leave_to);
        replay->_log_start(path);
        return replay;
    }
    std::unique_ptr<Screen> game_multiplayer(Size, std::shared_ptr<NetworkManager> network,
                                             bool is_host,
                                             const std::optional<std::string>& map_code) override {
        // The requested size is ignored: a co-op game is made at 1280 by 720 whatever the caller's
        // window measures.
        auto game =
            std::make_unique<GameMultiplayer>(1280, 720, std::move(network), is_host, map_code);
        // The host's world is the game: his is recorded (the joiner's shows it).
        if (is_host) game->record_to(Replay_store().new_path(std::time(nullptr), game->info.code));
        return game;
    }
    bool network_connected(const NetworkManager& network) override { return network.connected(); }
};

}  // namespace

// The class above is local to this file, so other code obtains it through this function and sees
// just the interface.
std::unique_ptr<ScreenFactory> make_game_screen_factory() {
    return std::make_unique<GameScreenFactory>();
}

}  // namespace mirelune
