// The client of a co-op game: what it shows after the host's "state", what it reports, the
// power-ups it collects, its life and death decided by the host; and the remote player avatar.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/paths.h"
#include "game/interpolation.h"
#include "support/coop_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

class CoopClient : public test::CoopPair {
  protected:
    void SetUp() override {
        CoopPair::SetUp();
        const Vec2 at = open_floor(*client);
        put(*client->player, at.x, at.y);
    }
    // One client frame after the host's message `m`.
    void receive(Message m) {
        client_net->inject(std::move(m));
        fake.clock.advance(16);
        client_frame();
    }
    static Message zombies_state(const std::vector<Message>& entries) {
        return {{"type", "state"}, {"zombies", entries}};
    }
    static Message zombie(double x, double y, const std::string& type = "german", int frame = 0) {
        return {{"x", x}, {"y", y}, {"frame", frame}, {"type", type}};
    }
    Message bonus_state(const std::vector<Message>& bonuses) {
        return {{"type", "state"}, {"bonuses", bonuses}, {"client_health", client->player->health}};
    }
    // As the host lists it: "bkey" is the table's key for the type ("99" for a type it lacks).
    static Message bonus_entry(int id, double x, double y, const std::string& type) {
        static const std::map<std::string, std::string> keys = {
            {"carnage", "1"}, {"full_ammo", "2"}, {"invicible", "3"}, {"annihilation", "4"}};
        const auto k = keys.find(type);
        return {{"id", id},
                {"x", x},
                {"y", y},
                {"btype", type},
                {"bkey", k == keys.end() ? "99" : k->second}};
    }
};

TEST_F(CoopClient, VisualZombiesFollowTheListByPosition) {
    std::vector<Message> five;
    for (int i = 0; i < 5; ++i) five.push_back(zombie(100 + 10 * i, 200));
    receive(zombies_state(five));
    ASSERT_EQ(client->_visual_zombies.size(), 5u);
    const auto first = client->_visual_zombies[0];
    EXPECT_TRUE(client->group->has(first.get()));
    EXPECT_FALSE(client->world->sprites.has(first.get())) << "shown, not one of the world's";
    const auto gone = client->_visual_zombies[4];

    receive(zombies_state({zombie(1, 2), zombie(3, 4, "boss", 9), zombie(5.5, 6)}));
    ASSERT_EQ(client->_visual_zombies.size(), 3u);
    EXPECT_EQ(client->_visual_zombies[0], first);  // the same sprite, moved
    EXPECT_DOUBLE_EQ(first->position.x, 1);
    EXPECT_EQ(first->rect.x, 1);
    EXPECT_DOUBLE_EQ(client->_visual_zombies[2]->position.x, 5.5);
    EXPECT_FALSE(client->group->has(gone.get()));
    // A german entry followed by a boss at the same index takes the boss frames; 9 shows 1.
    const auto& boss = *client->_visual_zombies[1];
    EXPECT_EQ(boss.zombie_type, "boss");
    ASSERT_TRUE(boss.frames);
    EXPECT_EQ(boss.frames, zombie_frames("boss", client->info.sprite_scale));
    EXPECT_EQ(boss.shown_frame, 1);
    // Drawn from the shared sheet, as the host draws its own zombies.
    const Image* drawn = client->pictures.picture(boss);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->id(), (*boss.frames)[1].id());
    EXPECT_EQ(boss.rect.w, (*boss.frames)[1].width());

    // Frames 6 and 7 exist on the sheet; a negative frame from a peer still lands in 0..7.
    for (const auto& [sent, shown] :
         std::vector<std::pair<int, int>>{{6, 6}, {7, 7}, {-1, 7}, {16, 0}}) {
        receive(zombies_state({zombie(1, 2, "german", sent)}));
        EXPECT_EQ(client->_visual_zombies[0]->shown_frame, shown) << sent;
    }
    // An unknown type is drawn as german; an empty list leaves no visual zombie.
    receive(zombies_state({zombie(1, 2, "dragon")}));
    EXPECT_EQ(client->_visual_zombies[0]->zombie_type, "german");
    receive(zombies_state({}));
    EXPECT_TRUE(client->_visual_zombies.empty());
}

