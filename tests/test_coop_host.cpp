// The host of a co-op game, frame by frame against a client game over in-memory transports, and
// once over a real WebSocket connection on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "engine/log.h"
#include "engine/window.h"
#include "game/replay_game.h"
#include "net/codec_xor.h"
#include "net/network_client.h"
#include "net/network_host.h"
#include "support/coop_fixture.h"
#include "ui/records_store.h"
#include "world/replay_file.h"
#include "world/world_hash.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

class CoopHost : public test::CoopPair {
  protected:
    // The host's own player on open floor, the avatar parked beside him.
    void SetUp() override {
        CoopPair::SetUp();
        park_zombies();
        const Vec2 at = open_floor(*host);
        put(*host->player, at.x, at.y);
    }
    void inject(Message m) { host_net->inject(std::move(m)); }
    // Runs update_round until the next wave is out (the 3000 ms pause included), the wave
    // dying as it comes in.
    void next_wave() {
        clear_zombies();
        while (host->zombies->to_enter > 0) {
            host->update_round();
            clear_zombies();
        }
        host->update_round();
        pass_ms(host->couldown_round);
        host->update_round();
        host_net->carry_to(*client_net, to_client);
    }
};

TEST_F(CoopHost, FirstWaveHuntsBothPlayers) {
    ASSERT_EQ(host->zombies->zombies.size(), 8u);
    for (const auto& z : host->zombies->zombies) {
        ASSERT_EQ(z->players.size(), 2u);
        EXPECT_EQ(z->players[0].sprite, host->player.get());
        EXPECT_EQ(z->players[1].sprite, &host->world->player(1));
        EXPECT_EQ(z->players[1].health, &host->world->player(1).health);
    }
    EXPECT_TRUE(client->zombies->zombies.empty());  // the client simulates none
    // The avatar starts 48 pixels to the right of the player's start point.
    const TmxObject* start = host->tmx->find_object_by_name("player");
    EXPECT_DOUBLE_EQ(host->remote_player->position.x, start->x + 48);
    EXPECT_DOUBLE_EQ(host->remote_player->position.y, start->y);
    EXPECT_TRUE(host->group->has(host->remote_player.get()));
    EXPECT_FALSE(host->world->sprites.has(host->remote_player.get()))
        << "the partner as shown is no object of the world's rules";
}

TEST_F(CoopHost, StateEveryThirdFrameAndInputTheOtherWay) {
    step(60);
    EXPECT_EQ(test::count_type(to_client, "state"), 20);
    EXPECT_EQ(test::count_type(to_host, "input"), 20);
    // The client's position reaches the avatar; its reported health does not.
    put(*client->player, 300.5, 200.25);
    client->player->health = 5;
    step(4);  // the host reads the client's third-frame input at the start of its next frame
    EXPECT_DOUBLE_EQ(host->remote_player->position.x, 300.5);
    EXPECT_DOUBLE_EQ(host->remote_player->position.y, 200.25);
    EXPECT_EQ(host->remote_player->health, 100);
    EXPECT_EQ(test::of_type(to_client, "state").back()["client_health"], 100);
}

TEST_F(CoopHost, InputWithoutPositionKeepsTheAvatarWhereItIs) {
    put(*host->remote_player, 123, 456);
    inject({{"type", "input"}, {"direction", "left"}, {"weapon_cat", "smg"}, {"weapon_id", 31}});
    host_frame();
    EXPECT_DOUBLE_EQ(host->remote_player->position.x, 123);
    EXPECT_DOUBLE_EQ(host->remote_player->position.y, 456);
    EXPECT_EQ(host->remote_player->direction, "left");
    EXPECT_EQ(host->remote_player->weapon_category, "smg");
}

