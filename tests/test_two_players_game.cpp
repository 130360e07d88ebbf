// Two players on one screen, with SDL's virtual joysticks: a pad's Start during a solo game
// brings in player 2, both play at once (keyboard and pad), each buys with his own points,
// the dead come back at the next round, both dead ends the game, unplugging player 2's pad
// waits for it, and the camera keeps both in view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_two_players.h"
#include "game/replay_game.h"
#include "support/game_fixture.h"
#include "tests/support/virtual_pad.h"
#include "world/replay_file.h"
#include "world/world_hash.h"

using namespace mirelune;

// Plays whole two-player games frame by frame and checks what each player sees, owns and survives.
// A scripted keyboard and mouse feed player 1 while SDL virtual joysticks feed the pads, and
// KeysAndPads merges the two into one snapshot per poll. The fixture starts a solo game with its
// zombies parked; a test then calls join_with to bring in player 2 before it touches p2(). Input
// set on a device takes effect only at the following step() calls. The last test records a game to
// a file, closes it and checks that the replay ends on the same world hash.
MIRELUNE_TEST_ENV();

namespace {

// The weapon id by which zone_of finds the crate's buy zone.
constexpr int UZI = 31;

// The keyboard and mouse from a script, the pads from SDL (the virtual joysticks).
class KeysAndPads : public InputSource {
  public:
    // The keyboard snapshot is the base; the pad fields are taken over from SDL, and the events of
    // both are joined, keyboard first.
    InputSnapshot poll() override {
        InputSnapshot s = keys.poll();
        InputSnapshot p = pads.poll();
        s.pad = p.pad;
        s.pads = p.pads;
        s.pad_events = std::move(p.pad_events);
        s.first_pad = p.first_pad;
        // Has to come before the loop below: at this point s.events holds only keyboard and mouse
        // events, so any of those in the same poll takes the active device away from the pad.
        // After the loop, the pad's own events would do the same.
        s.pad_active = p.pad_active && s.events.empty();
        for (InputEvent& e : p.events) s.events.push_back(std::move(e));
        return s;
    }
    // Rumble goes to the real SDL source, so that the virtual pads can record the pulses the tests
    // count.
    void rumble(uint16_t low, uint16_t high, uint32_t ms) override { pads.rumble(low, high, ms); }
    void rumble_pad(int i, uint16_t low, uint16_t high, uint32_t ms) override {
        pads.rumble_pad(i, low, high, ms);
    }
    ScriptedInputSource keys;
    SdlInputSource pads;
};

class TwoPlayerGame : public test::GameFixture {
  protected:
    // two() casts without a check, so it counts on the game having been built here.
    std::unique_ptr<Game> make_game() override {
        return std::make_unique<GameTwoPlayers>(1280, 720, map_code());
    }
    void SetUp() override {
        GameFixture::SetUp();
        // Set before the first step, so that no poll goes to the fixture's own input.
        set_input_source(&in);
        park_zombies();
        player_in_open();
        step();  // the pads are opened at the first poll
    }
    // The source was given by address and `in` goes away with the fixture, so the fixture's own
    // input is put back.
    void TearDown() override { set_input_source(&fake.input); }

    GameTwoPlayers& two() { return static_cast<GameTwoPlayers&>(*game); }
    // Dereferences player 2, so a test must have called join_with first.
    Player& p2() { return *two().player2; }