// The client runs no zombies of its own: its overlay counts those it shows, and says how far
// behind the host it shows them.
TEST_F(CoopClient, DebugOverlayCountsTheZombiesShownAndTheDisplayDelay) {
    receive(zombies_state({zombie(100, 200), zombie(140, 200), zombie(180, 200, "boss")}));
    ASSERT_TRUE(client->zombies->zombies.empty());
    const auto lines = client->_debug_lines({0, 0});
    const auto line = [&](const std::string& tag) {
        for (const std::string& l : lines)
            if (l.rfind(tag, 0) == 0) return l;
        return std::string();
    };
    EXPECT_EQ(line("[ZOMBIES]"), "[ZOMBIES] alive    : 3");
    EXPECT_EQ(line("[NET]"), "[NET]     delay    : +58 ms  (jitter 0 ms)");
    // The host's overlay counts its own zombies and has no delay line.
    EXPECT_EQ(host->_debug_lines({0, 0}).back(),
              "[ZOMBIES] alive    : " + std::to_string(host->zombies->zombies.size()));
}

TEST_F(CoopClient, StateMovesTheHostAvatarAndSetsHealthAndKills) {
    receive({{"type", "state"},
             {"host_pos", {400.5, 300}},
             {"host_direction", "left"},
             {"host_anim_frame", 3},
             {"host_weapon_angle", 160.0},
             {"host_weapon_cat", "smg"},
             {"host_weapon_id", 31},
             {"host_health", 40},
             {"client_health", 70},
             {"kill_counter", 12},
             {"round", 1}});
    const RemotePlayer& avatar = *client->remote_player;
    EXPECT_DOUBLE_EQ(avatar.position.x, 400.5);
    EXPECT_NE(avatar.rect.x, 400);  // drawn gliding there over one message interval
    EXPECT_EQ(avatar.direction, "left");
    EXPECT_EQ(avatar.weapon_category, "smg");
    EXPECT_EQ(avatar.health, 40);
    EXPECT_EQ(client->player->health, 70);
    EXPECT_EQ(client->_damage_flash_alpha, 220 - 7);  // lower health flashes, then fades
    EXPECT_EQ(client->kill_counter, 12);
    // Absent fields keep what the client has.
    receive({{"type", "state"}});
    EXPECT_DOUBLE_EQ(avatar.position.x, 400.5);
    fake.clock.advance(STATE_INTERVAL_MS);
    client_frame();
    EXPECT_EQ(avatar.rect.x, 400);
    EXPECT_EQ(client->kill_counter, 12);
    EXPECT_EQ(avatar.health, 100);
}

TEST_F(CoopClient, HostDecidesDeathAndTheNextRoundRevives) {
    receive({{"type", "state"}, {"client_health", 0}, {"round", 1}});
    EXPECT_TRUE(client->player_dead);
    EXPECT_FALSE(client->game_over);  // only the host ends the game
    // Dead: no input, a respawn while dead revives, a respawn while alive does nothing.
    receive({{"type", "respawn"}});
    EXPECT_FALSE(client->player_dead);
    EXPECT_EQ(client->player->health, 100);
    client->player->health = 60;
    receive({{"type", "respawn"}});
    EXPECT_EQ(client->player->health, 60);

    // Dead again: a higher round brings him back in that frame, without a respawn.
    receive({{"type", "state"}, {"client_health", -10}, {"round", 1}});
    EXPECT_TRUE(client->player_dead);
    receive({{"type", "state"}, {"client_health", 0}, {"round", 2}});
    EXPECT_FALSE(client->player_dead);
    EXPECT_EQ(client->player->health, 100);
    EXPECT_EQ(client->round.round, 2);
}