TEST_F(CoopHost, ClientKillEarnsTheClientPointsAndReachesItOnce) {
    const Vec2 far = open_floor(*host, 600, 40);
    auto z = add_zombie(far.x, far.y, 50);
    const int host_points = host->player->inventory->points;
    const int client_points = client->player->inventory->points;
    const int kills = host->kill_counter;
    inject({{"type", "bullet"},
            {"wx", far.x + 2},
            {"wy", far.y + 2},
            {"angle", 0},
            {"damage", 60},
            {"cat", "handgun.mp3"}});
    step(7);
    EXPECT_TRUE(std::find(host->zombies->zombies.begin(), host->zombies->zombies.end(), z) ==
                host->zombies->zombies.end());
    EXPECT_EQ(host->kill_counter, kills + 1);
    EXPECT_EQ(host->player->inventory->points, host_points);
    EXPECT_EQ(test::count_type(to_client, "points_award"), 1);
    EXPECT_EQ(client->player->inventory->points, client_points + 100);
    EXPECT_EQ(client->kill_counter, kills + 1);
    // The death travels in exactly one state, and the points before it.
    int with_death = 0;
    size_t award_at = 0, death_at = 0;
    for (size_t i = 0; i < to_client.size(); ++i) {
        if (to_client[i]["type"] == "points_award") award_at = i;
        if (to_client[i]["type"] == "state" && !to_client[i]["zombie_deaths"].empty()) {
            ++with_death;
            death_at = i;
            EXPECT_DOUBLE_EQ(to_client[i]["zombie_deaths"][0]["x"].get<double>(), far.x);
        }
    }
    EXPECT_EQ(with_death, 1);
    EXPECT_LT(award_at, death_at);
    EXPECT_FALSE(client->_death_anims.empty());
}

TEST_F(CoopHost, BadBulletIsLoggedAndDropped) {
    LogCapture log;
    const size_t before = host->bullets.size();
    inject({{"type", "bullet"}, {"wx", 1}, {"wy", "2"}, {"angle", 0}, {"damage", 10}});
    inject({{"type", "bullet"}, {"wx", 1}, {"wy", 2}, {"angle", 0}});
    host_frame();
    EXPECT_TRUE(log.contains("[GAME] bullet msg invalide : champ non numerique 'wy'"));
    EXPECT_TRUE(log.contains("[GAME] bullet msg invalide : champ manquant 'damage'"));
    EXPECT_EQ(host->bullets.size(), before);
    // Messages for the other side, of unknown types or without a type change nothing.
    inject({{"type", "state"}, {"round", 40}});
    inject({{"type", "respawn"}});
    inject({{"kind", "input"}, {"x", 5}});
    inject(Message::array());
    inject("text");
    host_frame();
    EXPECT_EQ(host->round.round, 1);
}

TEST_F(CoopHost, BossEverySixthRound) {
    struct Case {
        int round;
        bool boss;
    };
    for (const Case c : {Case{3, false}, Case{6, true}, Case{9, false}, Case{12, true}}) {
        host->round.round = c.round - 1;
        to_client.clear();
        next_wave();
        int bosses = 0;
        for (const auto& z : host->zombies->zombies) bosses += z->type == "boss";
        EXPECT_EQ(host->round.round, c.round);
        EXPECT_EQ(bosses, c.boss ? 1 : 0) << "round " << c.round;
        EXPECT_EQ(test::count_type(to_client, "boss_spawned"), c.boss ? 1 : 0)
            << "round " << c.round;
        for (const auto& z : host->zombies->zombies) EXPECT_EQ(z->players.size(), 2u);
    }
    // Killing the boss tells the client.
    auto boss = host->zombies->zombies.back();
    ASSERT_EQ(boss->type, "boss");
    host->del_zombie(boss);
    host_net->carry_to(*client_net, to_client);
    EXPECT_EQ(test::count_type(to_client, "boss_killed"), 1);
}

