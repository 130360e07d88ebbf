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
#include "ui/translation.h"
#include "world/shared_view.h"

namespace mirelune {

class GameTwoPlayers : public Game {
  public:
    GameTwoPlayers(int width = 1280, int height = 720,
                   const std::optional<std::string>& map_code = std::string(DEFAULT_MAP),
                   uint64_t world_seed = new_world_seed(), World_mode mode = World_mode::solo);
    ~GameTwoPlayers() override;

    // Window pixels kept between a player and the edge of the shared view.
    static constexpr int VIEW_MARGIN = SHARED_VIEW_MARGIN;
    static constexpr const char* UNPLUGGED_TEXT = N_("Manette du joueur 2 débranchée");
    static constexpr const char* PLUG_BACK_TEXT =
        N_("Rebranchez-la (ou appuyez sur Start sur une autre)");
    static constexpr const char* LEAVE_OUT_TEXT = N_("Continuer sans le joueur 2");

    // A second player plays on this screen (a co-op host's replay holds its partner in slot 1).
    bool two_players() const { return player2 != nullptr && world->plays_here(1); }
    // Player 2 comes in with the pad at `pad` (what a short Start on it does): world slot 1.
    void join(int pad);
    // Player 2 is left out: his avatar leaves the map.
    void leave_player2_out();
    // The panel shown while player 2's pad is unplugged, and its button.
    bool waiting_for_pad() const { return waiting_for_pad_; }
    Rect leave_out_button() const;

    // World slot 1's player, null until he joins.
    std::shared_ptr<Player>& player2;
    // What the screen keeps for him: his damage flash and his pad's feedback, his stick's aim.
    struct Seat {
        int flash = 0;
        double aim_x = 1.0, aim_y = 0.0;
        int prev_flash = 0;
        bool prev_dead = false;
    };
    Seat seat2;
    Couch_pads couch;
    Couch_banner banner;
    bool joined_once = false;

    // Game's steps, extended.
    void _screen_input() override;
    std::vector<PlayerCommand> _tick_commands() override;
    void _on_event(const World_event& event) override;
    void _after_tick() override;
    Record_mode record_mode() const override;
    void _paused_input() override;
    void draw_pause() const override;
    int _pause_variant() const override { return waiting_for_pad_ ? 1 : 0; }
    void _read_pad() override;
    void _pad_feedback() override;
    void draw_hud() const override;

    // Player 2's centre on the window.
    std::pair<int, int> player2_screen_center() const;
    Shared_view shared_view() const;

  private:
    // His pad's command of this tick (standing still while it is not there).
    PlayerCommand _player2_command();
    void _read_couch(bool may_join);
    void _draw_player2() const;
    void _draw_unplugged() const;

    bool waiting_for_pad_ = false;
    bool told_how_to_join_ = false;
    Font p2_label_font_, p2_small_font_;
};

}  // namespace mirelune