TEST_F(CoopClient, GameOverOnceAndPoints) {
    const int points = client->player->inventory->points;
    receive({{"type", "points_award"}, {"amount", 100}});
    receive({{"type", "points_award"}});
    EXPECT_EQ(client->player->inventory->points, points + 200);
    receive({{"type", "game_over"}, {"round", 7}, {"kills", 55}});
    EXPECT_TRUE(client->game_over);
    EXPECT_FALSE(client->player_dead);  // alive, yet the game is over too
    EXPECT_EQ(client->round.round, 7);
    EXPECT_EQ(client->kill_counter, 55);
    receive({{"type", "game_over"}, {"round", 9}, {"kills", 99}});
    EXPECT_EQ(client->round.round, 7);
    EXPECT_EQ(client->kill_counter, 55);
    // The game-over button returns to the menu and stops the transport.
    client_in.click(640, 360 + 110);
    fake.clock.advance(16);
    client_frame();
    EXPECT_FALSE(client->running);
    EXPECT_EQ(client->next_screen, 0);
    EXPECT_FALSE(client_net->connected());
}

TEST_F(CoopClient, ShotsAndInputReachTheHost) {
    to_host.clear();
    client_in.move_mouse(1000, 360);
    client_in.click(1000, 360);
    fake.clock.advance(16);
    client_frame();
    ASSERT_EQ(test::count_type(to_host, "bullet"), 1);
    const Message b = test::of_type(to_host, "bullet")[0];
    ASSERT_FALSE(client->bullets.empty());
    const Player& p = *client->player;
    EXPECT_DOUBLE_EQ(b["wx"].get<double>(),
                     client->bullets.back().world_pos.x - client->bullets.back().velocity.x);
    EXPECT_EQ(b["damage"], client->player->weapon->damage);
    EXPECT_EQ(b["cat"], "handgun.mp3");
    EXPECT_TRUE(b["angle"].is_number());
    // Input every third frame, with the player's position and weapon.
    for (int i = 0; i < 5; ++i) {
        fake.clock.advance(16);
        client_frame();
    }
    const auto inputs = test::of_type(to_host, "input");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_DOUBLE_EQ(inputs.back()["x"].get<double>(), p.position.x);
    EXPECT_EQ(inputs.back()["weapon_cat"], "handgun");
    EXPECT_EQ(inputs.back()["weapon_id"], 1);
    EXPECT_EQ(inputs.back()["direction"], p.facing == 1 ? "right" : "left");
}

TEST_F(CoopClient, ExtractorFromEitherSide) {
    // Picked up here: reported once.
    const TmxObject spot = client->tool_position;
    put(*client->player, spot.x, spot.y);
    fake.clock.advance(16);
    client_frame();  // the prompt shows
    client_in.press(SDLK_e);
    fake.clock.advance(16);
    client_frame();
    EXPECT_TRUE(client->tool_is_recup);
    EXPECT_EQ(test::count_type(to_host, "tool_pickup"), 1);
    host_frame();
    EXPECT_TRUE(host->player->inventory->extractor_tool);
    EXPECT_TRUE(host->tool_is_recup);
    // Picked up on the host, wherever its spot was: the client has it too.
    CoopPair::TearDown();
    client.reset();
    client = std::make_unique<GameMultiplayer>(1280, 720, client_net, false, "gdt");
    receive({{"type", "tool_pickup"}});
    EXPECT_TRUE(client->player->inventory->extractor_tool);
    EXPECT_TRUE(client->tool_is_recup);
}

TEST_F(CoopClient, CollectedPowerUpVanishesAndIsReportedOnce) {
    const Vec2 p = client->player->position;
    receive(bonus_state({bonus_entry(4, p.x + 200, p.y, "full_ammo")}));
    ASSERT_EQ(client->_client_bonus_sprites.size(), 1u);
    EXPECT_EQ(client->bonus->nb_active_bonus, 1);
    const auto item = client->_client_bonus_sprites.at(4);
    EXPECT_TRUE(client->group->has(item.get()));
    EXPECT_EQ(item->type(), "full_ammo");
    // The host moves it under the player's feet: collected in that frame.
    Weapon& w = *client->player->weapon;
    w.current_ammo = 2;
    w.magazine = 0;
    receive(bonus_state({bonus_entry(4, p.x + 3, p.y - 4, "full_ammo")}));
    EXPECT_EQ(test::count_type(to_host, "bonus_collect"), 1);
    EXPECT_EQ(test::of_type(to_host, "bonus_collect")[0],
              Message({{"type", "bonus_collect"}, {"bonus_id", 4}, {"btype", "full_ammo"}}));
    EXPECT_FALSE(client->group->has(item.get()));
    EXPECT_EQ(client->bonus->nb_active_bonus, 0);
    EXPECT_EQ(w.current_ammo, w.magazine_size);
    // States built before the host heard of it still list it: it does not come back.
    receive(bonus_state({bonus_entry(4, p.x + 3, p.y - 4, "full_ammo")}));
    receive(bonus_state({bonus_entry(4, p.x + 3, p.y - 4, "full_ammo")}));
    EXPECT_TRUE(client->_client_bonus_sprites.empty());
    EXPECT_EQ(test::count_type(to_host, "bonus_collect"), 1);
    EXPECT_TRUE(client->_collected_bonus_ids.count(4));
    receive(bonus_state({}));
    EXPECT_TRUE(client->_collected_bonus_ids.empty());
}

