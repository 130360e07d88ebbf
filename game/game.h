#pragma once
// The single-player game screen: owns the world built from the map and runs
// the frame loop. The co-op game derives from it.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actors/bullet.h"
#include "actors/pathfinding.h"
#include "actors/player.h"
#include "actors/round.h"
#include "actors/zombies_global.h"
#include "audio/sound.h"
#include "engine/clock.h"
#include "engine/data_tables.h"
#include "engine/font.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/json_file.h"
#include "engine/map_renderer.h"
#include "engine/map_table.h"
#include "engine/random.h"
#include "engine/tmx.h"
#include "game/death_animation.h"
#include "game/sprite_pictures.h"
#include "game/weapon_view.h"
#include "pickups/bonus_global.h"
#include "pickups/perks_utils.h"
#include "pickups/pickup_world.h"
#include "ui/focus.h"
#include "ui/records_store.h"
#include "ui/screen.h"
#include "ui/tutorial.h"
#include "world/player_command.h"
#include "world/replay_file.h"
#include "world/replay_run.h"
#include "world/world.h"
#include "world/zombie_separation.h"

namespace mirelune {

struct MapInfo {
    std::string code;
    int zoom;
    double sprite_scale;
    int player_layer;
};
// The row of a map code; any other code (or none) gives DEFAULT_MAP.
MapInfo map_info(const std::optional<std::string>& code);

// Zombie kills not yet reported to the co-op client.
struct DeathRecord {
    double x = 0, y = 0;
    std::string type;
    double ss = 1.0;
};

// The flash frame: black (transparent) with four 80-pixel red bands.
Image build_damage_flash(int width, int height);

class Game : public Screen {
  public:
    // The game on `selected_map`, its world's generator seeded with `world_seed` (a replay
    // gives its file's) under the rules of `mode`.
    Game(int screen_width = 1280, int screen_height = 720,
         const std::optional<std::string>& selected_map = std::string(DEFAULT_MAP),
         uint64_t world_seed = new_world_seed(), World_mode mode = World_mode::solo);
    ~Game() override;

    // One frame of the loop (the limiter wait is done by Screen::run): the ticks of the rules
    // that came due (at most Tick_pacer::MAX_TICKS), each on its own poll of the input, then one
    // picture.
    void frame() override;
    // What a frame does first (the first wave, once), and how many ticks it runs: those that
    // came due on the wall clock (the co-op game runs one a frame).
    virtual void _begin_frame();
    virtual int _ticks_due();
    // One tick of the rules, on the input polled for it (`frame_input`): the screen's keys, the
    // world stepped on the players' commands, then what the tick's events ask of the screen.
    virtual void step_tick();
    // The world's events so far, each through _on_event.
    void _handle_events();
    // What an event asks of the screen: sounds, the tutorial's steps, the damage flash, death
    // animations (the co-op game adds its messages).
    virtual void _on_event(const World_event& event);
    // The screen's part of a tick after the world's: the camera, the death animations, the
    // growl of a zombie nearby, the flash fading, the tutorial.
    virtual void _after_tick();
    // Called around each tick (the play harness drives its player and checks the world there).
    std::function<void()> before_tick, after_tick;
    // The first wave; run() calls it before the first frame, tests may too.
    void start();
    bool is_started() const { return started_; }
    // Frames drawn and presented so far (a paused frame that changes nothing presents none).
    int64_t frames_presented() const { return _frames_drawn; }
    void run_game();

