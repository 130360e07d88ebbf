#include "game/game_two_players.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "game/command_mappers.h"
#include "game/remote_player.h"
#include "game/second_player_hud.h"
#include "ui/palette.h"
#include "ui/text_draw.h"
#include "world/second_player.h"

namespace mirelune {

GameTwoPlayers::GameTwoPlayers(int width, int height, const std::optional<std::string>& map_code)
    : Game(width, height, map_code),
      p2_label_font_(Font::default_font(28)),
      p2_small_font_(Font::default_font(24)) {}

GameTwoPlayers::~GameTwoPlayers() = default;

Shared_view GameTwoPlayers::shared_view() const {
    return Shared_view::of_screen(screen_width, screen_height, map_renderer->zoom(), VIEW_MARGIN);
}

std::pair<int, int> GameTwoPlayers::player2_screen_center() const {
    const Rect view = map_renderer->view();
    const int zoom = map_renderer->zoom();
    return {(player2->rect.centerx() - view.left()) * zoom,
            (player2->rect.centery() - view.top()) * zoom};
}

// ---------------------------------------------------------------- joining and leaving

void GameTwoPlayers::join(int pad) {
    if (player2 || network) return;
    // A replay carries one player's commands: the file ends with the solo game, where it can
    // still be watched to this point, rather than going on into a game it cannot replay.
    if (recorder && !recorder->finished()) {
        _end_recording(Replay_end_reason::left);
        log_line("[REPLAY] Joueur 2 a rejoint : l'enregistrement s'arrête ici");
    }
    const TmxObject* start = tmx->find_object_by_name("player");
    const Vec2 start_at = start ? Vec2{start->x, start->y} : player->position;
    const Shared_view view = shared_view();
    const Vec2 at = second_player_spawn(start_at, player->rect, player->rect.w, player->rect.h,
                                        info.sprite_scale, world->walls, world->buy_zone_collid,
                                        world->bounds, &view);
    // Beside the world's slot rather than in a second one: Game's steps hold player 1's slot
    // by reference, and a second slot would move it.
    player2 =
        std::make_shared<Player>(at.x, at.y, *sound, info.sprite_scale,
                                 std::shared_ptr<const Weapons_table>(data_tables, weapons_data));
    player2->inventory->clock = &world->clock;
    player2->inventory->points = 0;
    seat2 = Seat{};
    seat2.regen_timer = world_ms();
    pictures.partner = player2.get();
    pictures.partner_look = player_frames(player_sheet_path(2), info.sprite_scale);
    group->add(player2);
    joined_once = true;
    // The tutorial is one player's: two play on their own.
    tutorial._finished = true;
    banner.show(Couch_banner::JOINED, world_ms());
    log_line("[GAME] Joueur 2 a rejoint (manette " + std::to_string(pad + 1) + ")");
}

void GameTwoPlayers::leave_player2_out() {
    if (!player2) return;
    group->remove(player2.get());
    pictures.partner = nullptr;
    for (const auto& z : zombies->zombies)
        std::erase_if(z->players,
                      [&](const Zombie_target& t) { return t.sprite == player2.get(); });
    player2.reset();
    couch.leave();
    waiting_for_pad_ = false;
    log_line("[GAME] Joueur 2 laissé de côté");
    // Player 1 was waiting for the next round: with nobody left standing, the game is over.
    if (player_dead && !game_over) {
        game_over = true;
        sound->stop();
    }
}

void GameTwoPlayers::_read_couch(bool may_join) {
    const Couch_pads::Outcome out = couch.read(frame_input, now_ms(), may_join);
    if (!player2 && may_join) {
        // How to join, when a pad is there at the start or comes later.
        bool pad_came = !told_how_to_join_ && frame_input.first_pad >= 0;
        for (const InputEvent& e : frame_input.pad_events)
            pad_came |= e.type == EventType::PadAdded && e.pad != couch.player1_pad();
        if (pad_came) banner.show(Couch_banner::HOW_TO_JOIN, world_ms());
        told_how_to_join_ |= pad_came;
    }
    if (out.join) {
        join(couch.player2_pad());
        // The press that joined is no pause.
        _pause_start_since = -1;
    }
    if (out.unplugged && player2) {
        waiting_for_pad_ = true;
        pause();
    }
    if (out.replugged && waiting_for_pad_) {
        waiting_for_pad_ = false;
        resume();
    }
    if (out.pause && !waiting_for_pad_) {
        if (!paused)
            pause();
        else
            resume();
    }
}

Rect GameTwoPlayers::leave_out_button() const {
    Rect button(0, 0, 460, 60);
    button.set_center(screen_width / 2, screen_height / 2 + 70);
    return button;
}

// ---------------------------------------------------------------- input

void GameTwoPlayers::_read_pad() {
    // The first pad is player 2's: it is not player 1's too (his moves, his Start held).
    if (player2 && frame_input.first_pad >= 0 && frame_input.first_pad == couch.player2_pad()) {
        frame_input.pad = PadState{};
        frame_input.pad_active = false;
    }
    Game::_read_pad();
}

void GameTwoPlayers::handle_input() {
    _read_couch(!game_over && network == nullptr);
    if (!player2) {
        Game::handle_input();
        return;
    }
    _retarget_zombies();
    if (!player_dead) {
        Game::handle_input();
    } else {
        for (const InputEvent& e : frame_input.events)
            if (e.type == EventType::Quit) {
                running = false;
                next_screen = -1;
            }
    }
    _player2_input();
    _keep_in_view(*player, *player2);
    _keep_in_view(*player2, *player);
}

void GameTwoPlayers::_player2_input() {
    player2->save_location();
    const int pi = couch.player2_pad();
    if (seat2.dead || pi < 0) return;
    // His pad alone, as the pad's mapper reads a pad.
    InputSnapshot his;
    his.pad = frame_input.pads[pi];
    his.first_pad = pi;
    for (const InputEvent& e : frame_input.pad_events)
        if (e.pad == pi) his.events.push_back(e);
    double x = 0, y = 0;
    if (pad_stick_direction(his.pad, false, x, y)) {
        seat2.aim_x = x;
        seat2.aim_y = y;
    }
    const Vec2 aim{player2->rect.centerx() + seat2.aim_x * PAD_AIM_REACH,
                   player2->rect.centery() + seat2.aim_y * PAD_AIM_REACH};
    PlayerCommand command = pad_command(his, aim);
    command.give_weapons = false;
    _swap_seat();
    check_tool_recuperation();
    check_perks_proximity();
    apply_command(command);
    _swap_seat();
}

void GameTwoPlayers::_keep_in_view(Player& mover, const Player& other) {
    const Vec2 from = mover.old_position();
    if (from == mover.position) return;
    const Rect at_from(static_cast<int>(from.x), static_cast<int>(from.y), mover.rect.w,
                       mover.rect.h);
    mover.position = shared_view().limit_step(from, mover.position, at_from, other.rect);
    mover.sync_rect();
}

void GameTwoPlayers::_paused_input() {
    if (!waiting_for_pad_) {
        Game::_paused_input();
        if (!paused) {
            couch.read(frame_input, now_ms(), false);  // the press that resumed, seen once
            return;
        }
        _read_couch(false);
        return;
    }
    _read_couch(false);
    if (!waiting_for_pad_) return;  // plugged back
    const InputSnapshot& in = frame_input;
    const Rect button = leave_out_button();
    bool leave_out = false;
    for (const InputEvent& e : in.events) {
        if (e.type == EventType::Quit) {
            running = false;
            next_screen = -1;
        }
        const bool clicked = e.type == EventType::MouseButtonDown && e.button == SDL_BUTTON_LEFT &&
                             button.collidepoint(e.x, e.y);
        const bool entered =
            e.type == EventType::KeyDown && (e.key == SDLK_RETURN || e.key == SDLK_KP_ENTER);
        leave_out |= clicked || entered;
    }
    // Player 1's A (or any pad's, player 2's being gone) presses the one button.
    for (const InputEvent& e : in.pad_events)
        if (e.type == EventType::PadButtonDown && e.pad_button == PAD_A) leave_out = true;
    if (in.key_held(SDLK_ESCAPE)) {
        _leave_to_menu();
        return;
    }
    if (leave_out) {
        leave_player2_out();
        resume();
    }
}

// ---------------------------------------------------------------- the rules after the join

void GameTwoPlayers::_swap_seat() {
    seat_swapped_ = !seat_swapped_;
    std::swap(world->players[0], player2);
    std::swap(current_weapon_index, seat2.weapon_index);
    std::swap(player_dead, seat2.dead);
    std::swap(show_buy_prompt, seat2.show_buy_prompt);
    std::swap(buy_prompt_weapon, seat2.buy_prompt_weapon);
    std::swap(buy_prompt_price, seat2.buy_prompt_price);
    std::swap(buy_prompt_mode, seat2.buy_prompt_mode);
    std::swap(show_tool_prompt, seat2.show_tool_prompt);
    std::swap(show_perks_prompt, seat2.show_perks_prompt);
    std::swap(_damage_flash_alpha, seat2.flash);
    std::swap(_prev_health, seat2.prev_health);
    std::swap(_regen_timer, seat2.regen_timer);
    std::swap(_command, seat2.command);
    std::swap(_aim_from, seat2.aim_from);
}

void GameTwoPlayers::late_update() {
    if (!player2) {
        Game::late_update();
        return;
    }
    const Vec2 c = Shared_view::center(player->rect, player2->rect);
    group->center(c.x, c.y);
    _update_death_animations();
    _update_bullets();
    if (!game_over) {
        _aim_weapon();
        _swap_seat();
        _aim_weapon();
        _swap_seat();
    }
    check_tool_recuperation();
}

void GameTwoPlayers::_player2_pickups() {
    // The power-up director serves player 1; for player 2's turn its items act on him.
    Player* const p1 = bonus->player;
    const auto serve = [&](Player* who) {
        bonus->player = who;
        for (const auto& b : bonus->bonus_active) b->player = who;
    };
    const size_t effects = bonus->active_effects.size();
    serve(player2.get());
    bonus->check_recuperation();
    serve(p1);
    // His invincibility ends on him: the director would give its health back to player 1.
    for (size_t i = effects; i < bonus->active_effects.size();) {
        if (bonus->active_effects[i].type == "invicible") {
            seat2.effects.push_back(bonus->active_effects[i]);
            bonus->active_effects.erase(bonus->active_effects.begin() + long(i));
        } else {
            ++i;
        }
    }
    const int64_t now = world_ms();
    std::erase_if(seat2.effects, [&](const ActiveEffect& e) {
        if (e.end_time > now) return false;
        player2->health = e.original_health;
        return true;
    });
}

void GameTwoPlayers::_player2_after_update() {
    _player2_pickups();
    _swap_seat();
    show_buy_prompt = false;
    buy_prompt_weapon.clear();
    buy_prompt_price = 0;
    update_buy_prompt();
    check_tool_recuperation();
    check_perks_proximity();
    update_extraction();
    if (player->_resurrection_end > 0 && world_ms() >= player->_resurrection_end) {
        player->health = std::min<int64_t>(player->health, 100);
        player->_resurrection_end = 0;
    }
    _check_damage_flash();
    _regen_health();
    _swap_seat();
}

void GameTwoPlayers::check_player_death() {
    if (!player2) {
        Game::check_player_death();
        return;
    }
    _player2_after_update();
    // Two players' rules: no resurrection perk, a dead player waits for the next round.
    if (!player_dead && player->health <= 0) {
        player->health = 0;
        player_dead = true;
    }
    if (!seat2.dead && player2->health <= 0) {
        player2->health = 0;
        seat2.dead = true;
    }
    if (player_dead && seat2.dead && !game_over) {
        game_over = true;
        sound->stop();
    }
    _retarget_zombies();
}

void GameTwoPlayers::_retarget_zombies() {
    // The zombies hunt the living.
    const std::vector<Zombie_target> targets = zombie_targets();
    for (const auto& z : zombies->zombies) z->players = targets;
}

void GameTwoPlayers::update_round() {
    const int before = round.round;
    Game::update_round();
    if (!player2 || round.round == before) return;
    // A new round brings the dead back where they fell.
    if (player_dead) {
        player->health = 100;
        player_dead = false;
        _prev_health = 100;
    }
    if (seat2.dead) {
        player2->health = 100;
        seat2.dead = false;
        seat2.prev_health = 100;
    }
}

void GameTwoPlayers::_on_shot(const Bullet& shot, const Weapon& weapon) {
    // His kills are his points.
    if (seat_swapped_ && !bullets.empty()) bullets.back()._from_client = true;
    Game::_on_shot(shot, weapon);
}

void GameTwoPlayers::award_kill_points(const Bullet& bullet) {
    if (player2 && bullet._from_client) {
        player2->inventory->update_points(100);
        return;
    }
    Game::award_kill_points(bullet);
}

std::vector<Zombie_target> GameTwoPlayers::zombie_targets() {
    if (!player2) return Game::zombie_targets();
    std::vector<Zombie_target> targets;
    if (!player_dead) targets.push_back({player.get(), &player->health});
    if (!seat2.dead) targets.push_back({player2.get(), &player2->health});
    if (targets.empty()) {
        targets.push_back({player.get(), &player->health});
        targets.push_back({player2.get(), &player2->health});
    }
    return targets;
}

Record_mode GameTwoPlayers::record_mode() const {
    return joined_once ? Record_mode::two_players : Game::record_mode();
}

void GameTwoPlayers::_pad_feedback() {
    if (!player2) {
        Game::_pad_feedback();
        return;
    }
    // Each player's hits on his own pad only.
    const auto feel = [](int pad, bool dead, bool& prev_dead, int flash, int& prev_flash) {
        if (pad >= 0) {
            if (dead && !prev_dead)
                input().rumble_pad(pad, 0xFFFF, 0xFFFF, 700);
            else if (flash > prev_flash)
                input().rumble_pad(pad, 0x4000, 0xA000, 150);
        }
        prev_dead = dead;
        prev_flash = flash;
    };
    feel(couch.player1_pad(), player_dead || game_over, _pad_prev_dead, _damage_flash_alpha,
         _pad_prev_flash);
    feel(couch.player2_pad(), seat2.dead || game_over, seat2.prev_dead, seat2.flash,
         seat2.prev_flash);
}

// ---------------------------------------------------------------- the picture

void GameTwoPlayers::draw_hud() const {
    Game::draw_hud();
    Canvas& canvas = Window::instance().canvas();
    if (player2) _draw_player2();
    banner.draw(canvas, text_cache_, p2_small_font_, screen_width, world_ms());
}

void GameTwoPlayers::_draw_player2() const {
    Canvas& canvas = Window::instance().canvas();
    const auto [cx, cy] = player2_screen_center();
    const int zoom = map_renderer->zoom();
    if (Weapon* w = player2->weapon; w && !seat2.dead)
        draw_weapon(canvas, weapon_pose(*w, player2->facing, {cx, cy}));

    // His prompts near him, above his head, in the pad's words.
    std::string prompt;
    if (seat2.show_buy_prompt)
        prompt = buy_prompt_text(seat2.buy_prompt_weapon, seat2.buy_prompt_price);
    if (seat2.show_buy_prompt && seat2.buy_prompt_mode == "full")
        prompt = seat2.buy_prompt_weapon + "  \u2014  ammo full";
    if (seat2.show_buy_prompt && seat2.buy_prompt_mode == "ammo")
        prompt = "[E]  Restock ammo  " + seat2.buy_prompt_weapon + "  \u2014  500 pts";
    if (seat2.show_tool_prompt) prompt = "[E]  Pick up extractor";
    if (seat2.show_perks_prompt)
        prompt = player2->inventory->extractor_tool ? "[E]  Extract perk" : "You need an extractor";
    if (const Weapon* w = player2->weapon; prompt.empty() && w && !seat2.dead) {
        if (w->reloading)
            prompt = Weapon_hud::RELOADING_TEXT;
        else if (w->current_ammo == 0)
            prompt = Weapon_hud::EMPTY_TEXT;
    }
    if (seat2.dead) prompt = "Player 2  \u2014  waiting for the next round";
    if (!prompt.empty()) {
        // Over his head, kept whole on the window when he stands by its edge.
        const std::string shown = pad_prompt_text(prompt);
        const int half = p2_small_font_.text_size(shown).first / 2 + 12;
        const int x = std::clamp(cx, half, std::max(half, screen_width - half));
        world_text_centred(canvas, text_cache_, p2_small_font_, shown, PLAYER2_BLUE, x,
                           std::max(20, cy - player2->rect.h * zoom / 2 - 18));
    }

    Second_player_hud hud;
    hud.health = player2->health;
    hud.dead = seat2.dead;
    if (const Weapon* w = player2->weapon) {
        hud.weapon = w->name;
        hud.ammo = w->current_ammo;
        hud.reserve = w->magazine * w->magazine_size;
    }
    hud.points = player2->inventory->points;
    const Rect area = draw_second_player_hud(canvas, text_cache_, {p2_label_font_, p2_small_font_},
                                             hud, screen_width);
    // His own hit flash: on his block, not over his partner's screen.
    if (seat2.flash > 0)
        canvas.draw_rect(area.inflate(16, 16),
                         Color(220, 20, 20, static_cast<uint8_t>(seat2.flash)), 3, 6);
    if (player_dead && !game_over) {
        const WorldText t(text_cache_, p2_small_font_,
                          "Player 1  \u2014  waiting for the next round", COPPER);
        t.draw(canvas, 20, screen_height - 300);  // above his HUD's slots
    }
    if (debug) {
        const Rect view = map_renderer->view();
        const auto pt = [](int x, int y) {
            return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        };
        const std::string lines[] = {
            "[PLAYER 2] world  : " + pt(player2->rect.centerx(), player2->rect.centery()) +
                "  hp=" + std::to_string(player2->health) +
                "  pad=" + std::to_string(couch.player2_pad() + 1),
            "[PLAYER 2] screen : " + pt(cx, cy) + "  slot=" + std::to_string(seat2.weapon_index) +
                "  pts=" + std::to_string(player2->inventory->points),
            "[CAMERA]   shared : " + pt(view.centerx(), view.centery()),
        };
        int y = 236;
        for (const std::string& l : lines) {
            canvas.blit(debug_font_.render(l, PLAYER2_BLUE, Color(0, 0, 0)), 10, y);
            y += 22;
        }
    }
}

void GameTwoPlayers::draw_pause() const {
    if (!waiting_for_pad_) {
        Game::draw_pause();
        return;
    }
    _draw_unplugged();
}

void GameTwoPlayers::_draw_unplugged() const {
    Canvas& canvas = Window::instance().canvas();
    canvas.draw_rect(Rect(0, 0, screen_width, screen_height), Color(0, 0, 0, 170));
    draw_text_centered(wait_big_font_, UNPLUGGED_TEXT, PLAYER2_BLUE, screen_width / 2,
                       screen_height / 2 - 70);
    draw_text_centered(wait_small_font_, PLUG_BACK_TEXT, Color(220, 220, 220), screen_width / 2,
                       screen_height / 2 - 10);
    const Rect button = leave_out_button();
    const bool hover = button.collidepoint(frame_input.mouse_x, frame_input.mouse_y);
    canvas.draw_rect(button, hover ? Color(40, 60, 100) : Color(20, 30, 55), 0, 8);
    canvas.draw_rect(button, PLAYER2_BLUE, 2, 8);
    draw_text_centered(over_button_font_, LEAVE_OUT_TEXT, Color(230, 230, 230), button.centerx(),
                       button.centery());
}

}  // namespace mirelune