TEST_F(CoopClient, PowerUpEffectsOnTheClient) {
    const Vec2 p = client->player->position;
    Weapon& w = *client->player->weapon;
    w.current_ammo = 2;
    w.magazine = 0;
    // Two items within reach: one per frame.
    receive(bonus_state(
        {bonus_entry(1, p.x, p.y, "full_ammo"), bonus_entry(2, p.x + 1, p.y, "invicible")}));
    EXPECT_EQ(test::count_type(to_host, "bonus_collect"), 1);
    EXPECT_EQ(w.current_ammo, w.magazine_size);
    EXPECT_EQ(w.magazine, 5);
    fake.clock.advance(16);
    client_frame();
    EXPECT_EQ(test::count_type(to_host, "bonus_collect"), 2);
    EXPECT_EQ(client->player->health, 999999999999LL);
    // Until the host's next state says otherwise.
    receive({{"type", "state"}, {"client_health", 100}});
    EXPECT_EQ(client->player->health, 100);
    // An entry whose key and type match nothing is not shown.
    receive(bonus_state({bonus_entry(9, p.x + 300, p.y, "laser")}));
    EXPECT_TRUE(client->_client_bonus_sprites.empty());
    // A key that names a row wins over the type.
    Message keyed = bonus_entry(10, p.x + 300, p.y, "laser");
    keyed["bkey"] = "1";
    receive(bonus_state({keyed}));
    ASSERT_EQ(client->_client_bonus_sprites.size(), 1u);
    EXPECT_EQ(client->_client_bonus_sprites.at(10)->type(), "carnage");
    // Without a row for the key, the first row of that type.
    Message typed = bonus_entry(11, p.x + 300, p.y, "annihilation");
    typed["bkey"] = "77";
    receive(bonus_state({keyed, typed}));
    ASSERT_EQ(client->_client_bonus_sprites.size(), 2u);
    EXPECT_EQ(client->_client_bonus_sprites.at(11)->type(), "annihilation");
}

TEST_F(CoopClient, BossHeartFollowsTheHost) {
    const Vec2 p = client->player->position;
    const auto heart_state = [&](bool on, double x, double y, int id) {
        return Message{{"type", "state"},
                       {"perks_on_map", on},
                       {"perks_x", x},
                       {"perks_y", y},
                       {"perks_id", id}};
    };
    receive(heart_state(true, p.x + 200, p.y, 2));
    Perks_utils& heart = *client->perks_utils;
    EXPECT_TRUE(client->group->has(&heart));
    EXPECT_TRUE(client->perks_on_map);
    EXPECT_EQ(heart.id, 2);
    // A second boss killed while the heart lies there: it moves and holds the new perk.
    receive(heart_state(true, p.x + 2, p.y + 1, 4));
    EXPECT_EQ(heart.id, 4);
    EXPECT_DOUBLE_EQ(heart.position.x, p.x + 2);
    EXPECT_EQ(heart.rect.x, static_cast<int>(p.x + 2));
    // Extracting here gives that perk, takes the heart off at once and tells the host.
    client->player->inventory->extractor_tool = true;
    client_in.press(SDLK_e);
    fake.clock.advance(16);
    client_frame();
    ASSERT_TRUE(client->player->inventory->_extracting);
    pass_ms(5000);
    client_frame();
    EXPECT_FALSE(client->group->has(&heart));
    EXPECT_FALSE(client->perks_on_map);
    EXPECT_EQ(test::count_type(to_host, "perks_extract"), 1);
    ASSERT_TRUE(client->player->inventory->perks_inventory.at(0));
    EXPECT_EQ(client->player->inventory->perks_inventory[0]->id, 4);
    EXPECT_EQ(client->_perk_notif_text, "Perk \"Iron Skin\" has been added to your inventory!");
    fake.clock.advance(3900);
    client_frame();
    EXPECT_FALSE(client->_perk_notif_text.empty());
    fake.clock.advance(100);
    client_frame();
    EXPECT_TRUE(client->_perk_notif_text.empty());  // shown for 4 seconds
    // A state the host built before it heard of the extraction does not put the heart back.
    receive(heart_state(true, p.x + 2, p.y + 1, 4));
    EXPECT_FALSE(client->group->has(&heart));
    EXPECT_FALSE(client->perks_on_map);
    // Another boss's heart shows; when the host's heart goes, so does a heart shown here.
    receive(heart_state(true, p.x + 200, p.y, 1));
    EXPECT_TRUE(client->group->has(&heart));
    receive(heart_state(false, 0, 0, 0));
    EXPECT_FALSE(client->group->has(&heart));
}