    // The button stays down for three steps and up for two, so the game gets to see both the press
    // and the release.
    void tap(test::VirtualPad& p, int button) {
        p.button(button, true);
        step(3);
        p.button(button, false);
        step(2);
    }
    void join_with(test::VirtualPad& p) {
        tap(p, SDL_CONTROLLER_BUTTON_START);
        ASSERT_TRUE(two().two_players());
    }
    // `who` with his feet in the crate's buy zone, below the crate.
    void stand_at(Player& who, int weapon_id) {
        const BuyZone& z = zone_of(weapon_id);
        // The crate is smaller than its zone: 2 pixels in from the left and top, 4 from the right
        // and bottom. A 30 x 30 zone at (100, 100) gives a 24 x 24 crate at (102, 102).
        const Rect crate(z.rect.x + 2, z.rect.y + 2, z.rect.w - 6, z.rect.h - 6);
        const int size = who.rect.w;
        const int feet_h = static_cast<int>(12 * game->info.sprite_scale);
        // The feet are the lowest feet_h pixels of the sprite, and this puts their top edge on the
        // crate's bottom edge. With a size of 32 and a scale of 1, the sprite starts 20 above that
        // edge and the 12 pixels of feet lie just below it, in the zone but not in the crate.
        put(who, crate.centerx() - size / 2, crate.bottom() - (size - feet_h));
    }
    // The whole sprite must be inside: one edge out of the view is enough to fail.
    bool in_view(const Sprite& s) {
        const Rect v = game->map_renderer->view();
        return s.rect.left() >= v.left() && s.rect.right() <= v.right() &&
               s.rect.top() >= v.top() && s.rect.bottom() <= v.bottom();
    }
    bool holds(Player& who, const std::string& name) {
        // Empty slots are null and are passed over.
        for (const auto& w : who.inventory->weapons_inventory)
            if (w && w->name == name) return true;
        return false;
    }

