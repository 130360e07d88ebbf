/*
 * Lets a second player take the world's slot 1 on his own pad, in a local game whose view both
 * players share. While input is read, _read_couch turns what the pads did into a join, a pause or
 * a resume; _tick_commands then gives the world one command per slot, and what happened to slot 1
 * comes back through _on_event. seat2 holds what the screen remembers of him between ticks: his
 * aim, his hit flash and the last rumble state. With nobody in slot 1, several overrides simply
 * hand over to Game. waiting_for_pad_ tells the pause for an unplugged pad from an ordinary one,
 * for both input and drawing.
 */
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
#include "ui/translation.h"

namespace mirelune {

// Game must be built first: player2 is taken from the world it made, and shared_view() needs its
// map renderer. Joining and leaving go through the world's slot 1, and player2 is not assigned
// again here, so test it before use.
GameTwoPlayers::GameTwoPlayers(int width, int height, const std::optional<std::string>& map_code,
                               uint64_t world_seed, World_mode mode)
    : Game(width, height, map_code, world_seed, mode),
      player2(world->players[1]),
      p2_label_font_(Font::default_font(28)),
      p2_small_font_(Font::default_font(24)) {
    // Once two play, neither walks out of the view they share.
    world->shared_view = shared_view();
}

GameTwoPlayers::~GameTwoPlayers() = default;

Shared_view GameTwoPlayers::shared_view() const {
    return Shared_view::of_screen(screen_width, screen_height, map_renderer->zoom(), VIEW_MARGIN);
}

// From world to screen: the offset from the view's corner, times the zoom. With his centre at x
// 150, the view's left at 100 and a zoom of 3, he is drawn at x 150. Dereferences player2, so call
// it only while he plays.
std::pair<int, int> GameTwoPlayers::player2_screen_center() const {
    const Rect view = map_renderer->view();
    const int zoom = map_renderer->zoom();
    return {(player2->rect.centerx() - view.left()) * zoom,
            (player2->rect.centery() - view.top()) * zoom};
}

// ---------------------------------------------------------------- joining and leaving

void GameTwoPlayers::join(int pad) {
    // Does nothing if he already plays or the game is a network one. The pad number serves only
    // the log line, counted from 1 there: pad 0 reads as "manette 1".
    if (player2 || network) return;
    world->join_player(1);
    // Handled at once, so that the player_joined case of _on_event has set up his seat and picture
    // before anything is drawn.
    _handle_events();
    log_line("[GAME] Joueur 2 a rejoint (manette " + std::to_string(pad + 1) + ")");
}

// Takes him out between ticks. The events are handled right after the removal because
// pictures.partner is a raw pointer to him, which the player_left case clears. The game stays
// paused if it was: resuming is left to the caller.
void GameTwoPlayers::leave_player2_out() {
    if (!two_players()) return;
    world->remove_player(1);
    _handle_events();
    couch.leave();
    waiting_for_pad_ = false;
    log_line("[GAME] Joueur 2 laissé de côté");
}

// Applies what the pads did since the last reading. may_join is false during a pause, after the
// game is over and in a network game; unplugging, replugging and pausing are still followed then.
void GameTwoPlayers::_read_couch(bool may_join) {
    const Couch_pads::Outcome out = couch.read(frame_input, now_ms(), may_join);
    if (!player2 && may_join) {
        // How to join, when a pad is there at the start or comes later.
        bool pad_came = !told_how_to_join_ && frame_input.first_pad >= 0;
        // The first-pad test counts only until the hint has been shown, but a pad added later
        // shows it again, unless it is player 1's own.
        for (const InputEvent& e : frame_input.pad_events)
            pad_came |= e.type == EventType::PadAdded && e.pad != couch.player1_pad();
        if (pad_came) banner.show(tr(Couch_banner::HOW_TO_JOIN), world_ms());
        told_how_to_join_ |= pad_came;
    }
    if (out.join) {
        join(couch.player2_pad());
        // The press that joined is no pause.
        _pause_start_since = -1;
    }
    // The flag goes up before pause(), which does nothing in a game already paused: a pad lost
    // during an ordinary pause turns that pause into the waiting one.
    if (out.unplugged && two_players()) {
        waiting_for_pad_ = true;
        pause();
    }
    if (out.replugged && waiting_for_pad_) {
        waiting_for_pad_ = false;
        resume();
    }
    // Ignored while his pad is awaited, or a pause press would resume the game with nobody able to
    // move player 2.
    if (out.pause && !waiting_for_pad_) {
        if (!paused)
            pause();
        else
            resume();
    }
}

// Shared by the click test and the drawing, so the two cannot drift apart. On a 1280 by 720 screen
// it covers x 410 to 870 and y 400 to 460.
Rect GameTwoPlayers::leave_out_button() const {
    Rect button(0, 0, 460, 60);
    button.set_center(screen_width / 2, screen_height / 2 + 70);
    return button;
}

// ---------------------------------------------------------------- input

void GameTwoPlayers::_read_pad() {
    // The first pad is player 2's: it is not player 1's too (his moves, his Start held).
    if (two_players() && frame_input.first_pad >= 0 &&
        frame_input.first_pad == couch.player2_pad()) {
        // Must come before Game::_read_pad. Only this pad state is emptied: his input stays in
        // pads and pad_events, where _player2_command reads it.
        frame_input.pad = PadState{};
        frame_input.pad_active = false;
    }
    Game::_read_pad();
}

void GameTwoPlayers::_screen_input() {
    // Read before the branch below, so that a pad can still pause or resume while player 1 is
    // dead.
    _read_couch(!game_over && network == nullptr);
    if (!two_players() || !player_dead) {
        Game::_screen_input();
        return;
    }
    // Player 1 waits for the next round: the window may still close.
    for (const InputEvent& e : frame_input.events)
        if (e.type == EventType::Quit) {
            running = false;
            next_screen = -1;
        }
}

// The order is the slots' order: player 1 first, then player 2. Two commands are returned in every
// case; a dead player 1 gets a default one, and an empty slot 1 gets one marked absent.
std::vector<PlayerCommand> GameTwoPlayers::_tick_commands() {
    std::vector<PlayerCommand> commands{player_dead ? PlayerCommand{} : _tick_command()};
    PlayerCommand second;
    second.absent = true;
    commands.push_back(player2 ? _player2_command() : second);
    return commands;
}

// Needs player2 set, which _tick_commands checks first.
PlayerCommand GameTwoPlayers::_player2_command() {
    const int pi = couch.player2_pad();
    if (world->slot(1).dead || pi < 0) {
        // Without his pad he stands still, his weapon held where it last pointed.
        PlayerCommand still;
        // The aim is a point in the world, not a direction: an aim of (1, 0) gives the point
        // PAD_AIM_REACH to the right of his centre. It is worked out again each tick because he
        // may have moved.
        still.aim_x = static_cast<float>(player2->rect.centerx() + seat2.aim_x * PAD_AIM_REACH);
        still.aim_y = static_cast<float>(player2->rect.centery() + seat2.aim_y * PAD_AIM_REACH);
        return still;
    }
    // His pad alone, as the pad's mapper reads a pad.
    InputSnapshot his;
    his.pad = frame_input.pads[pi];
    his.first_pad = pi;
    // Filtered by pad, so that a button pressed on player 1's pad never acts for player 2.
    for (const InputEvent& e : frame_input.pad_events)
        if (e.pad == pi) his.events.push_back(e);
    double x = 0, y = 0;
    // When no direction is read, seat2 keeps the last one, and the weapon does not swing back as
    // the stick is released.
    if (pad_stick_direction(his.pad, false, x, y)) {
        seat2.aim_x = x;
        seat2.aim_y = y;
    }
    const Vec2 aim{player2->rect.centerx() + seat2.aim_x * PAD_AIM_REACH,
                   player2->rect.centery() + seat2.aim_y * PAD_AIM_REACH};
    PlayerCommand command = pad_command(his, aim);
    // Set after the mapper has run, so it holds whatever the mapper put there.
    command.give_weapons = false;
    return command;
}

void GameTwoPlayers::_paused_input() {
    if (!waiting_for_pad_) {
        Game::_paused_input();
        if (!paused) {
            // The outcome is dropped on purpose: left unread, the same press could come out of the
            // next reading as a new pause.
            couch.read(frame_input, now_ms(), false);  // the press that resumed, seen once
            return;
        }
        _read_couch(false);
        return;
    }
    // May find the pad plugged back, which clears the flag and resumes; the waiting screen then
    // has nothing left to handle.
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
    // Tested before leave_out, so Escape wins when both come in the same frame.
    if (escape_down(in)) {
        _leave_to_menu();
        return;
    }
    if (leave_out) {
        // This order matters little to the rules but both calls are needed: the first clears
        // waiting_for_pad_ and empties the slot, the second ends the pause.
        leave_player2_out();
        resume();
    }
}

// ---------------------------------------------------------------- after the join

void GameTwoPlayers::_on_event(const World_event& e) {
    using K = World_event_kind;
    // Events of other slots are Game's. For slot 1, the cases that return keep Game from treating
    // his hit, arrival or departure as player 1's.
    if (e.slot != 1) {
        Game::_on_event(e);
        return;
    }
    switch (e.kind) {
        case K::player_hit:
            // His hits flash his own block.
            seat2.flash = 220;
            return;
        case K::player_joined:
            // A fresh seat, so that someone who joins after another left inherits neither his aim
            // nor his flash.
            seat2 = Seat{};
            pictures.partner = player2.get();
            pictures.partner_look = player_frames(player_sheet_path(2), info.sprite_scale);
            // Never lowered here, even when he leaves: record_mode goes on counting the game as
            // one for two players.
            joined_once = true;
            // The tutorial is one player's: two play on their own.
            tutorial._finished = true;
            banner.show(tr(Couch_banner::JOINED), world_ms());
            return;
        case K::player_left:
            pictures.partner = nullptr;
            return;
        default:
            Game::_on_event(e);
    }
}

void GameTwoPlayers::_after_tick() {
    if (!two_players()) {
        Game::_after_tick();
        return;
    }
    // The flash doubles as the opacity of the frame around his block, from 220 down. It stops
    // fading once the game is over.
    if (!game_over) seat2.flash = faded_flash(seat2.flash);
    // With two players the view follows a point worked out from both rectangles instead of player
    // 1 alone, which is why Game::_after_tick is not called.
    const Vec2 c = Shared_view::center(player->rect, player2->rect);
    group->center(c.x, c.y);
    _update_death_animations();
}

Record_mode GameTwoPlayers::record_mode() const {
    return joined_once ? Record_mode::two_players : Game::record_mode();
}

void GameTwoPlayers::_pad_feedback() {
    if (!two_players()) {
        Game::_pad_feedback();
        return;
    }
    // Each player's hits on his own pad only.
    const auto feel = [](int pad, bool dead, bool& prev_dead, int flash, int& prev_flash) {
        // A rumble answers a change, not a state: a flash fading from 220 to 200 gives none, a new
        // hit bringing it back to 220 does. Death goes before a hit. The previous values are kept
        // even without a pad, so one plugged back does not rumble for an old hit.
        if (pad >= 0) {
            if (dead && !prev_dead)
                input().rumble_pad(pad, 0xFFFF, 0xFFFF, 700);
            else if (flash > prev_flash)
                input().rumble_pad(pad, 0x4000, 0xA000, 150);
        }
        prev_dead = dead;
        prev_flash = flash;
    };
    // The end of the game counts as a death for both, so a player still standing feels it too,
    // while one already dead is not rumbled twice.
    feel(couch.player1_pad(), player_dead || game_over, _pad_prev_dead, _damage_flash_alpha,
         _pad_prev_flash);
    feel(couch.player2_pad(), world->slot(1).dead || game_over, seat2.prev_dead, seat2.flash,
         seat2.prev_flash);
}

// ---------------------------------------------------------------- the picture

void GameTwoPlayers::draw_hud() const {
    Game::draw_hud();
    Canvas& canvas = Window::instance().canvas();
    if (two_players()) _draw_player2();
    // Drawn last, over the rest, and also without a second player, since it is what tells him how
    // to join.
    banner.draw(canvas, text_cache_, p2_small_font_, screen_width, world_ms());
}

void GameTwoPlayers::_draw_player2() const {
    Canvas& canvas = Window::instance().canvas();
    const auto [cx, cy] = player2_screen_center();
    const int zoom = map_renderer->zoom();
    const Player_slot& seat = world->slot(1);
    if (Weapon* w = player2->weapon; w && !seat.dead)
        draw_weapon(canvas, weapon_pose(*w, player2->facing, {cx, cy}));

    // His prompts near him, above his head, in the pad's words (none over the game-over screen).
    std::string prompt;
    // One prompt is kept, and later tests override earlier ones: with both a purchase and the
    // extractor in reach, the extractor's text is shown. The weapon's state fills in only when
    // nothing else is offered, and being dead replaces everything.
    if (seat.show_buy_prompt)
        prompt = buy_prompt_text(seat.buy_prompt_weapon, seat.buy_prompt_price);
    if (seat.show_buy_prompt && seat.buy_prompt_mode == "full")
        prompt =
            tr_fill("{weapon_name}  \u2014  ammo full", {{"weapon_name", seat.buy_prompt_weapon}});
    if (seat.show_buy_prompt && seat.buy_prompt_mode == "ammo")
        prompt = tr_fill("[E]  Restock ammo  {weapon_name}  \u2014  500 pts",
                         {{"weapon_name", seat.buy_prompt_weapon}});
    if (seat.show_tool_prompt) prompt = tr("[E]  Pick up extractor");
    if (seat.show_perks_prompt)
        prompt = player2->inventory->extractor_tool ? tr("[E]  Extract perk")
                                                    : tr("You need an extractor");
    if (const Weapon* w = player2->weapon; prompt.empty() && w && !seat.dead) {
        if (w->reloading)
            prompt = tr(Weapon_hud::RELOADING_TEXT);
        else if (w->current_ammo == 0)
            prompt = tr(Weapon_hud::EMPTY_TEXT);
    }
    if (seat.dead) prompt = tr("Player 2  \u2014  waiting for the next round");
    if (_overlay_shown()) prompt.clear();
    if (!prompt.empty()) {
        // Over his head, kept whole on the window when he stands by its edge.
        const std::string shown = pad_names(prompt);
        // Half the text's width plus a margin of 12. A text 200 wide gives 112, so a player at x
        // 30 has it centred at 112, and on a 1280 screen it goes no further than 1168.
        const int half = p2_small_font_.text_size(shown).first / 2 + 12;
        // The inner max keeps the upper bound from falling under the lower one when the text is
        // wider than the window, which std::clamp does not allow.
        const int x = std::clamp(cx, half, std::max(half, screen_width - half));
        world_text_centred(canvas, text_cache_, p2_small_font_, shown, PLAYER2_BLUE, x,
                           std::max(20, cy - player2->rect.h * zoom / 2 - 18));
    }

    Second_player_hud hud;
    hud.health = player2->health;
    hud.dead = seat.dead;
    // He may hold no weapon; the block then keeps its default weapon fields.
    if (const Weapon* w = player2->weapon) {
        hud.weapon = w->name;
        hud.ammo = w->current_ammo;
        // The reserve is counted in rounds: 4 magazines of 30 give 120.
        hud.reserve = w->magazine * w->magazine_size;
    }
    hud.points = player2->inventory->points;
    const Rect area = draw_second_player_hud(canvas, text_cache_, {p2_label_font_, p2_small_font_},
                                             hud, screen_width);
    // His own hit flash: on his block, not over his partner's screen.
    if (seat2.flash > 0)
        canvas.draw_rect(area.inflate(16, 16),
                         Color(220, 20, 20, static_cast<uint8_t>(seat2.flash)), 3, 6);
    // Not shown once the game is over, as no next round is coming.
    if (player_dead && !game_over) {
        const WorldText t(text_cache_, p2_small_font_,
                          tr("Player 1  \u2014  waiting for the next round"), COPPER);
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
            "[PLAYER 2] screen : " + pt(cx, cy) + "  slot=" + std::to_string(seat.weapon_index) +
                "  pts=" + std::to_string(player2->inventory->points),
            "[CAMERA]   shared : " + pt(view.centerx(), view.centery()),
        };
        // Rows are 22 apart: 236, 258, then 280. Without a pad, the pad number above reads 0.
        int y = 236;
        for (const std::string& l : lines) {
            canvas.blit(debug_font_.render(l, PLAYER2_BLUE, Color(0, 0, 0)), 10, y);
            y += 22;
        }
    }
}

// Follows the same flag as _paused_input, so the buttons drawn are the ones that answer.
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
    draw_text_centered(wait_big_font_, tr(UNPLUGGED_TEXT), PLAYER2_BLUE, screen_width / 2,
                       screen_height / 2 - 70);
    draw_text_centered(wait_small_font_, tr(PLUG_BACK_TEXT), Color(220, 220, 220), screen_width / 2,
                       screen_height / 2 - 10);
    const Rect button = leave_out_button();
    const bool hover = button.collidepoint(frame_input.mouse_x, frame_input.mouse_y);
    canvas.draw_rect(button, hover ? Color(40, 60, 100) : Color(20, 30, 55), 0, 8);
    canvas.draw_rect(button, PLAYER2_BLUE, 2, 8);
    draw_text_centered(over_button_font_, tr(LEAVE_OUT_TEXT), Color(230, 230, 230),
                       button.centerx(), button.centery());
}

}  // namespace mirelune