    // Frame steps.
    virtual void update_round();
    // The screen's own keys of a tick: leaving, quitting, the debug overlay.
    virtual void _screen_input();
    // Every slot's command of this tick, from the devices (a replay gives its file's).
    virtual std::vector<PlayerCommand> _tick_commands();
    // The rules of slot 0's command: movement, debug weapons, slot change, reload, interaction,
    // then the shot.
    virtual void apply_command(const PlayerCommand& command);
    // Slot 0's command of the last tick that read one, and every slot's (what a recording
    // keeps).
    PlayerCommand _command;
    std::vector<PlayerCommand> _commands;
    // What the co-op partner's machine did before this tick (the host applies and records it).
    std::vector<Link_act> _link_acts;
    // Back to the main menu (Escape, the game-over button): stops what _on_leave stops first.
    void _leave_to_menu();
    // What leaving stops (the single-player music; co-op's connection) and what a screen key
    // does (the debug overlay).
    virtual void _on_leave();
    virtual void _on_key_down(SDL_Keycode key);
    // The world's update, then its events and deaths, outside a whole tick (tools and tests).
    void update();
    void spawn_zombies();
    // The players zombies hunt (the co-op game adds the partner).
    virtual std::vector<Zombie_target> zombie_targets();
    void switch_weapon(int direction);
    Weapon* get_active_weapon();
    std::pair<int, int> get_player_screen_center() const;
    void _separate_zombies();
    // Length of the nudge that splits zombies standing on one point.
    static constexpr double STACK_NUDGE = SEPARATION_STACK_NUDGE;
    void _regen_health();
    void _decay_damage_flash();
    // A damage flash's strength a tick later (each player's flash fades alike).
    static int faded_flash(int alpha) { return std::max(0, alpha - 7); }
    // A zombie's growl, now and then, when one is near the player.
    void _growl();
    void _draw_damage_flash() const;
    // The steps between the world update and the picture: the world's end of tick (bullets,
    // aims, the extractor prompt), then the screen's.
    void late_update();
    // The picture of the world; changes nothing the rules read. Then what lies over it: the
    // game-over screen, the pause (the co-op game adds the waiting and partner-gone panels).
    void draw_frame() const;
    virtual void draw_overlays() const;
    // What the co-op game adds to the picture: the partner's weapon, the player's own hidden
    // from the tick he fell, the Start ring hidden while he waits for his partner's round.
    virtual void _draw_partner_weapon(Canvas& canvas, const Rect& view, int zoom) const;
    virtual bool _weapon_shown() const { return true; }
    virtual bool _start_ring_shown() const { return true; }
    // After drawing: finished death animations and spent bullets leave the lists.
    void _drop_spent();
    // Steps both games share.
    void _update_death_animations();
    void _update_bullets();
    void _aim_weapon();
    void _draw_death_animations(Canvas& canvas, const Rect& view, int zoom) const;
    void _draw_bullets(Canvas& canvas, const Rect& view, int zoom) const;
    void _draw_tool_on_map(Canvas& canvas, const Rect& view, int zoom) const;
    // Slot `i`'s aim: the world point his last command aimed at (a replay's is its file's).
    Vec2 shown_aim(int i) const;
    // The crosshair of every player playing on this screen, in his colour: at the aim when it
    // is in the window, else (a pad's far aim) CROSSHAIR_REACH window pixels out from him.
    static constexpr int CROSSHAIR_REACH = 120;
    void _draw_crosshairs(Canvas& canvas) const;
    // The crosshair's centre in window pixels for slot `i`.
    std::pair<int, int> crosshair_center(int i) const;
    // The system pointer is hidden over the world and shown over the overlays.
    virtual bool _pointer_shown() const { return paused || game_over; }
    // The game-over screen or the pause lies over the world: the prompts and the tutorial hide.
    bool _overlay_shown() const { return paused || game_over; }
    void _show_pointer(bool shown) const;
    mutable int _pointer_state = -1;  // SDL's last setting, -1 before any
    // Headless play (the play harness): frames update the world exactly as drawn ones do, but
    // draw and present nothing.
    bool draw_enabled = true;

    // Combat: the world's, then its events.
    void _check_bullet_hits();
    void del_zombie(const std::shared_ptr<Zombie_entity>& zombie);
    void spawn_bonus(double x, double y);
    int64_t world_ms() const { return world->now_ms(); }

    // Map interactions of slot 0's player: the world's, then their events.
    bool _near_object(double x, double y, double threshold = 30) const;
    void check_tool_recuperation();
    void check_perks_proximity();
    void update_buy_prompt();
    void interact();
    void update_extraction();
    using Extraction_result = World::Extraction_result;
    std::optional<Extraction_result> _finish_extraction();
    bool _holds_perk(int perk_id) const;
    bool _try_resurrection();
    // After a weapon slot is lost: the selected slot in range, the hand on a held weapon.
    void _reseat_weapon_in_hand();
    virtual void check_player_death();
    void _update_health_from_network(int64_t new_health);
    virtual void _on_perk_extracted(int perk_id, bool added);

    // HUD and overlays.
    virtual void draw_hud() const;
    void _draw_prompt(const std::string& text) const;
    void draw_buy_zone_prompt(const std::string& weapon_name, int price) const;
    // The texts of the buy prompt (by `buy_prompt_mode`) and of the heart prompt now.
    std::string buy_prompt_text(const std::string& weapon_name, int price) const;
    std::string perks_prompt_text() const;
    void draw_debug_info(std::pair<int, int> player_screen_center) const;
    // The debug overlay's text lines.
    virtual std::vector<std::string> _debug_lines(std::pair<int, int> player_screen_center) const;
    // What the tutorial banner must leave in view: the prompts shown, the weapon's warning,
    // the debug overlay and the crates the player is near, in window pixels.
    std::vector<Rect> banner_keep_clear() const;
    // The "Back to menu" button of the game-over screen, and whether a press hit it.
    Rect game_over_button() const;
    bool game_over_button_pressed(const std::vector<std::pair<int, int>>& presses) const;
    // The game-over screen's presses of a poll: the mouse's left clicks, the pad's A on the
    // focused button.
    std::vector<std::pair<int, int>> _game_over_presses(const InputSnapshot& in) const;
    void draw_game_over() const;
    void _draw_waiting_for_teammate() const;