    KeysAndPads in;
    test::VirtualPad pad;
};

TEST_F(TwoPlayerGame, StartOnAPadDuringASoloGameAddsPlayerTwo) {
    ASSERT_FALSE(two().two_players());
    EXPECT_EQ(game->record_mode(), Record_mode::solo);
    ASSERT_TRUE(game->tutorial.is_active());
    EXPECT_EQ(two().banner.text(game->world_ms()), Couch_banner::HOW_TO_JOIN)
        << "a pad there at the start: the banner says how to join";
    // Kept to show that the arrival of player 2 does not move player 1.
    const Vec2 p1_at = player().position;
    join_with(pad);
    EXPECT_FALSE(game->paused) << "the press that joins is no pause";
    EXPECT_EQ(p2().health, 100);
    EXPECT_EQ(p2().inventory->points, 0);
    ASSERT_NE(p2().weapon, nullptr);
    EXPECT_EQ(p2().weapon->name, player().weapon->name) << "the starting weapon";
    EXPECT_EQ(player().position, p1_at);
    EXPECT_FALSE(p2().rect.colliderect(player().rect));
    EXPECT_TRUE(two().shared_view().fits(p2().rect, player().rect))
        << "player 1 walked from the start: player 2 appears beside him, in view";
    EXPECT_TRUE(game->group->has(&p2()));
    EXPECT_FALSE(game->tutorial.is_active()) << "the tutorial ends when player 2 joins";
    EXPECT_EQ(two().banner.text(game->world_ms()), "Joueur 2 a rejoint");
    EXPECT_EQ(game->record_mode(), Record_mode::two_players);

    test::VirtualPad third;
    // Lets the new pad be opened before its button is pressed.
    step();
    tap(third, SDL_CONTROLLER_BUTTON_START);
    // Still the pad that joined first: a Start from another one does not take over the place.
    EXPECT_EQ(two().couch.player2_pad(), 0) << "two in all: the third pad plays no one";
}

TEST_F(TwoPlayerGame, BothMoveAtOnceOnTheKeyboardAndThePad) {
    join_with(pad);
    // Side by side at the same height, so that a movement on the wrong axis shows in the exact
    // comparisons below.
    put(p2(), player().position.x + 40, player().position.y);
    step();
    const Vec2 a = player().position, b = p2().position;
    in.keys.hold(game->controls.down);
    pad.stick(true, 1, 0);
    step(5);
    EXPECT_GT(player().position.y, a.y);
    EXPECT_DOUBLE_EQ(player().position.x, a.x) << "player 2's stick is not player 1's";
    EXPECT_GT(p2().position.x, b.x);
    EXPECT_DOUBLE_EQ(p2().position.y, b.y) << "the keys are not player 2's";
}

TEST_F(TwoPlayerGame, EachBuysAtACrateWithHisOwnPoints) {
    join_with(pad);
    // The Uzi costs 1000 here: player 2 goes from 2500 to 1500, while 300 is too little for player
    // 1.
    player().inventory->points = 300;
    p2().inventory->points = 2500;
    stand_at(p2(), UZI);
    step();
    tap(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(holds(p2(), "Uzi"));
    EXPECT_EQ(p2().inventory->points, 1500);
    EXPECT_FALSE(holds(player(), "Uzi"));
    EXPECT_EQ(player().inventory->points, 300);

    // Player 1 at the same crate cannot pay for it; with the points, he buys his own.
    put(p2(), p2().position.x + 40, p2().position.y);
    // The same place that just served player 2, so a refusal can only come from the points.
    stand_at(player(), UZI);
    in.keys.press(SDLK_e);
    step();
    EXPECT_FALSE(holds(player(), "Uzi"));
    // Enough this time: 1200 less 1000 leaves the 200 checked below.
    player().inventory->points = 1200;
    in.keys.press(SDLK_e);
    step();
    EXPECT_TRUE(holds(player(), "Uzi"));
    EXPECT_EQ(player().inventory->points, 200);
    EXPECT_EQ(p2().inventory->points, 1500);
}

TEST_F(TwoPlayerGame, ADeadPlayerWaitsAndComesBackAtTheNextRound) {
    join_with(pad);
    const int round = game->round.round;
    // Below zero on purpose: the death also brings the health back to exactly 0.
    p2().health = -10;
    step();
    EXPECT_TRUE(two().world->slot(1).dead);
    EXPECT_EQ(p2().health, 0);
    EXPECT_FALSE(game->game_over);
    for (const auto& z : zombies())
        for (const Zombie_target& t : z->players)
            EXPECT_NE(t.sprite, &p2()) << "the zombies hunt the living";
    const Vec2 fell = p2().position;
    pad.stick(true, 1, 0);
    step(5);
    EXPECT_EQ(p2().position, fell) << "a dead player takes no input";
    // Released before the next round, or he would walk off as soon as he is back and the check of
    // his position would fail.
    pad.stick(true, 0, 0);

    remove_all_zombies();
    step();  // the wave is over: the pause between rounds begins
    // The order counts: the step above starts the pause, the time then runs out, and only the next
    // step opens the new round.
    pass_ms(game->couldown_round);
    step();
    ASSERT_EQ(game->round.round, round + 1);
    EXPECT_FALSE(two().world->slot(1).dead);
    EXPECT_EQ(p2().health, 100);
    EXPECT_EQ(p2().position, fell) << "back where he fell";
}

TEST_F(TwoPlayerGame, BothDeadIsGameOverAndOneDeadIsNot) {
    join_with(pad);
    // A resurrection perk does not save a player of two: he waits for the round.
    player().health = 0;
    step();
    // The first death is noted on its own; game_over waits for the second.
    EXPECT_TRUE(game->player_dead);
    EXPECT_FALSE(game->game_over);
    p2().health = 0;
    step();
    EXPECT_TRUE(game->game_over);
    step(2);
    test::save_screen("two_players_game_over");
    EXPECT_TRUE(game->recorded);
    // The store is opened afresh from its path, so this reads what the game wrote. The game counts
    // for two players only, and the solo record stays at 0.
    EXPECT_EQ(Records_store(game->records_path).get("gdt", Record_mode::two_players).games, 1);
    EXPECT_EQ(Records_store(game->records_path).get("gdt", Record_mode::solo).games, 0);
}

TEST_F(TwoPlayerGame, UnpluggingPlayerTwosPadPausesUntilItIsBackOrHeIsLeftOut) {
    join_with(pad);
    pad.detach();
    step();
    EXPECT_TRUE(game->paused);
    EXPECT_TRUE(two().waiting_for_pad());
    step();
    test::save_screen("two_players_unplugged");
    // Taken once the pause is in place, so that ten more steps must leave the world's clock on
    // exactly this value.
    const int64_t frozen = game->world_ms();
    step(10);
    EXPECT_EQ(game->world_ms(), frozen) << "the world waits";

    pad.attach();
    step(2);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(two().waiting_for_pad());
    pad.stick(true, 1, 0);
    // Read after the pad is back, so that only movement made with the reattached pad counts.
    const double x = p2().position.x;
    step(3);
    EXPECT_GT(p2().position.x, x) << "the pad plugged back plays player 2";
    pad.stick(true, 0, 0);

    pad.detach();
    step();
    ASSERT_TRUE(two().waiting_for_pad());
    // Asked for while the game is waiting for the pad, then clicked in the middle with player 1's
    // mouse.
    const Rect b = two().leave_out_button();
    in.keys.click(b.centerx(), b.centery());
    step();
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(two().two_players());
    // The one left besides the zombies is player 1.
    EXPECT_EQ(game->group->size(), 1 + zombies().size()) << "his avatar is gone";
    EXPECT_EQ(game->record_mode(), Record_mode::two_players) << "the game was played by two";
}

TEST_F(TwoPlayerGame, AnyPlayersStartPausesAndResumes) {
    join_with(pad);
    tap(pad, SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(game->paused);
    tap(pad, SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(game->paused);
    // The same pause from player 1's side, with the keyboard.
    in.keys.press(SDLK_SPACE);
    step();
    EXPECT_TRUE(game->paused);
}

TEST_F(TwoPlayerGame, TheCameraKeepsBothInViewAsTheyWalkApart) {
    join_with(pad);
    put(p2(), player().position.x + 20, player().position.y);
    // Opposite diagonals, so that both axes of the view are put to the test at once.
    in.keys.hold(game->controls.left);
    in.keys.hold(game->controls.up);
    pad.stick(true, 1, 1);
    // Checked at each frame, since a camera that lags could lose a player for a moment and still
    // end up right.
    for (int i = 0; i < 240; ++i) {
        step();
        ASSERT_TRUE(in_view(player())) << "frame " << i;
        ASSERT_TRUE(in_view(p2())) << "frame " << i;
    }
    const Shared_view v = two().shared_view();
    const int apart = std::max(player().rect.right(), p2().rect.right()) -
                      std::min(player().rect.left(), p2().rect.left());
    // Without this the test would also pass if neither had moved: two players standing together
    // are easily kept in view.
    EXPECT_GT(apart, v.width / 2) << "they did walk apart";
    test::save_screen("two_players_apart");
}

TEST_F(TwoPlayerGame, EachPlayersHitsRumbleOnHisOwnPadOnly) {
    test::VirtualPad second;
    step();
    // Using the stick ties this pad to player 1 before the second one joins. Otherwise the first
    // pad would have no player when the rumble is checked.
    pad.stick(true, 0.9, 0);  // player 1 plays with the first pad
    step(2);
    pad.stick(true, 0, 0);
    step();
    join_with(second);
    ASSERT_EQ(two().couch.player1_pad(), 0);
    // Counts the pulses that drive at least one motor. A pulse with both at zero is a stop and
    // does not count.
    const auto strong = [](const test::VirtualPad& p) {
        int n = 0;
        for (const auto& q : p.pulses) n += q.low != 0 || q.high != 0;
        return n;
    };
    // Counts from before the hits, so that earlier pulses do not matter.
    const int first_before = strong(pad), second_before = strong(second);
    // Losing health is what the game takes for a hit, so no zombie is needed.
    p2().health -= 20;
    step(2);
    EXPECT_EQ(strong(second), second_before + 1);
    EXPECT_EQ(strong(pad), first_before);
    player().health -= 20;
    step(2);
    EXPECT_EQ(strong(pad), first_before + 1);
    EXPECT_EQ(strong(second), second_before + 1);
}

// A power-up at player 2's feet acts on him: full ammunition fills his weapons, not player
// 1's; his invincibility ends on him, a minute later.
TEST_F(TwoPlayerGame, PowerUpsPickedUpByPlayerTwoActOnHim) {
    join_with(pad);
    put(p2(), player().position.x + 60, player().position.y);
    // Spawns a bonus under player 2, changes it to the wanted type, and lets one step pick it up.
    const auto drop_at_p2 = [&](const std::string& type) {
        game->spawn_bonus(p2().position.x, p2().position.y);
        // A copy of the pointer, which keeps the item alive after the pickup so that the group can
        // still be asked about it.
        auto item = game->bonus->bonus_active.back();
        // An unknown type leaves the bonus as it was spawned, and the check below then stops the
        // helper.
        if (const BonusRow* row = game->bonus_data->find_type(type)) item->bonus = *row;
        ASSERT_EQ(item->type(), type);
        step();
        EXPECT_FALSE(game->group->has(item.get())) << type << " picked up";
    };
    // Both start from a single round, so a refill given to the wrong player would show.
    p2().weapon->current_ammo = 1;
    player().weapon->current_ammo = 1;
    drop_at_p2("full_ammo");
    EXPECT_EQ(p2().weapon->current_ammo, p2().weapon->magazine_size);
    EXPECT_EQ(player().weapon->current_ammo, 1);

    p2().health = 80;
    player().health = 70;
    drop_at_p2("invicible");
    // Invincibility is a huge health value, so its end has to bring the old one back.
    EXPECT_GT(p2().health, 1'000'000);
    EXPECT_EQ(player().health, 70);
    pass_ms(60'000);
    step();
    EXPECT_GE(p2().health, 80) << "back to his own health (and the tick's regeneration)";
    EXPECT_LE(p2().health, 100);
    EXPECT_LE(player().health, 100);
}

TEST_F(TwoPlayerGame, PlayerTwosKillsArePlayerTwosPoints) {
    join_with(pad);
    const int p1 = player().inventory->points, p2_points = p2().inventory->points;
    auto z = add_zombie(900, 900, 10);
    game->bullets.emplace_back(905, 905, 0.0, 50);
    // This mark is what makes the kill count for player 2. The hit check is called directly,
    // without a step, so the bullet is still where it was placed.
    game->bullets.back()._from_client = true;
    game->_check_bullet_hits();
    EXPECT_FALSE(alive(z));
    EXPECT_EQ(p2().inventory->points, p2_points + 100);
    EXPECT_EQ(player().inventory->points, p1);
}

}  // namespace

// The solo game is recorded from its first tick with both slots' commands: the file holds the
// join, player 2's play and his leaving, and watching it steps the same world to the same hash.
class RecordedTwoPlayerGame : public TwoPlayerGame {
  protected:
    // A fresh game, recorded from its first tick and touched by nothing but the devices (the
    // fixture's game has its zombies parked and its player moved by hand).
    void record() {
        game = make_game();
        ASSERT_TRUE(game->record_to(path));
        step();
    }
    // Player 2 walks right firing for 40 frames, then lets go.
    void walk_right_firing() {
        pad.stick(true, 1, 0);
        pad.trigger(true, true);
        step(40);
        pad.stick(true, 0, 0);
        pad.trigger(true, false);
    }
    void TearDown() override {
        TwoPlayerGame::TearDown();
        std::filesystem::remove(path);
    }
    std::string path = (std::filesystem::temp_directory_path() /
                        ("couch_replay_" + std::to_string(::getpid()) + ".mrep"))
                           .string();
};

TEST_F(RecordedTwoPlayerGame, TheFileReplaysBothPlayersJoinAndLeave) {
    record();
    step(30);
    join_with(pad);
    const int64_t joined_at = game->world->clock.tick;  // a tick or two after his Start
    walk_right_firing();
    pad.detach();
    step();
    const Rect b = two().leave_out_button();
    in.keys.click(b.centerx(), b.centery());
    step(20);
    ASSERT_FALSE(two().two_players());
    const std::string played = hash_text(world_hash(*game->world));
    game.reset();  // closes the file

    Replay_reader r = Replay_reader::open(path);
    ASSERT_TRUE(r.has_header());
    EXPECT_EQ(r.header().players, 2);
    std::vector<PlayerCommand> commands;
    bool in_before = false, in_after = false, out_at_end = false;
    while (r.next(commands)) {
        ASSERT_EQ(commands.size(), 2u);
        if (r.tick() < joined_at - 5) in_before |= !commands[1].absent;
        if (r.tick() > joined_at + 5 && r.tick() < joined_at + 30) in_after |= !commands[1].absent;
        out_at_end = commands[1].absent;
    }
    EXPECT_EQ(r.status(), Replay_reader::Status::complete) << r.error();
    EXPECT_FALSE(in_before);
    EXPECT_TRUE(in_after);
    EXPECT_TRUE(out_at_end);

    std::ostringstream out, err;
    EXPECT_EQ(verify_replay(path, out, err), 0) << err.str();
    EXPECT_NE(out.str().find(played), std::string::npos) << out.str();
}

// A whole couch game as a player plays it, touched by nothing but the devices: player 2 joins,
// plays, is unplugged and plugged back, is left out with "Continuer sans le joueur 2" and joins
// again; then he walks off by `walk_x` and both stand until the zombies come. The game ends
// with both dead, or (`left_out_last`) with player 1 dead and player 2 left out between ticks.
// Its file replays bit for bit: every hash on the way and the end.
class WholeCouchGame : public RecordedTwoPlayerGame {
  protected:
    void play_and_verify(double walk_x, bool left_out_last) {
        record();
        game->draw_enabled = false;  // the long wait for the zombies, not its pictures
        step(30);
        join_with(pad);
        walk_right_firing();

        pad.detach();
        step();
        ASSERT_TRUE(two().waiting_for_pad());
        pad.attach();
        step(2);
        ASSERT_FALSE(game->paused) << "plugged back";
        pad.stick(true, -1, 0);
        step(30);
        pad.stick(true, 0, 0);

        pad.detach();
        step();
        ASSERT_TRUE(two().waiting_for_pad());
        const Rect b = two().leave_out_button();
        in.keys.click(b.centerx(), b.centery());
        step(5);
        ASSERT_FALSE(two().two_players());
        pad.attach();
        step(2);
        join_with(pad);
        pad.stick(true, walk_x, 0);
        step(60);
        pad.stick(true, 0, 0);

        for (int i = 0; i < 40000 && !game->game_over && !game->player_dead; ++i) step();
        ASSERT_TRUE(game->player_dead || game->game_over);
        if (left_out_last) {
            ASSERT_FALSE(game->game_over) << "player 2 stands: the script needs him alive";
            pad.detach();
            step();
            ASSERT_TRUE(two().waiting_for_pad());
            in.keys.click(b.centerx(), b.centery());
            step(3);
        }
        ASSERT_TRUE(game->game_over);
        step(10);
        game.reset();  // closes the file

        // The file ends on the game's end, as the game saw it, and verifies to it.
        Replay_reader r = Replay_reader::open(path);
        std::vector<PlayerCommand> commands;
        while (r.next(commands)) {
        }
        ASSERT_TRUE(r.end().has_value());
        EXPECT_EQ(r.end()->reason, Replay_end_reason::game_over);
        EXPECT_GT(r.end()->tick, REPLAY_HASH_EVERY) << "the file's hashes are checked on the way";
        std::ostringstream out, err;
        EXPECT_EQ(verify_replay(path, out, err), 0) << err.str();
        EXPECT_EQ(out.str().rfind("tick " + std::to_string(r.end()->tick) + " ", 0), 0)
            << out.str();
        EXPECT_NE(out.str().find(hash_text(r.end()->hash)), std::string::npos) << out.str();

        // Watched, the same: player 2 walks where he walked, to the same end.
        Replay_game watch(Replay_reader::open(path));
        watch.draw_enabled = false;
        watch.start();
        double p2_walked = 0;
        while (watch.step_replay_tick())
            if (watch.player2)
                p2_walked += std::abs(watch.player2->position.x - watch.player2->old_position().x);
        EXPECT_FALSE(watch.differed_at()) << watch.problem();
        EXPECT_TRUE(watch.game_over);
        EXPECT_EQ(world_hash(*watch.world), r.end()->hash);
        EXPECT_GT(p2_walked, 100) << "player 2 moves in the replay";
    }
};

TEST_F(WholeCouchGame, EndingWithBothDeadReplaysBitForBit) {
    play_and_verify(1, false);
}

TEST_F(WholeCouchGame, EndingWithPlayerTwoLeftOutReplaysBitForBit) {
    play_and_verify(-1, true);
}