// The notice tells what the perk slots really got.
TEST_F(CoopClient, PerkNoticeOnlyForThePerkGained) {
    const Vec2 p = client->player->position;
    Inventory& inv = *client->player->inventory;
    inv.extractor_tool = true;
    const auto heart = [&](int id) {
        receive({{"type", "state"},
                 {"perks_on_map", true},
                 {"perks_x", p.x + 2},
                 {"perks_y", p.y},
                 {"perks_id", id}});
    };
    const auto start_extracting = [&] {
        client_in.press(SDLK_e);
        fake.clock.advance(16);
        client_frame();
        ASSERT_TRUE(inv._extracting);
    };
    const auto finish_extracting = [&] {
        client->_perk_notif_text.clear();
        pass_ms(5000);
        client_frame();
        ASSERT_FALSE(inv._extracting);
        receive({{"type", "state"}, {"perks_on_map", false}});  // the host heard of it
    };
    // Another boss changes the heart meanwhile: the slots and the notice get the first perk.
    heart(2);
    start_extracting();
    heart(3);
    finish_extracting();
    EXPECT_TRUE(client->_holds_perk(2));
    EXPECT_FALSE(client->_holds_perk(3));
    EXPECT_EQ(client->_perk_notif_text, "Perk \"Fleet Foot\" has been added to your inventory!");
    // A perk already held, then one with every slot taken: used up, and nothing is announced.
    heart(2);
    start_extracting();
    finish_extracting();
    EXPECT_TRUE(client->_perk_notif_text.empty());
    inv.add_perks(4);
    inv.add_perks(3);
    heart(5);
    start_extracting();
    finish_extracting();
    EXPECT_FALSE(client->_holds_perk(5));
    EXPECT_TRUE(client->_perk_notif_text.empty());
    EXPECT_EQ(test::count_type(to_host, "perks_extract"), 3);
}

// Nothing brings a dead client back once the host is gone: Escape then leaves.
TEST_F(CoopClient, DeadPlayerMayLeaveOnlyOnceDisconnected) {
    receive({{"type", "state"}, {"client_health", 0}});
    ASSERT_TRUE(client->player_dead);
    client_in.hold(SDLK_ESCAPE);
    fake.clock.advance(16);
    client_frame();
    EXPECT_TRUE(client->running);
    client_net->drop_connection();
    fake.clock.advance(16);
    client_frame();
    EXPECT_FALSE(client->running);
    EXPECT_EQ(client->next_screen, 0);
    client_in.release(SDLK_ESCAPE);
}