TEST_F(CoopHost, DeadClientComesBackAtTheNextRound) {
    host->world->player(1).health = -25;
    step(3);
    EXPECT_TRUE(host->world->slot(1).dead);
    EXPECT_EQ(host->remote_player->health, 0);
    EXPECT_FALSE(host->game_over);
    EXPECT_TRUE(client->player_dead);  // through client_health
    EXPECT_EQ(client->player->health, 0);
    next_wave();
    EXPECT_EQ(test::count_type(to_client, "respawn"), 1);
    EXPECT_FALSE(host->world->slot(1).dead);
    EXPECT_EQ(host->remote_player->health, 100);
    client_frame();
    EXPECT_FALSE(client->player_dead);
    EXPECT_EQ(client->player->health, 100);
    // The respawn is queued before the new round's first state.
    step(3);
    size_t respawn_at = 0, first_state = 0;
    for (size_t i = to_client.size(); i-- > 0;) {
        if (to_client[i]["type"] == "respawn") respawn_at = i;
        if (to_client[i]["type"] == "state" && to_client[i]["round"] == host->round.round)
            first_state = i;
    }
    EXPECT_LT(respawn_at, first_state);
}

TEST_F(CoopHost, DeadHostWatchesTheWorldGoOnUntilTheRound) {
    // A resurrection perk does not save a co-op player, and stays in its slot.
    host->player->inventory->add_perks(1);
    host->player->health = 0;
    step(1);
    EXPECT_TRUE(host->player_dead);
    EXPECT_FALSE(host->game_over);
    ASSERT_TRUE(host->player->inventory->perks_inventory.at(0));
    EXPECT_EQ(host->player->inventory->perks_inventory[0]->id, 1);
    // Input is off: held keys do not move him, Escape does nothing.
    const Vec2 at = host->player->position;
    host_in.hold(SDLK_d);
    host_in.hold(SDLK_ESCAPE);
    auto z = host->zombies->zombies.front();
    z->speed = 1;
    const Vec2 zombie_at = z->position;
    step(10);
    EXPECT_EQ(host->player->position, at);
    EXPECT_TRUE(host->running);
    EXPECT_TRUE(host_net->connected());
    EXPECT_NE(z->position, zombie_at);  // the world goes on
    host_in.release(SDLK_d);
    host_in.release(SDLK_ESCAPE);
    next_wave();
    EXPECT_FALSE(host->player_dead);
    EXPECT_EQ(host->player->health, 100);
    EXPECT_EQ(test::count_type(to_client, "respawn"), 0);  // the client was alive
}

// Each machine's partner panel names the partner beside the partner's health: the dead host
// reads the living client's, and the client reads the host's 0.
TEST_F(CoopHost, PartnerPanelNamesThePartnerBesideHisHealth) {
    host->player->health = 0;
    host->world->player(1).health = 64;  // the host keeps both players' health
    step(6);
    ASSERT_EQ(client->player->health, 64);
    ASSERT_EQ(client->remote_player->health, 0);
    EXPECT_EQ(host->partner_panel_text(host->remote_player->health), "Player 2  HP : 64");
    EXPECT_EQ(client->partner_panel_text(client->remote_player->health), "Player 1 (host)  HP : 0");
}

