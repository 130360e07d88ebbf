#pragma once
// For the real-window drivers: the game's own screen factory, remembering which screen runs now,
// so that a driver can act on each screen in turn.
#include <memory>
#include <optional>
#include <string>

#include "app/screen_flow.h"

namespace mirelune::test {

enum class Kind { None, Menu, Map, Settings, Game, Other };

// The real factory, remembering which screen runs now.
class WatchingFactory : public ScreenFactory {
  public:
    explicit WatchingFactory(std::unique_ptr<ScreenFactory> real) : real_(std::move(real)) {}
    Kind kind = Kind::None;
    Screen* screen = nullptr;
    int visits = 0;  // screens built so far

    std::unique_ptr<Screen> menu(Size s) override { return seen(Kind::Menu, real_->menu(s)); }
    std::unique_ptr<Screen> map(Size s) override { return seen(Kind::Map, real_->map(s)); }
    std::unique_ptr<Screen> map_host(Size s, std::shared_ptr<NetworkManager> n, bool h) override {
        return seen(Kind::Other, real_->map_host(s, std::move(n), h));
    }
    std::unique_ptr<Screen> settings(Size s) override {
        return seen(Kind::Settings, real_->settings(s));
    }
    std::unique_ptr<Screen> host_lobby(Size s, std::shared_ptr<NetworkManager> n) override {
        return seen(Kind::Other, real_->host_lobby(s, std::move(n)));
    }
    std::unique_ptr<Screen> join_lobby(Size s) override {
        return seen(Kind::Other, real_->join_lobby(s));
    }
    std::unique_ptr<Screen> game(Size s, const std::string& code) override {
        return seen(Kind::Game, real_->game(s, code));
    }
    std::unique_ptr<Screen> game_multiplayer(Size s, std::shared_ptr<NetworkManager> n, bool h,
                                             const std::optional<std::string>& code) override {
        return seen(Kind::Other, real_->game_multiplayer(s, std::move(n), h, code));
    }
    bool network_connected(const NetworkManager& n) override { return real_->network_connected(n); }

  private:
    std::unique_ptr<Screen> seen(Kind k, std::unique_ptr<Screen> s) {
        kind = k;
        screen = s.get();
        ++visits;
        return s;
    }
    std::unique_ptr<ScreenFactory> real_;
};

}  // namespace mirelune::test
