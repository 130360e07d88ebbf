// Game construction: the window, the data tables, the map and the world model.
#include "game/game.h"

#include <cmath>

#include "engine/errors.h"
#include "engine/image_cache.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/random.h"
#include "engine/tmx_values.h"
#include "engine/window.h"
#include "game/command_mappers.h"
#include "game/remote_player.h"
#include "game/sprite_pictures.h"
#include "pickups/bonus.h"
#include "ui/settings_manager.h"

namespace mirelune {

MapInfo map_info(const std::optional<std::string>& code) {
    const MapRow* row = code ? find_map(*code) : nullptr;
    if (!row) row = find_map(DEFAULT_MAP);
    return {std::string(row->code), row->zoom, row->sprite_scale, row->player_layer};
}

Image build_damage_flash(int width, int height) {
    Image img = Image::create(width, height, false);
    img.fill(Color(0, 0, 0));
    img.set_colorkey(Color(0, 0, 0));
    const Color red(220, 0, 0);
    img.fill_rect(Rect(0, 0, width, 80), red);
    img.fill_rect(Rect(0, height - 80, width, 80), red);
    img.fill_rect(Rect(0, 0, 80, height), red);
    img.fill_rect(Rect(width - 80, 0, 80, height), red);
    return img;
}

namespace {
std::string map_path_of(const MapInfo& info) {
    return game_path("assets/map/" + info.code + "/map.tmx");
}
}  // namespace

Game::Game(int requested_w, int requested_h, const std::optional<std::string>& requested_map,
           uint64_t world_seed, World_mode mode)
    : Game(requested_map, world_seed, mode, Data_tables::load()) {
    // The window rule: the requested size never decides, the setting does.
    (void)requested_w;
    (void)requested_h;
}

Game::Game(const std::optional<std::string>& requested_map, uint64_t world_seed, World_mode mode,
           std::shared_ptr<const Data_tables> tables)
    : info(map_info(requested_map)),
      // The map and the world built from it; slot 1 stays empty unless a second player joins
      // on this screen.
      tmx(std::make_unique<TmxImageMap>(TmxImageMap::load(map_path_of(info)))),
      world(
          std::make_unique<World>(*tmx, map_path_of(info), tables,
                                  World_setup{world_seed, mode, 2, info.sprite_scale, info.code})),
      player(world->players[0]),
      zombies(world->zombies),
      bullets(world->bullets),
      bonus(world->bonus),
      perks_utils(world->perks_utils),
      round(world->round),
      couldown_round(world->couldown_round),
      last_couldown_time(world->last_couldown_time),
      round_ended(world->round_ended),
      kill_counter(world->kill_counter),
      _regen_timer(world->slot(0).regen_timer),
      unstuck_count(world->unstuck_count),
      player_dead(world->slot(0).dead),
      game_over(world->game_over),
      current_weapon_index(world->slot(0).weapon_index),
      show_buy_prompt(world->slot(0).show_buy_prompt),
      buy_prompt_weapon(world->slot(0).buy_prompt_weapon),
      buy_prompt_price(world->slot(0).buy_prompt_price),
      buy_prompt_mode(world->slot(0).buy_prompt_mode),
      show_tool_prompt(world->slot(0).show_tool_prompt),
      show_perks_prompt(world->slot(0).show_perks_prompt),
      _prev_health(world->slot(0).prev_health),
      tool_position(world->tool_position),
      tool_is_recup(world->tool_is_recup),
      perks_on_map(world->perks_on_map),
      started_(world->started),
      data_tables(std::move(tables)) {
    running = true;
    next_screen = 1;
    Window& win = Window::instance();
    const auto [window_w, window_h] = settings_manager::get_window_size();
    win.open(window_w, window_h, settings_manager::get_fullscreen(), "Mirelune");
    screen_width = win.width();
    screen_height = win.height();

    // Sound bank, then the stored volumes.
    sound = std::make_unique<Sound>();
    settings_manager::apply_audio();

    // The game font, the data tables.
    font = Font::load(game_path("assets/font/rubik.ttf"), 60);
    weapons_data = &data_tables->weapons;
    bonus_data = &data_tables->bonus;

    // The map's renderer and the sprite group at the player layer.
    // The chunks ahead of the view made on a thread of their own: a pan's worst frame drops
    // from 3-4.5 ms to 2.3-2.6 ms (bench_map_draw's BM_MapPan), the first frame as quick.
    map_renderer =
        std::make_unique<MapRenderer>(*tmx, screen_width, screen_height, Chunk_making::worker);
    map_renderer->set_zoom(info.zoom);
    group = std::make_unique<SpriteGroup>(*map_renderer, info.player_layer, world->sprites);
    group->set_pictures([this](const Sprite& s) { return pictures.picture(s); });
    // Players (the partner's avatar included) stay in sight under canopies and roofs.
    group->set_seen_through([](const Sprite& s) {
        return dynamic_cast<const Player*>(&s) != nullptr ||
               dynamic_cast<const RemotePlayer*>(&s) != nullptr;
    });

    // Movement follows the stored bindings, read once per game.
    controls = stored_controls();
    // The pictures the rules' objects are drawn with, read now: a missing one ends the game
    // at its start, as any required asset does.
    pictures.player_look = player_frames(game_path("assets/player/player.png"), info.sprite_scale);
    for (const char* type : {"german", "boss"}) zombie_frames(type, info.sprite_scale);
    weapon_held_image(*player->weapon, false);

    // Death strips: optional.
    for (const char* type : {"german", "boss"}) {
        Image strip = image_cache::try_get(
            game_path(std::string("assets/npc/zombies/death_") + type + ".gif"));
        if (strip) _death_sheets[type] = strip;
    }

    tool_sprite = image_cache::get(game_path("assets/perks/extractor.png"));

    // Debug overlay off, the zombie growl timer, the damage flash.
    debug = false;
    _zombie_sound_timer = 0;
    _flash_surf = build_damage_flash(screen_width, screen_height);
    _damage_flash_alpha = 0;

    // The ambience replaces the menu music.
    sound->play_background();

    // Every power-up's image now, so that no drop reads the disk during play. A missing one
    // still ends the game when an item of its kind first appears, as any required asset does.
    for (const BonusRow& row : bonus_data->rows) {
        try {
            bonus_item_image(row, info.sprite_scale);
        } catch (const AssetError&) {
        }
    }
    // The tutorial.
    tutorial = Tutorial();
    tutorial.set_move_keys(controls.up, controls.left, controls.down, controls.right);

    // HUD.
    _hud_slot_size = 44;
    _hud_slot_pad = 3;
    _hud_font_med = Font::default_font(28);
    _hud_font_sm = Font::default_font(24);
    _hud_font_big = Font::default_font(46);
    _hud_slot_tool = image_cache::get(game_path("assets/hud/tool_slot.png")).scaled(44, 44);
    _hud_slot_perk = image_cache::get(game_path("assets/hud/perks_slot.png")).scaled(44, 44);
    const int icon = _hud_slot_size - 2 * _hud_slot_pad;
    _hud_tool_img = tool_sprite.scaled(icon, icon);
    for (int id = 1; id <= 6; ++id) {
        const PerkRow* row = data_tables->perks.find(id);
        if (!row || !row->image) continue;
        const Image& img = image_cache::try_get(game_path("assets/perks/" + *row->image));
        if (img) _perk_images[id] = img.scaled(icon, icon);
    }

    // Fonts of the prompts and overlays, built once.
    prompt_font_ = Font::default_font(36);
    debug_font_ = Font::default_font(22);
    legend_font_ = Font::default_font(18);
    over_title_font_ = Font::load(game_path("assets/font/rubik.ttf"), 90);
    over_round_font_ = Font::load(game_path("assets/font/rubik.ttf"), 38);
    over_kills_font_ = Font::load(game_path("assets/font/rubik.ttf"), 28);
    over_button_font_ = over_kills_font_;
    record_font_ = Font::load(game_path("assets/font/rubik.ttf"), 24);
    wait_big_font_ = Font::default_font(52);
    wait_small_font_ = Font::default_font(32);

    // What play would otherwise load at its first need, taken now: the sound effects. The
    // window-sized overlays follow in the frames after the first (_prepare_overlays), so the
    // map shows sooner.
    sound->preload_effects();
}

void Game::_prepare_overlays() {
    // The textures of the damage flash, the waiting and the game-over overlays, one a frame;
    // the frame's own drawing then paints over each.
    switch (_overlays_ready++) {
        case 0: {
            const int alpha = _damage_flash_alpha;
            _damage_flash_alpha = 220;
            _draw_damage_flash();
            _damage_flash_alpha = alpha;
            break;
        }
        case 1:
            _draw_waiting_for_teammate();
            break;
        case 2:
            draw_game_over();
            break;
        default:
            return;
    }
    Window::instance().canvas().fill(Color(0, 0, 0));
}

Game::~Game() {
    // A game closed with the window still ends its file cleanly.
    _end_recording(Replay_end_reason::left);
    // The menus after it have the pointer back.
    if (_pointer_state == 0) SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace mirelune
