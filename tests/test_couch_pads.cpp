// Which pad plays which player on one screen: a short Start on a pad that does not play brings
// in player 2, a player's own Start pauses, a third pad does nothing, and player 2's pad
// unplugged and plugged back (or another picked up) is told apart.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "game/couch_pads.h"

using namespace mirelune;

namespace {

class CouchPads : public ::testing::Test {
  protected:
    Couch_pads::Outcome poll(bool may_join = true) {
        now += 16;
        return pads.read(in.poll(), now, may_join);
    }
    // Start down for `held_ms`, then up; what the release gave.
    Couch_pads::Outcome start_press(int pad, int64_t held_ms = 100, bool may_join = true) {
        in.hold_pad_at(pad, PAD_START);
        poll(may_join);
        now += held_ms;
        in.release_pad_at(pad, PAD_START);
        return poll(may_join);
    }
    void play_with(int pad) {
        in.set_pad_axis_at(pad, SDL_CONTROLLER_AXIS_LEFTX, 30000);
        poll();
        in.set_pad_axis_at(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
        poll();
    }

    ScriptedInputSource in;
    Couch_pads pads;
    int64_t now = 1000;
};

// Player 1 on the keyboard: the one pad there, untouched, brings in player 2.
TEST_F(CouchPads, KeyboardPlayerOneThenAnyPadJoins) {
    in.connect_pad(true);
    poll();
    const auto out = start_press(0);
    EXPECT_TRUE(out.join);
    EXPECT_FALSE(out.pause);
    EXPECT_EQ(pads.player2_pad(), 0);
    EXPECT_EQ(pads.player1_pad(), Couch_pads::NONE);
    play_with(0);
    EXPECT_EQ(pads.player1_pad(), Couch_pads::NONE) << "player 2's pad is never player 1's";
    EXPECT_TRUE(start_press(0).pause) << "from now on his Start pauses";
}

TEST_F(CouchPads, PlayerOnesPadPausesAndASecondPadJoinsOnce) {
    in.connect_pad(true);
    in.connect_pad_at(1, true);
    in.connect_pad_at(2, true);
    poll();
    play_with(0);
    ASSERT_EQ(pads.player1_pad(), 0);
    const auto own = start_press(0);
    EXPECT_TRUE(own.pause);
    EXPECT_FALSE(own.join);

    EXPECT_FALSE(start_press(1, Couch_pads::START_TAP_MS).join) << "a held Start is no press";
    EXPECT_FALSE(start_press(1, 100, false).join) << "no join where the game allows none";
    EXPECT_TRUE(start_press(1).join);
    EXPECT_EQ(pads.player2_pad(), 1);

    const auto third = start_press(2);
    EXPECT_FALSE(third.join || third.pause) << "two play, no more";
    EXPECT_EQ(pads.player2_pad(), 1);
}

TEST_F(CouchPads, PlayerTwosPadUnpluggedThenBackOrAnotherPickedUp) {
    in.connect_pad(true);
    in.connect_pad_at(1, true);
    in.connect_pad_at(2, true);  // a spare
    poll();
    play_with(0);
    ASSERT_TRUE(start_press(1).join);

    in.connect_pad_at(1, false);
    EXPECT_TRUE(poll().unplugged);
    EXPECT_TRUE(pads.player2_unplugged());
    EXPECT_FALSE(poll().unplugged) << "told once";
    const auto own = start_press(0);
    EXPECT_TRUE(own.pause) << "player 1's pad stays his";
    EXPECT_FALSE(own.replugged);

    in.connect_pad_at(3, true);  // plugged back: SDL gives the lowest free index, whatever it is
    const auto back = poll();
    EXPECT_TRUE(back.replugged);
    EXPECT_EQ(pads.player2_pad(), 3);

    in.connect_pad_at(3, false);
    ASSERT_TRUE(poll().unplugged);
    const auto spare = start_press(2);  // or the spare, taken up with its Start
    EXPECT_TRUE(spare.replugged);
    EXPECT_FALSE(spare.join);
    EXPECT_EQ(pads.player2_pad(), 2);

    pads.leave();
    EXPECT_FALSE(pads.player2_in());
    EXPECT_EQ(pads.player2_pad(), Couch_pads::NONE);
    EXPECT_TRUE(start_press(2).join) << "left out, a new player 2 may come in";
}

// A Start held over the moment a pad is unplugged is no press; nor one begun before it came.
TEST_F(CouchPads, UnpluggingWithStartDownIsNoPress) {
    in.connect_pad(true);
    poll();
    in.hold_pad_at(0, PAD_START);
    poll();
    in.connect_pad(false);
    const auto out = poll();
    EXPECT_FALSE(out.join || out.pause);
}

}  // namespace