// The host quits: nobody runs the world any more, so the client's game ends a few seconds
// later, with the round and kills last heard of; the panel says why and how to leave.
TEST_F(CoopClient, HostWhoQuitsEndsTheClientsGameAndTheClientIsToldWhy) {
    step(6);
    receive({{"type", "state"}, {"round", 4}, {"kill_counter", 17}});
    host_in.hold(SDLK_ESCAPE);
    host_frame();
    ASSERT_FALSE(host->running);
    client_net->drop_connection();
    fake.clock.advance(16);
    client_frame();
    EXPECT_FALSE(client->player_dead);
    EXPECT_FALSE(client->game_over);
    EXPECT_EQ(client->_partner_gone_lines(),
              (std::vector<std::string>{"The host has left the game",
                                        "Nobody runs the world any more: game over in 5 s",
                                        "Press Escape to return to the menu"}));
    test::save_screen("coop_client_host_gone");
    test::expect_partner_panel_reads(*client);

    fake.clock.advance(GameMultiplayer::PARTNER_GONE_GAME_OVER_MS);
    pass_ms(GameMultiplayer::PARTNER_GONE_GAME_OVER_MS);
    client_frame();
    ASSERT_TRUE(client->game_over);
    EXPECT_EQ(client->round.round, 4);
    EXPECT_EQ(client->kill_counter, 17);
    client_frame();
    test::save_screen("coop_client_host_gone_game_over");
    test::expect_partner_panel_reads(*client);
    // Its button still leads to the menu, as Escape does.
    client_in.click(640, 360 + 110);
    client_frame();
    EXPECT_FALSE(client->running);
    EXPECT_EQ(client->next_screen, 0);
    host_in.release(SDLK_ESCAPE);
}

TEST_F(CoopClient, DeathsFromTheHostPlayOnceEach) {
    receive({{"type", "state"},
             {"zombie_deaths",
              {{{"x", 10}, {"y", 20}, {"type", "german"}, {"ss", 1.0}},
               {{"x", 30}, {"y", 40}, {"type", "boss"}}}}});
    EXPECT_EQ(client->_death_anims.size(), 2u);
    receive({{"type", "state"}});
    EXPECT_EQ(client->_death_anims.size(), 2u);  // still running, none added
}

// Whatever a peer sends, the client's frame goes on.
TEST_F(CoopClient, MalformedMessagesDoNotStopTheGame) {
    LogCapture log;
    const std::vector<Message> junk = {
        Message::array(),
        {{"type", 5}},
        {{"type", "state"}, {"zombies", "many"}},
        {{"type", "state"}, {"zombies", {nullptr, 3, {{"x", "a"}}}}},
        {{"type", "state"},
         {"bonuses", {{{"id", 1e300}, {"x", -1e300}, {"y", 0}, {"bkey", {1, 2}}}}}},
        {{"type", "state"}, {"host_pos", {1}}, {"host_weapon_cat", {{"a", 1}}}, {"round", "x"}},
        {{"type", "state"}, {"perks_on_map", true}, {"perks_id", -3}, {"perks_x", "far"}},
        {{"type", "state"}, {"host_shot", "/etc/passwd"}, {"client_health", true}},
        {{"type", "game_over"}, {"round", {1}}, {"kills", "many"}},
        {{"type", "points_award"}, {"amount", "lots"}},
        {{"type", "input"}, {"x", 1}},
        {{"type", "bullet"}},
    };
    for (const Message& m : junk) receive(m);
    EXPECT_TRUE(client->running);
    EXPECT_TRUE(log.contains("[GAME] state msg : "));
    EXPECT_EQ(client->perks_utils->id, 1);  // an unknown perk falls back to 1
}

// ---- the avatar ----

class Avatar : public ::testing::Test {
  protected:
    test::FakePlatform fake{1};
    static Image sheet_frame(int n) {
        Image f = Image::load(game_path("assets/player/player.png"))
                      .subsurface(Rect(32 * n, 0, 32, 32))
                      .opaque();
        return f;
    }
    static bool same_pixels(const Image& a, const Image& b) {
        if (a.width() != b.width() || a.height() != b.height()) return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (!(a.get_at(x, y) == b.get_at(x, y))) return false;
        return true;
    }
    // Lit pixels per column, from the first lit column to the last.
    static std::vector<int> column_profile(const Image& img) {
        std::vector<int> cols(img.width(), 0);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!(img.get_at(x, y) == Color(0, 0, 0))) ++cols[x];
        const auto first = std::find_if(cols.begin(), cols.end(), [](int n) { return n > 0; });
        if (first == cols.end()) return {};
        const auto last =
            std::find_if(cols.rbegin(), cols.rend(), [](int n) { return n > 0; }).base();
        return std::vector<int>(first, last);
    }
    // What draw_weapon puts on a cleared canvas.
    static Image drawn(const RemotePlayer& r) {
        Canvas& c = test::open_canvas();
        c.fill(Color(0, 0, 0));
        r.draw_weapon(c, Rect(0, 0, 640, 360), 2);
        return c.read_pixels();
    }
};