// The partner panel leaves the top-right corner for the top-left one while the partner stands
// under it, and comes back once he has gone.
TEST_F(CoopHost, PartnerPanelLeavesTheCornerThePartnerStandsIn) {
    step(2);
    const Rect view = host->map_renderer->view();
    const int zoom = host->map_renderer->zoom();
    const Rect right = host->partner_panel(false);
    const int half_h = host->remote_player->rect.h * zoom / 2;
    struct Case {
        const char* where;
        int sx, sy;
        bool left;
    };
    const Case cases[] = {
        {"under the panel", right.centerx(), right.centery(), true},
        {"just below it", right.centerx(), right.bottom() + 12 + half_h + 2, false},
        {"mid-screen", 640, 360, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        host->remote_player->rect.set_center(view.left() + c.sx / zoom, view.top() + c.sy / zoom);
        EXPECT_EQ(host->partner_panel_left(), c.left);
        host->draw_frame();
        const Image shot = Window::instance().canvas().read_pixels();
        const auto blue_in = [&](const Rect& box) {
            int n = 0;
            for (int y = box.top(); y < box.bottom(); ++y)
                for (int x = box.left(); x < box.right(); ++x)
                    n += shot.get_at(x, y) == Color(100, 160, 255);
            return n;
        };
        EXPECT_GT(blue_in(host->partner_panel(c.left)), 20);
        EXPECT_EQ(blue_in(host->partner_panel(!c.left)), 0);
    }
}

// The host is player 1 and the joiner player 2 on both machines, in two outfits: each machine
// draws its partner in the sheet the other draws itself in.
TEST_F(CoopHost, EachPlayerWearsHisOwnSheetOnBothMachines) {
    const auto same = [](const Image& a, const Image& b) {
        if (a.width() != b.width() || a.height() != b.height()) return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.get_at(x, y) != b.get_at(x, y)) return false;
        return true;
    };
    EXPECT_EQ(host->remote_player->_sheet_path, player_sheet_path(2));
    EXPECT_EQ(client->remote_player->_sheet_path, player_sheet_path(1));
    const Image host_self = host->pictures.player_look->right[0],
                client_self = client->pictures.player_look->right[0];
    EXPECT_FALSE(same(host_self, client_self)) << "both players look alike";
    EXPECT_TRUE(same(host_self, client->remote_player->_make_frame("right", 0)));
    EXPECT_TRUE(same(client_self, host->remote_player->_make_frame("right", 0)));
    // The two side by side on the host's screen, for a look by eye.
    step(4);
    put(*host->remote_player, host->player->position.x + 60, host->player->position.y);
    host->draw_frame();
    test::save_screen("coop_host_both_players");
}

TEST_F(CoopHost, BothDeadEndTheGameOnce) {
    host->player->health = 0;
    host->world->player(1).health = 0;
    step(1);
    EXPECT_TRUE(host->game_over);
    step(6);
    ASSERT_EQ(test::count_type(to_client, "game_over"), 1);
    const Message over = test::of_type(to_client, "game_over")[0];
    EXPECT_EQ(over["round"], host->round.round);
    EXPECT_EQ(over["kills"], host->kill_counter);
    EXPECT_TRUE(client->game_over);
    // Each side counts the game in its own mode's records; neither offers "Rejouer".
    const Records_store records(host->records_path);
    EXPECT_EQ(records.get("gdt", Record_mode::coop_host).games, 1);
    EXPECT_EQ(records.get("gdt", Record_mode::coop_client).games, 1);
    EXPECT_EQ(records.get("gdt", Record_mode::coop_client).best_round, host->round.round);
    EXPECT_EQ(records.get("gdt", Record_mode::solo).games, 0);
    EXPECT_FALSE(host->offers_replay());
    EXPECT_FALSE(client->offers_replay());
    // The host goes on sending state under the game-over screen; its button goes to the menu.
    const int states = test::count_type(to_client, "state");
    step(3);
    EXPECT_EQ(test::count_type(to_client, "state"), states + 1);
    host_in.click(640, 360 + 110);
    host_frame();
    EXPECT_FALSE(host->running);
    EXPECT_EQ(host->next_screen, 0);
    EXPECT_FALSE(host_net->connected());
}

TEST_F(CoopHost, TwoHostShotsWithinOneIntervalGiveOneSound) {
    step(2);  // the next frame is the third: its state carries the shots of this interval
    const int states = test::count_type(to_client, "state");
    host_in.click(900, 360);
    host_frame();
    const Message& s = to_client.back();
    ASSERT_EQ(test::count_type(to_client, "state"), states + 1);
    EXPECT_EQ(s.value("host_shot", ""), "handgun.mp3");
    host_frame();
    host_frame();
    host_frame();  // nobody fired in this interval
    EXPECT_FALSE(to_client.back().contains("host_shot"));

    // Two shots in one interval: one sound.
    host->player->weapon->_fire_timer = 0;
    host_in.click(900, 360);
    host_frame();
    host->player->weapon->_fire_timer = 0;
    host->player->weapon->_burst_timer = 0;
    host_in.click(900, 360);
    host_frame();
    EXPECT_GE(host->bullets.size(), 2u);
    host_frame();
    EXPECT_EQ(to_client.back().value("host_shot", ""), "handgun.mp3");
    EXPECT_EQ(test::count_type(to_client, "state"), states + 3);
}

