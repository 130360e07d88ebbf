// A partner who lost the connection during a game comes back: the client tries again every 2 s
// with the game's token and says where it stands; both machines put him back as he is. After the
// window, everything is as after any loss. (The token check itself is the transport's: see
// test_transport's Rejoin.)
#include <gtest/gtest.h>

#include "engine/clock.h"
#include "support/coop_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

const Color ONLINE(50, 220, 80), OFFLINE(220, 50, 50);

class CoopRejoin : public test::CoopPair {
  protected:
    const std::string token = std::string(REJOIN_TOKEN_CHARS, 'c');
    void SetUp() override {
        CoopPair::SetUp();
        park_zombies();
        client_net->set_rejoin_token(token);
        const Vec2 at = open_floor(*client);
        put(*client->player, at.x, at.y);
        step(6);
    }
    void lose_link() {
        host_net->drop_connection();
        client_net->drop_connection();
        host_net->rejoin_waiting = true;
        step();
    }
    void restore_link() {
        host_net->restore_connection();
        client_net->restore_connection();
        host_net->rejoin_waiting = false;  // the transport let him in
    }
    static bool shows(const GameMultiplayer& g) { return g.group->has(g.remote_player.get()); }
};

TEST_F(CoopRejoin, ALostPartnerTriesAgainEveryTwoSecondsAndComesBackAsHeStands) {
    lose_link();
    ASSERT_FALSE(client->_remote_player_active);
    EXPECT_FALSE(shows(*host));
    EXPECT_EQ(client_net->reconnects, 1);  // the first try at once
    EXPECT_EQ(client->_partner_gone_lines()[0], "Connexion perdue — reconnexion…");
    test::expect_partner_panel_reads(*client);
    EXPECT_EQ(host->_partner_gone_lines()[0], "Player 2 lost the connection");
    EXPECT_GT(test::link_pixels(OFFLINE), 5);  // the client's HUD, drawn last
    for (int f = 0; f < 125; ++f) step();      // 2 s
    EXPECT_EQ(client_net->reconnects, 2);

    // Meanwhile the client walked, was hurt and bought nothing: he comes back like that.
    const Vec2 there = open_floor(*client, 200, 120);
    put(*client->player, there.x, there.y);
    client->player->health = 55;
    const int points = client->player->inventory->points;
    const size_t said = to_host.size();
    restore_link();
    fake.clock.advance(16);
    client_frame();                           // connected: the client greets ...
    EXPECT_EQ(test::link_pixels(ONLINE), 0);  // ... but is back only once the host answers
    step(4);
    const auto hellos = test::of_type(to_host, "hello");
    ASSERT_EQ(hellos.size(), 1u);
    EXPECT_EQ(hellos[0]["token"], token);
    // Nothing went before it: the host's transport takes only a greeting first.
    ASSERT_GT(to_host.size(), said);
    EXPECT_EQ(to_host[said]["type"], "hello");
    EXPECT_TRUE(host->_remote_player_active);
    EXPECT_TRUE(client->_remote_player_active);
    EXPECT_TRUE(shows(*host));
    EXPECT_TRUE(shows(*client));
    EXPECT_EQ(host->remote_player->position, there);
    EXPECT_EQ(host->remote_player->shown_position(), there);  // no glide across the map
    EXPECT_EQ(host->remote_player->health, 55);
    EXPECT_EQ(client->player->health, 55);  // the host's next "state" agrees
    EXPECT_EQ(client->player->inventory->points, points);
    EXPECT_EQ(client->remote_player->position, host->player->position);
    // Both HUDs read "Online" again.
    for (const bool on_host : {true, false}) {
        on_host ? host_frame() : client_frame();
        EXPECT_GT(test::link_pixels(ONLINE), 5) << on_host;
    }
    for (int f = 0; f < 200; ++f) step();
    EXPECT_EQ(client_net->reconnects, 2);  // no more tries once back
    EXPECT_FALSE(client->game_over);
}

// After two minutes without a return, the client gives up and the loss is as it always was: the
// panel says the host has left, and the game ends since nobody runs the world.
TEST_F(CoopRejoin, AfterTwoMinutesTheClientGivesUp) {
    lose_link();
    host_net->rejoin_waiting = false;  // the host's window ran out too
    fake.clock.advance(REJOIN_WINDOW_MS);
    step();
    const int tries = client_net->reconnects;
    EXPECT_EQ(client->_partner_gone_lines()[0], "The host has left the game");
    for (int f = 0; f < 400; ++f) step();
    EXPECT_EQ(client_net->reconnects, tries);
    EXPECT_TRUE(client->game_over);
    EXPECT_FALSE(host->game_over);  // the host plays on alone
}

// A host who left (a normal close) or a game without a token: nothing to come back to.
TEST_F(CoopRejoin, NoTriesWithoutATokenOrAfterTheHostLeft) {
    client_net->set_rejoin_token("");
    lose_link();
    for (int f = 0; f < 130; ++f) step();
    EXPECT_EQ(client_net->reconnects, 0);
    EXPECT_EQ(client->_partner_gone_lines()[0], "The host has left the game");
}

// The host waits for his partner while his own player is dead: the game does not end while the
// partner may still come back to play the round out.
TEST_F(CoopRejoin, ADeadHostWaitsForThePartnerInsteadOfEndingTheGame) {
    lose_link();
    host->player->health = 0;
    for (int f = 0; f < 400; ++f) step();
    EXPECT_TRUE(host->player_dead);
    EXPECT_FALSE(host->game_over);
    host_net->rejoin_waiting = false;  // the window ran out
    for (int f = 0; f < 400; ++f) step();
    EXPECT_TRUE(host->game_over);
}

}  // namespace
