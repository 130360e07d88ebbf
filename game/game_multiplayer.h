#pragma once
// The co-op game screen on both machines. The host runs the whole simulation with the client's
// avatar as a second target and streams "state"; the client moves its own player, reports
// "input" and its shots, and shows the world the host describes.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "actors/zombie_entity.h"
#include "game/game.h"
#include "game/remote_player.h"
#include "game/visual_zombie.h"
#include "net/coop_messages.h"
#include "net/network_manager.h"
#include "net/rejoin.h"

namespace mirelune {

class GameMultiplayer : public Game {
  public:
    static constexpr int SYNC_INTERVAL = 3;  // frames between "state" / "input" messages
    static constexpr int64_t PERK_NOTICE_MS = 4000;
    // Once nobody can play any more (the partner gone and, on the host, its own player dead;
    // on the client nobody runs the world), the game is over this long after.
    static constexpr int64_t PARTNER_GONE_GAME_OVER_MS = 5000;
    // A host who plays on alone sees the whole panel this long, then one line of it, so that
    // it hides little of the map.
    static constexpr int64_t PARTNER_PANEL_FULL_MS = 6000;
    // Death animations alive at once on the client. Only bullets leave death entries, each
    // player fires at most one a frame and an animation lasts 30 frames: 60 at most, doubled.
    static constexpr size_t MAX_DEATH_ANIMS = 128;
    // Power-ups the client shows. One drops per ten bullet kills (at most two a frame) and lies
    // 30 seconds: 360 at most.
    static constexpr size_t MAX_SHOWN_BONUSES = 384;

    GameMultiplayer(int screen_width, int screen_height, std::shared_ptr<NetworkManager> network,
                    bool is_host,
                    const std::optional<std::string>& selected_map = std::string(DEFAULT_MAP));
    ~GameMultiplayer() override;

    // Game's frame (at least one tick a frame), with the co-op tick and the co-op picture.
    void _begin_frame() override;
    int _ticks_due() override;
    void step_tick() override;
    void _draw_partner_weapon(Canvas& canvas, const Rect& view, int zoom) const override;
    bool _weapon_shown() const override { return weapon_shown_; }
    bool _start_ring_shown() const override;
    bool _pointer_shown() const override {
        return Game::_pointer_shown() || player_dead || !_remote_player_active;
    }
    void draw_overlays() const override;
    // The host's first wave; the first frame calls it, tests may too.
    void start_coop();
    bool host() const { return is_host.value_or(true); }
    bool net_connected() const { return network && network->connected(); }

    // Replaced and extended operations of Game.
    void _on_leave() override;
    void apply_command(const PlayerCommand& command) override;
    // The world's events as co-op messages: the client's shots, the extractor taken, a boss,
    // a boss killed, a power-up dropped, the partner's kill points.
    void _on_event(const World_event& event) override;
    void update_round() override;
    void draw_hud() const override;
    // The client counts the zombies it shows, and says how far behind it shows the host.
    std::vector<std::string> _debug_lines(std::pair<int, int> player_screen_center) const override;
    // The partner panel's line: the partner's role and his health.
    std::string partner_panel_text(int64_t partner_health) const;
    // The partner panel in the top-right corner, or the top-left one (window pixels), and
    // whether it goes to the left because the partner stands under the right one.
    Rect partner_panel(bool left) const;
    bool partner_panel_left() const;
    void _on_perk_extracted(int perks_id, bool added) override;

    void _process_messages();
    // Host: whether the client's weapon could have fired one more shot now (a magazine at once,
    // then one shot per firing interval); refilled once per frame.
    bool _take_client_shot();
    void _refill_client_shots();
    void _send_state();
    StateMsg _build_state();
    std::string _find_bonus_key(const Bonus& item) const;
    void _show_perk_notification(int perks_id);
    // The notice goes when its time is up (an update step), and is drawn while it lasts.
    void _expire_perk_notification();
    void _draw_perk_notification() const;