    // After the game (game_session.cpp): the records and "Rejouer".
    // Which records this game counts in: solo, or co-op as host or client.
    virtual Record_mode record_mode() const;
    // Once the game is over, once: counts it in the records and keeps the best it had to beat.
    void _record_if_over();
    // Where the records are kept (tests give a file of their own).
    std::string records_path = Records_store::default_path();
    bool recorded = false;
    bool new_record = false;
    int best_round = 0;  // the best round on this map and mode, this game included
    // "Rejouer", beside "Back to menu"; not in co-op over the network.
    bool offers_replay() const { return network == nullptr; }
    Rect replay_button() const;
    bool replay_button_pressed(const std::vector<std::pair<int, int>>& presses) const;
    // A new game on the same map.
    void _play_again();
    // The game-over button the pad's A presses: 0 "Back to menu", 1 "Rejouer".
    FocusRing _over_focus;
    Rect _over_focused_button() const;
    // "Rejouer", the focus outline and the record lines, drawn by draw_game_over.
    void _draw_over_extras() const;
    // One game-over button: its fill (lighter under the mouse), red edge and label.
    void _draw_over_button(const Rect& button, const std::string& label) const;

    // Pause (single player, game_session.cpp): the world is not stepped while it holds.
    bool paused = false;
    void pause();
    void resume();
    // Whether this input asks for the pause: Space (unless it moves), the Pause key, a short
    // press of Start, the window losing the focus or being minimised.
    bool _pause_asked(const InputSnapshot& in);
    // A tick's input while paused: the overlay's buttons, Space, Pause and Start resume,
    // Escape leaves.
    virtual void _paused_input();
    // The settings screen over the paused game, back to the pause when it is left.
    void _open_settings();
    // Start went up before the hold that leaves (tracked on every poll it is given).
    bool _start_tapped(const InputSnapshot& in);
    bool _pause_key(SDL_Keycode key) const;
    static constexpr int PAUSE_BUTTONS = 3;
    Rect pause_button(int i) const;  // 0 "Reprendre", 1 "Settings", 2 "Menu principal"
    virtual void draw_pause() const;
    // Paused, nothing moves but the overlay: the game's last picture is kept as one image, and a
    // frame presents only when what the overlay shows changes (the mouse, the focus, the device,
    // Start's ring, the window), or once a second so that a covered window comes back whole.
    // True when it drew (and the frame is to present).
    bool _draw_paused_picture();
    struct Pause_look {
        int mouse_x = 0, mouse_y = 0, focus = 0, ring = 0, width = 0, height = 0, variant = 0;
        bool pad = false;
        bool operator==(const Pause_look&) const = default;
    };
    // What else the overlay shows (a subclass's own pause screen).
    virtual int _pause_variant() const { return 0; }
    Image _pause_shot;
    Pause_look _pause_shown;
    int64_t _pause_drawn_at = 0;  // wall clock
    FocusRing _pause_focus;
    int64_t _pause_start_since = -1;  // when Start went down (wall clock), -1 when up
    int64_t _paused_at = 0;           // wall clock

    // Recording (game_replay.cpp): every tick's command as the rules applied it (`_command`),
    // the world's hash every REPLAY_HASH_EVERY ticks, and the end once the game is over.
    // Starts recording into `path` (the header from this game); false when it cannot.
    bool record_to(const std::string& path);
    std::unique_ptr<Replay_recorder> recorder;
    // After a tick: its command into the file, the hash each period, the end once over.
    void _record_tick();
    // The end record, after the last tick recorded (a game left before its end closes its file
    // as it is destroyed).
    void _end_recording(Replay_end_reason why);
    Replay_header replay_header() const;
    // The state now as a file's end: tick, round, kills, points, hash.
    Replay_end replay_end(Replay_end_reason why) const;