TEST_F(CoopHost, ClientPowerUpPickups) {
    const Vec2 at = {host->player->position.x + 100, host->player->position.y};
    const auto drop = [&](const std::string& type) {
        host->spawn_bonus(at.x, at.y);
        auto item = host->bonus->bonus_active.back();
        if (const BonusRow* row = host->bonus_data->find_type(type)) item->bonus = *row;
        return item;
    };
    // Carnage: every host zombie at 1 health, the item gone from the next state.
    auto carnage = drop("carnage");
    step(3);
    EXPECT_EQ(test::count_type(to_client, "bonus_appeared"), 1);
    ASSERT_EQ(test::of_type(to_client, "state").back()["bonuses"].size(), 1u);
    inject({{"type", "bonus_collect"}, {"bonus_id", carnage->id}, {"btype", "carnage"}});
    step(3);
    for (const auto& z : host->zombies->zombies) EXPECT_EQ(z->hp, 1);
    EXPECT_TRUE(host->bonus->bonus_active.empty());
    EXPECT_FALSE(host->group->has(carnage.get()));
    EXPECT_TRUE(test::of_type(to_client, "state").back()["bonuses"].empty());

    // Full ammunition: nothing changes on the host but the item.
    auto ammo = drop("full_ammo");
    Weapon& w = *host->player->weapon;
    w.current_ammo = 3;
    w.magazine = 1;
    inject({{"type", "bonus_collect"}, {"bonus_id", ammo->id}, {"btype", "full_ammo"}});
    host_frame();
    EXPECT_EQ(w.current_ammo, 3);
    EXPECT_EQ(w.magazine, 1);
    EXPECT_TRUE(host->bonus->bonus_active.empty());

    // A lying "btype" does not run a personal effect on the host's player.
    auto invincible = drop("invicible");
    inject({{"type", "bonus_collect"}, {"bonus_id", invincible->id}, {"btype", "annihilation"}});
    host_frame();
    EXPECT_LE(host->player->health, 100);
    EXPECT_EQ(host->zombies->zombies.size(), 8u);

    // An id the host no longer lists does nothing.
    auto last = drop("annihilation");
    inject({{"type", "bonus_collect"}, {"bonus_id", last->id + 5}, {"btype", "annihilation"}});
    host_frame();
    EXPECT_EQ(host->bonus->bonus_active.size(), 1u);
    EXPECT_EQ(host->zombies->zombies.size(), 8u);
    inject({{"type", "bonus_collect"}, {"bonus_id", last->id}, {"btype", "annihilation"}});
    host_frame();
    EXPECT_TRUE(host->zombies->zombies.empty());
}

TEST_F(CoopHost, ExtractorAndHeartFromTheClient) {
    inject({{"type", "tool_pickup"}});
    host->perks_utils->position = {100, 100};
    host->perks_utils->id = 3;
    host->perks_utils->set_info();
    host->group->add(host->perks_utils);
    host->perks_on_map = true;
    step(3);
    EXPECT_TRUE(host->tool_is_recup);
    EXPECT_TRUE(host->player->inventory->extractor_tool);
    const Message s = test::of_type(to_client, "state").back();
    EXPECT_EQ(s["perks_on_map"], true);
    EXPECT_EQ(s["perks_id"], 3);
    EXPECT_TRUE(client->group->has(client->perks_utils.get()));
    inject({{"type", "perks_extract"}});
    step(3);
    EXPECT_FALSE(host->perks_on_map);
    EXPECT_FALSE(host->group->has(host->perks_utils.get()));
    const Message after = test::of_type(to_client, "state").back();
    EXPECT_EQ(after["perks_on_map"], false);
    EXPECT_EQ(after["perks_x"], 0);
    EXPECT_EQ(after["perks_id"], 0);
}