    // The partner is gone: the game ends once nobody can play (an update step), and a panel
    // drawn over everything says so and how to leave.
    void _check_partner_gone();
    std::vector<std::string> _partner_gone_lines() const;
    Rect _partner_gone_panel() const;
    void _draw_partner_gone() const;

    // A partner who lost the connection comes back (game_multiplayer_rejoin.cpp).
    bool _rejoin_possible() const;
    // Client: tries the host again while the window lasts, and greets it with the token.
    void _rejoin_step();
    // The avatar back on the map, at `at` when given.
    void _partner_back(std::optional<std::array<double, 2>> at);
    // Host: the transport let the partner back in; his "hello" says where he stands.
    void _on_partner_hello(const HelloMsg& h);

    // Host side.
    void _handle_host_message(const Message& m);
    // What his message did, into the world (and the recording).
    void _link(const Link_act& act);
    // Client side.
    void _handle_client_message(const Message& m);
    void _handle_state(const StateMsg& s);
    void _start_death_animations(const std::vector<DeathEntry>& deaths);
    void _client_update();
    void _sync_visual_zombies(const std::vector<ZombieEntry>& entries);
    // A sprite for `e`, in the sprite group, standing at the entry's position.
    std::shared_ptr<VisualZombie> _new_visual_zombie(const ZombieEntry& e);
    // Type, walking frame and position of `e` on `z`; `glide` moves it smoothly.
    void _show_zombie_entry(VisualZombie& z, const ZombieEntry& e, bool glide);
    std::shared_ptr<const Zombie_frames> _get_visual_zombie_frames(const std::string& type);
    void _sync_client_bonuses(const std::vector<BonusEntry>& entries);
    // Off the map and out of the active list (its id stays wherever the caller keeps it).
    void _take_off_client_bonus(const std::shared_ptr<Bonus>& item);
    void _check_client_bonus_recuperation();
    void _sync_heart(const StateMsg& s);

    // A returning client says nothing before its "hello" has been answered: the host lets in
    // only a connection whose first message is that greeting.
    void _send(Message m) {
        if (network && (host() || _remote_player_active)) network->send(std::move(m));
    }

    int _tick = 0;
    std::optional<std::string> _host_shot_cat;
    bool _remote_player_active = true;
    int64_t _stranded_since =
        -1;  // when nobody could play any more (world time), -1 while some can
    int64_t _partner_lost_at = -1;  // when the lost connection was noticed
    Rejoin_schedule _rejoin;        // client: trying the host again
    bool _rejoin_hello_sent = false;
    bool _rejoin_over = false;  // client: no (more) trying after this loss
    std::shared_ptr<RemotePlayer> remote_player;
    std::string _perk_notif_text;
    int64_t _perk_notif_timer = 0;
    mutable Font _perk_notif_font;  // loaded at the first draw
    CoopTables tables;

    // Client only.
    // The host's "state" stamps: the host's world is drawn on it, a little in the past.
    Net_timeline _state_timeline;
    std::vector<std::shared_ptr<VisualZombie>> _visual_zombies;
    std::map<std::pair<std::string, double>, std::shared_ptr<const Zombie_frames>>
        _zombie_frames_cache;
    std::map<int, std::shared_ptr<Bonus>> _client_bonus_sprites;
    std::set<int> _collected_bonus_ids;
    // The heart this client has just used up, as the host lists it (x, y, perk id): "state"
    // messages built before the host heard "perks_extract" must not put it back.
    std::optional<std::tuple<double, double, int>> _extracted_heart;

    struct ClientFire {
        std::pair<std::string, int> weapon;  // the weapon the limits below are for
        double capacity = 0, per_frame = 0, tokens = -1;
    } _client_fire;

  protected:
    bool weapon_shown_ = true;
    bool stepped_ = false;  // the world has stepped in this tick
    Font _coop_hud_font;
    Font _gone_title_font, _gone_text_font;
};

}  // namespace mirelune
