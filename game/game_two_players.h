#pragma once
// A single-player game that a second player may join on the same screen: a short Start on a
// pad that does not play brings in player 2, and from then on the co-op rules hold (the
// zombies hunt the nearest living player, a dead player waits for the next round, the game is
// over when both are dead), the camera keeps both in view and player 2 has his own HUD. Until
// someone joins it is exactly the single-player game.
#include <memory>
#include <optional>
#include <string>

#include "game/couch_banner.h"
#include "game/couch_pads.h"
#include "game/game.h"
#include "world/shared_view.h"

namespace mirelune {

class GameTwoPlayers : public Game {
  public:
    GameTwoPlayers(int width = 1280, int height = 720,
                   const std::optional<std::string>& map_code = std::string(DEFAULT_MAP));
    ~GameTwoPlayers() override;

    // Window pixels kept between a player and the edge of the shared view.
    static constexpr int VIEW_MARGIN = 48;
    static constexpr const char* UNPLUGGED_TEXT = "Manette du joueur 2 débranchée";
    static constexpr const char* PLUG_BACK_TEXT =
        "Rebranchez-la (ou appuyez sur Start sur une autre)";
    static constexpr const char* LEAVE_OUT_TEXT = "Continuer sans le joueur 2";

    bool two_players() const { return player2 != nullptr; }
    // Player 2 comes in with the pad at `pad` (what a short Start on it does).
    void join(int pad);
    // Player 2 is left out: his avatar leaves the map.
    void leave_player2_out();
    // The panel shown while player 2's pad is unplugged, and its button.
    bool waiting_for_pad() const { return waiting_for_pad_; }
    Rect leave_out_button() const;

    // Player 2's seat: what Game keeps for player 1, kept here for him.
    struct Seat {
        int weapon_index = 0;
        bool dead = false;
        bool show_buy_prompt = false;
        std::string buy_prompt_weapon;
        int buy_prompt_price = 0;
        std::string buy_prompt_mode = "buy";
        bool show_tool_prompt = false, show_perks_prompt = false;
        int flash = 0;
        int64_t prev_health = 100;
        int64_t regen_timer = 0;
        double aim_x = 1.0, aim_y = 0.0;
        PlayerCommand command;  // his last tick's, and where he stood when it came
        Vec2 aim_from;
        int prev_flash = 0;
        bool prev_dead = false;
        std::vector<ActiveEffect> effects;  // his invincibility
    };
    std::shared_ptr<Player> player2;
    Seat seat2;
    Couch_pads couch;
    Couch_banner banner;
    bool joined_once = false;

    // Game's steps, extended.
    void handle_input() override;
    void late_update() override;
    void update_round() override;
    void check_player_death() override;
    void award_kill_points(const Bullet& bullet) override;
    void _on_shot(const Bullet& shot, const Weapon& weapon) override;
    std::vector<Zombie_target> zombie_targets() override;
    Record_mode record_mode() const override;
    void _paused_input() override;
    void draw_pause() const override;
    void _read_pad() override;
    void _pad_feedback() override;
    void draw_hud() const override;

    // Player 2's centre on the window.
    std::pair<int, int> player2_screen_center() const;
    Shared_view shared_view() const;

  private:
    // Player 2's seat and player 1's trade places: Game's one-player steps then act for him.
    void _swap_seat();
    void _player2_input();
    void _player2_after_update();
    void _player2_pickups();
    void _keep_in_view(Player& mover, const Player& other);
    void _retarget_zombies();
    void _read_couch(bool may_join);
    void _draw_player2() const;
    void _draw_unplugged() const;

    bool waiting_for_pad_ = false;
    bool seat_swapped_ = false;
    bool told_how_to_join_ = false;  // Game's one-player steps act for player 2 now
    Font p2_label_font_, p2_small_font_;
};

}  // namespace mirelune