TEST_F(CoopHost, OwnExtractionAnnouncesOnlyAPerkGained) {
    host->player->inventory->extractor_tool = true;
    const auto extract = [&](int id) {
        host->_perk_notif_text.clear();
        host->perks_utils->position = host->player->position;
        host->perks_utils->id = id;
        host->perks_utils->set_info();
        host->group->add(host->perks_utils);
        host->perks_on_map = true;
        step(1);  // the prompt shows
        host_in.press(SDLK_e);
        step(1);
        ASSERT_TRUE(host->player->inventory->_extracting);
        pass_ms(5000);
        step(1);
        EXPECT_FALSE(host->perks_on_map);
    };
    extract(3);
    EXPECT_EQ(host->_perk_notif_text, "Perk \"Double Damage\" has been added to your inventory!");
    extract(3);  // already held: the heart is used up for nothing
    EXPECT_TRUE(host->_perk_notif_text.empty());
    EXPECT_TRUE(client->_perk_notif_text.empty());  // only the extracting machine shows it
}

TEST_F(CoopHost, EscapeStopsTheTransportAndTheClientSeesDisconnected) {
    host_in.hold(SDLK_ESCAPE);
    host_frame();
    EXPECT_FALSE(host->running);
    EXPECT_EQ(host->next_screen, 0);
    EXPECT_FALSE(host_net->connected());
    client_net->drop_connection();  // what the closing handshake does to the peer
    client_frame();
    EXPECT_FALSE(client->_remote_player_active);
    EXPECT_FALSE(client->group->has(client->remote_player.get()));
}

TEST_F(CoopHost, LostConnectionPlaysOnAlone) {
    step(3);
    host_frame();                                         // the canvas shows the host's frame
    EXPECT_GT(test::link_pixels(Color(50, 220, 80)), 5);  // "Online"
    EXPECT_EQ(test::link_pixels(Color(220, 50, 50)), 0);
    host_net->drop_connection();
    const int states = test::count_type(to_client, "state");
    const auto deaths_before = host->_pending_deaths.size();
    auto z = add_zombie(500, 500, 1);
    host->bullets.emplace_back(501, 501, 0.0, 10);
    host->bullets.back()._from_client = true;
    step(6);
    EXPECT_FALSE(host->_remote_player_active);
    EXPECT_FALSE(host->group->has(host->remote_player.get()));
    host_frame();
    EXPECT_GT(test::link_pixels(Color(220, 50, 50)), 5);  // "Disconnected"
    EXPECT_EQ(test::link_pixels(Color(50, 220, 80)), 0);
    // No state is built: the deaths wait, nothing more was queued.
    EXPECT_EQ(host->_pending_deaths.size(), deaths_before + 1);
    EXPECT_EQ(test::count_type(to_client, "state"), states);
    // The avatar stays a target of later waves.
    next_wave();
    for (const auto& zz : host->zombies->zombies)
        EXPECT_EQ(zz->players.at(1).sprite, &host->world->player(1));

    // A living host plays on alone for as long as he likes, told so; after a few seconds the
    // panel keeps one line, so that it hides little of the map above him.
    EXPECT_EQ(host->_partner_gone_lines(),
              (std::vector<std::string>{"Player 2 has left the game", "You play on alone",
                                        "Press Escape to return to the menu"}));
    test::expect_partner_panel_reads(*host);
    const int full_height = host->_partner_gone_panel().h;
    fake.clock.advance(GameMultiplayer::PARTNER_PANEL_FULL_MS);
    host_frame();
    EXPECT_EQ(host->_partner_gone_lines(),
              (std::vector<std::string>{"Player 2 has left (Escape: menu)"}));
    test::expect_partner_panel_reads(*host, true);
    EXPECT_LT(host->_partner_gone_panel().h * 2, full_height);
    fake.clock.advance(4 * GameMultiplayer::PARTNER_GONE_GAME_OVER_MS);
    pass_ms(4 * GameMultiplayer::PARTNER_GONE_GAME_OVER_MS);
    host_frame();
    EXPECT_FALSE(host->game_over);
    // Should he die, the whole panel is back with the count-down.
    host->player->health = 0;
    host_frame();
    EXPECT_EQ(host->_partner_gone_lines().at(1), "Nobody is left to play: game over in 5 s");
}