TEST_F(Avatar, FramesFacingAndScale) {
    RemotePlayer r(10.7, 20.2);
    EXPECT_EQ(r.direction, "down");
    EXPECT_FALSE(r._weapon_raw);
    EXPECT_EQ(r.rect, Rect(10, 20, 32, 32));
    EXPECT_TRUE(same_pixels(r.image, sheet_frame(0)));
    EXPECT_EQ(r.health, 100);

    r.update_state(50, 60, "right", 0, "handgun", 1, 9);  // 9 shows frame 1
    EXPECT_TRUE(same_pixels(r.image, sheet_frame(1)));
    r.update_state(50, 60, "left", 0, "handgun", 1, 1);
    EXPECT_TRUE(same_pixels(r.image, sheet_frame(1).flipped(true, false)));
    EXPECT_EQ(r.image.colorkey(), Color(0, 0, 0));

    RemotePlayer big(0, 0, 2.0);
    EXPECT_EQ(big.image.width(), 64);
    EXPECT_EQ(big.image.height(), 64);
    EXPECT_EQ(big.feet.w, 32);
    EXPECT_EQ(big.feet.h, 24);
    EXPECT_EQ(big.feet.bottom(), big.rect.bottom());

    // Walls never push it back.
    r.save_location();
    r.update_position(70, 80);
    r.move_back();
    EXPECT_DOUBLE_EQ(r.position.x, 70);
}

TEST_F(Avatar, WeaponImageIsLoadedOncePerPair) {
    RemotePlayer r(0, 0);
    r.update_state(0, 0, "right", 0, "smg", 31);
    ASSERT_TRUE(r._weapon_raw);
    const Image smg = Image::load(game_path("assets/weapons/smg/31.png"));
    EXPECT_EQ(r._weapon_raw.width(), static_cast<int>(smg.width() * 1.7));
    const void* loaded = r._weapon_raw.id();
    r.update_state(5, 5, "left", 30, "smg", 31);
    EXPECT_EQ(r._weapon_raw.id(), loaded);
    // A pair the weapon table lacks shows the handgun.
    r.update_state(5, 5, "left", 30, "smg", 1);
    EXPECT_EQ(r._weapon_loaded_key, (std::pair<std::string, int>{"handgun", 1}));
    EXPECT_NE(r._weapon_raw.id(), loaded);
}

TEST_F(Avatar, WeaponIsClampedFacingRightAndTurnedFacingLeft) {
    RemotePlayer r(300, 170);
    r.update_state(300, 170, "right", 120, "assault_rifle", 38);
    const Image at120 = drawn(r);
    r.update_state(300, 170, "right", 90, "assault_rifle", 38);
    EXPECT_TRUE(same_pixels(at120, drawn(r)));
    r.update_state(300, 170, "right", 45, "assault_rifle", 38);
    EXPECT_FALSE(same_pixels(at120, drawn(r)));
    // Facing left (or not yet facing anything) draws the mirrored image turned by angle - 180:
    // at 180 degrees it is the mirror of the right-facing weapon at 0.
    r.update_state(300, 170, "right", 0, "assault_rifle", 38);
    const std::vector<int> right = column_profile(drawn(r));
    r.update_state(300, 170, "left", 180, "assault_rifle", 38);
    const Image left = drawn(r);
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(column_profile(left), std::vector<int>(right.rbegin(), right.rend()));
    EXPECT_NE(column_profile(left), right);
    r.direction = "down";
    EXPECT_TRUE(same_pixels(left, drawn(r)));
}

}  // namespace