    // The pad (game_gamepad.cpp): the right stick's last direction and Start's hold, read from
    // each poll; the tick's command from the keyboard and mouse and the pad together (the aim
    // is the pad's while it is the active device, PAD_AIM_REACH world pixels out).
    static constexpr double PAD_AIM_REACH = 100000.0;
    static constexpr int64_t START_HOLD_MS = 1000;  // Start held this long leaves
    virtual void _read_pad();
    // Escape held or pressed this frame, or Start held for START_HOLD_MS.
    bool _leave_held(const InputSnapshot& in) const;
    static bool escape_down(const InputSnapshot& in);
    // The local player's command of this tick, from the devices (a replay gives its file's).
    virtual PlayerCommand _tick_command() const;
    // A pulse for a new hit, a longer one for a death.
    virtual void _pad_feedback();
    // 0 while Start is not held, else how far the hold is, up to 1.
    double _start_hold_progress() const;
    void _draw_start_hold_ring() const;
    double _pad_aim_x = 1.0, _pad_aim_y = 0.0;
    int64_t _start_held_since = -1;
    int _pad_prev_flash = 0;
    bool _pad_prev_dead = false;

    // World model.
    int screen_width = 0, screen_height = 0;
    MapInfo info;
    std::unique_ptr<Sound> sound;
    std::unique_ptr<TmxImageMap> tmx;
    // The world: the map's world model, the players, zombies, bullets, power-ups, heart and
    // round, the rules' one generator (power-ups, perks, the extractor's spot, the lost perk)
    // and their tick clock (one tick a step, every rules timer reads it).
    std::unique_ptr<World> world;
    // The world's objects under the names the game's steps read them by.
    std::shared_ptr<Player>& player;
    std::unique_ptr<Zombies_global>& zombies;
    std::vector<Bullet>& bullets;
    std::unique_ptr<Bonus_global>& bonus;
    std::shared_ptr<Perks_utils>& perks_utils;
    Round& round;
    int64_t& couldown_round;
    int64_t& last_couldown_time;
    bool& round_ended;
    int& kill_counter;
    int64_t& _regen_timer;
    int64_t& unstuck_count;
    bool& player_dead;
    bool& game_over;
    int& current_weapon_index;
    // Slot 0's prompts.
    bool& show_buy_prompt;
    std::string& buy_prompt_weapon;
    int& buy_prompt_price;
    std::string& buy_prompt_mode;
    bool& show_tool_prompt;
    bool& show_perks_prompt;
    int64_t& _prev_health;  // as the last hit test saw it
    TmxObject& tool_position;
    bool& tool_is_recup;
    bool& perks_on_map;
    bool& started_;
    Tick_pacer _pacer;
    Font font;
    // The data tables, loaded and checked once; weapons_data and bonus_data point into them.
    std::shared_ptr<const Data_tables> data_tables;
    const Weapons_table* weapons_data = nullptr;
    const Bonus_table* bonus_data = nullptr;
    std::unique_ptr<MapRenderer> map_renderer;
    std::unique_ptr<SpriteGroup> group;
    // The keyboard's movement keys (the stored bindings, read once per game).
    Controls controls;
    // What the sprite group draws for the world's objects, and the weapon's messages.
    Sprite_pictures pictures;
    mutable Weapon_hud weapon_hud;
    std::map<std::string, Image> _death_sheets;
    std::vector<DeathAnimation> _death_anims;
    // Kills not yet sent in a "state"; a state every third frame carries far fewer than this.
    static constexpr size_t MAX_PENDING_DEATHS = 1024;
    std::vector<DeathRecord> _pending_deaths;
    Image tool_sprite;
    bool debug = false;
    int64_t _zombie_sound_timer = 0;
    Image _flash_surf;  // the size of the bands drawn, as fills, at the flash's strength
    int _damage_flash_alpha = 0;
    Tutorial tutorial;
    int _hud_slot_size = 44, _hud_slot_pad = 3;
    Font _hud_font_med, _hud_font_sm, _hud_font_big;
    Image _hud_slot_tool, _hud_slot_perk, _hud_tool_img;
    std::map<int, Image> _perk_images;

    // This frame's input (polled once at the start of the frame).
    InputSnapshot frame_input;

  protected:
    // The body of the constructor, on the data tables it loaded first (the world needs them).
    Game(const std::optional<std::string>& selected_map, uint64_t world_seed, World_mode mode,
         std::shared_ptr<const Data_tables> tables);
    // Draws each window-sized overlay once, one before each of the second to fourth frames,
    // so that none costs a frame of play when it first shows.
    void _prepare_overlays();
    int _overlays_ready = 0;
    int64_t _frames_drawn = 0;
    mutable TextCache text_cache_;
    Font prompt_font_, debug_font_, legend_font_, over_title_font_, over_round_font_,
        over_kills_font_, over_button_font_, wait_big_font_, wait_small_font_, record_font_;
    void draw_text(const Font& f, const std::string& text, Color c, int x, int y) const;
    void draw_text_centered(const Font& f, const std::string& text, Color c, int cx, int cy) const;
};

}  // namespace mirelune