// The joiner quits while the host is dead: nobody can bring the host back, so the game ends
// a few seconds later; a panel over every overlay says why and how to leave.
TEST_F(CoopHost, DeadHostWhoseClientQuitsGetsTheGameOverAndIsToldWhy) {
    host->player->health = 0;
    step(1);
    ASSERT_TRUE(host->player_dead);
    client_in.hold(SDLK_ESCAPE);
    client_frame();  // the client leaves: its transport stops
    ASSERT_FALSE(client->running);
    host_net->drop_connection();  // what the closing handshake does to the host
    fake.clock.advance(16);
    host_frame();
    EXPECT_FALSE(host->game_over);
    EXPECT_EQ(host->_partner_gone_lines(),
              (std::vector<std::string>{"Player 2 has left the game",
                                        "Nobody is left to play: game over in 5 s",
                                        "Press Escape to return to the menu"}));
    test::save_screen("coop_host_dead_partner_gone");
    test::expect_partner_panel_reads(*host);  // over the waiting overlay

    // The count-down is the world's: the wall clock alone (a stall) does not end the game.
    fake.clock.advance(GameMultiplayer::PARTNER_GONE_GAME_OVER_MS);
    host_frame();
    EXPECT_FALSE(host->game_over);
    pass_ms(GameMultiplayer::PARTNER_GONE_GAME_OVER_MS - 200);
    host_frame();
    EXPECT_FALSE(host->game_over);
    EXPECT_EQ(host->_partner_gone_lines().at(1), "Nobody is left to play: game over in 1 s");
    pass_ms(200);
    host_frame();
    ASSERT_TRUE(host->game_over);
    EXPECT_EQ(host->_partner_gone_lines(),
              (std::vector<std::string>{"Player 2 has left the game",
                                        "Press Escape to return to the menu"}));
    host_frame();
    test::save_screen("coop_host_partner_gone_game_over");
    test::expect_partner_panel_reads(*host);  // over the game-over screen
    // Clear of the game-over title below it.
    EXPECT_LT(host->_partner_gone_panel().bottom(), 720 / 2 - 110 - 45);

    // The pad's way out is named while the pad is the active device.
    host->frame_input.pad_active = true;
    EXPECT_EQ(host->_partner_gone_lines().back(), "Hold Start for 1 s to return to the menu");
    host_in.hold(SDLK_ESCAPE);
    host_frame();
    EXPECT_FALSE(host->running);
    EXPECT_EQ(host->next_screen, 0);
    host_in.release(SDLK_ESCAPE);
    client_in.release(SDLK_ESCAPE);
}

// The same pair over the real transport: a WebSocket on 127.0.0.1.
TEST(CoopLoopback, StateAndInputFlowOverARealConnection) {
    using namespace std::chrono_literals;
    test::FakePlatform fake{1};
    seed_random(3);
    auto host_net = std::make_shared<NetworkHost>();
    auto client_net = std::make_shared<NetworkClient>();
    host_net->start();
    ASSERT_TRUE(test::wait_until([&] { return host_net->listening(); }));
    client_net->connect(CodecXOR::encode("127.0.0.1", host_net->port()));
    ASSERT_TRUE(test::wait_until([&] { return host_net->connected() && client_net->connected(); }));

    GameMultiplayer host(1280, 720, host_net, true, "gdt");
    GameMultiplayer client(1280, 720, client_net, false, "gdt");
    // The game has begun: the host's lobby is closed to anyone else.
    EXPECT_FALSE(host_net->lobby_open());
    for (auto& z : host.zombies->zombies) z->speed = 0;
    client.player->position = {222, 111};
    bool synced = false;
    for (int frame = 0; frame < 600 && !synced; ++frame) {
        fake.clock.advance(16);
        host.frame();
        client.frame();
        std::this_thread::sleep_for(1ms);
        synced = client._visual_zombies.size() == 8 && host.remote_player->position.x == 222;
    }
    EXPECT_TRUE(synced);
    // Within the few frames that the last state is behind.
    EXPECT_NEAR(client._visual_zombies[0]->position.x, host.zombies->zombies[0]->position.x, 3.0);
    client_net->stop();
    EXPECT_TRUE(test::wait_until([&] { return !host_net->connected(); }));
    host.frame();
    EXPECT_FALSE(host._remote_player_active);
    // Nobody takes the partner's place in a game under way, not even with the same code.
    EXPECT_TRUE(test::wait_until([&] { return !host_net->listening(); }));
    client_net->connect(CodecXOR::encode("127.0.0.1", host_net->port()));
    EXPECT_TRUE(test::wait_until([&] { return !client_net->connecting(); }));
    EXPECT_FALSE(client_net->connected());
    host_net->stop();
}

}  // namespace

namespace {

// The host's game is recorded from its first tick, the partner's doings with it, and watching
// the file steps the same world to the same hash.
class CoopRecording : public test::CoopPair {
  protected:
    void TearDown() override {
        CoopPair::TearDown();
        std::filesystem::remove(path);
    }
    std::string path = records_dir.file("coop.mrep");
};

}  // namespace

TEST_F(CoopRecording, TheHostsGameReplaysWithThePartnersDoings) {
    ASSERT_TRUE(host->record_to(path));
    const double partner_x = host->world->player(1).position.x;
    // Both walk and fire for a few seconds; the partner takes the extractor, a power-up that is
    // not there, and loses the connection.
    client_in.hold(SDLK_d);
    host_in.hold(SDLK_q);
    for (int f = 0; f < 240; ++f) {
        if (f % 20 == 0) {
            client_in.click(900, 300);
            host_in.click(200, 300);
        }
        if (f == 60) client_in.release(SDLK_d);
        if (f == 90) host_net->inject(ToolPickupMsg{}.to_json());
        if (f == 100) host_net->inject(BonusCollectMsg{12345, "carnage"}.to_json());
        step();
    }
    ASSERT_TRUE(host->tool_is_recup);
    host_net->drop_connection();
    step(20);
    const std::string played = hash_text(world_hash(*host->world));
    EXPECT_GT(host->world->player(1).position.x, partner_x) << "his slot walked with him";
    EXPECT_EQ(host->world->player(1).position, host->remote_player->position);
    host.reset();  // leaving closes the file

    Replay_reader r = Replay_reader::open(path);
    ASSERT_TRUE(r.has_header());
    EXPECT_EQ(r.header().mode, "coop_host");
    std::vector<PlayerCommand> commands;
    int acts = 0;
    while (r.next(commands)) acts += static_cast<int>(r.link_acts_at(r.tick()).size());
    EXPECT_EQ(r.status(), Replay_reader::Status::complete) << r.error();
    EXPECT_GT(acts, 50) << "his positions and shots";

    std::ostringstream out, err;
    EXPECT_EQ(verify_replay(path, out, err), 0) << err.str();
    EXPECT_NE(out.str().find(played), std::string::npos) << out.str();
}

// A slow frame runs the ticks its time made due, as any game's; a fast one still runs one.
TEST_F(CoopHost, ASlowFrameCatchesUpItsTicks) {
    step(5);
    const int64_t before = host->world->clock.tick;
    fake.clock.advance(50);  // three ticks of 1/60 s
    host_frame();
    EXPECT_EQ(host->world->clock.tick, before + 3);
    host_frame();  // no time at all
    EXPECT_EQ(host->world->clock.tick, before + 4);
}
