// The co-op messages: what a built message carries on the wire, the defaults of absent fields,
// the fallbacks for names the game does not have, and hostile values that must not get through.
#include <gtest/gtest.h>

#include <climits>

#include "engine/json_file.h"
#include "engine/paths.h"
#include "net/coop_messages.h"
#include "support/test_support.h"

using namespace mirelune;
// Builds co-op messages from structs or from hand-written JSON, sends some of them through the
// wire text, and reads them back with each type's from_json. State, input and bullet readers also
// take the tables, because weapon, sound and perk names are checked against them; the tables come
// from the game's real data files before each test. The cases show three outcomes for bad input: a
// field falls back or is clamped, a list entry is dropped and counted, or, for a bullet, the whole
// message is refused.
MIRELUNE_TEST_ENV();

namespace {

class CoopMessages : public ::testing::Test {
  protected:
    // Filled anew for each test, since GoogleTest builds a new fixture object for every TEST_F; a
    // change made by one test cannot reach the next.
    CoopTables tables;
    void SetUp() override {
        // The names and ids written in the tests, such as "smg" with 31, must exist in these two
        // files, so editing the game data can fail tests here without any change to the message
        // code.
        tables = CoopTables::from(load_weapons_table(game_path("data/weapons.json")),
                                  load_perks_table(game_path("data/perks.json")));
    }
    // Through the wire text and back, as the peer would receive it.
    static Message wire(const Message& m) { return *decode_wire_text(encode_wire_text(m)); }
};

TEST_F(CoopMessages, TablesComeFromTheDataFiles) {
    EXPECT_TRUE(tables.has_weapon("handgun", 1));
    EXPECT_TRUE(tables.has_weapon("smg", 31));
    EXPECT_FALSE(tables.has_weapon("smg", 1));  // both exist, but not together
    EXPECT_TRUE(tables.has_sound("37.wav"));
    EXPECT_FALSE(tables.has_sound("../../etc/passwd"));
    // Compares the whole set, so adding or removing a perk in the data file fails here even when
    // the code is right.
    EXPECT_EQ(tables.perk_ids, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CoopMessages, StateSurvivesTheWire) {
    StateMsg s;
    s.host_pos = std::array<double, 2>{12.5, 40.25};
    s.host_direction = "left";
    s.host_anim_frame = 4;
    // A negative angle inside one half turn must come back as it is: wrapping into 0..360 would
    // give 224.5. The half is exact in binary, so the text form loses nothing.
    s.host_weapon_angle = -135.5;
    s.host_weapon = {"assault_rifle", 38};
    // Too large for 32 bits, so it fails if any step narrows health to an int. It also has to lie
    // within MAX_HEALTH, since it is expected back unclamped.
    s.host_health = 999999999999LL;
    s.client_health = 75;
    // One zombie with an id and one without, so that both forms of the optional field cross the
    // wire in the same list.
    s.zombies = {{1, 2, 100, 3, "german", 17}, {5.5, 6.5, 1000, 5, "boss", std::nullopt}};
    s.round = 6;
    s.zombie_deaths = {{7, 8, "boss", 2.0}};
    // The id 3 and the key "2" differ on purpose: a mix-up of the two fields would show.
    s.bonuses = {{3, 9, 10, "full_ammo", "2"}};
    s.perks_on_map = true;
    s.perks_x = 11;
    s.perks_y = 12;
    s.perks_id = 5;
    s.kill_counter = 42;
    s.host_shot = "5.wav";

    const Message m = wire(s.to_json());
    EXPECT_EQ(m["type"], "state");
    const StateMsg r = StateMsg::from_json(m, tables);
    EXPECT_EQ(r.host_pos, s.host_pos);
    EXPECT_EQ(r.host_direction, "left");
    EXPECT_EQ(r.host_anim_frame, 4);
    EXPECT_DOUBLE_EQ(r.host_weapon_angle, -135.5);
    EXPECT_EQ(r.host_weapon, (WeaponRef{"assault_rifle", 38}));
    EXPECT_EQ(r.host_health, 999999999999LL);
    EXPECT_EQ(r.client_health, 75);
    // ASSERT rather than EXPECT: the lines below index into the list and must not run if an entry
    // is lost.
    ASSERT_EQ(r.zombies.size(), 2u);
    EXPECT_EQ(r.zombies[1].type, "boss");
    EXPECT_EQ(r.zombies[1].hp, 1000);
    EXPECT_DOUBLE_EQ(r.zombies[1].x, 5.5);
    // The id is an extra field: sent when the host has one, absent otherwise.
    EXPECT_EQ(r.zombies[0].id, 17);
    // Checked on the raw message, because after reading, a missing id and one sent as null could
    // look alike.
    EXPECT_FALSE(m["zombies"][1].contains("id"));
    EXPECT_FALSE(r.zombies[1].id);
    EXPECT_EQ(r.zombies[0].frame, 3);
    ASSERT_EQ(r.zombie_deaths.size(), 1u);
    EXPECT_EQ(r.zombie_deaths[0].ss, 2.0);
    ASSERT_EQ(r.bonuses.size(), 1u);
    EXPECT_EQ(r.bonuses[0].id, 3);
    EXPECT_EQ(r.bonuses[0].bkey, "2");
    EXPECT_EQ(r.bonuses[0].btype, "full_ammo");
    EXPECT_TRUE(r.perks_on_map);
    EXPECT_EQ(r.perks_id, 5);
    EXPECT_EQ(r.round, 6);
    EXPECT_EQ(r.kill_counter, 42);
    EXPECT_EQ(r.host_shot, "5.wav");
    EXPECT_EQ(r.dropped_entries, 0);

    // Without a shot the field is not sent at all.
    s.host_shot.reset();
    EXPECT_FALSE(s.to_json().contains("host_shot"));
}

TEST_F(CoopMessages, AbsentFieldsTakeTheirDefaults) {
    const Message bare{{"type", "state"}};
    const StateMsg s = StateMsg::from_json(bare, tables);
    // Position, client health, round, kill counter and shot stay empty when absent, so the
    // receiver can tell "not sent" from a real value. The other fields checked here take a usable
    // default instead.
    EXPECT_FALSE(s.host_pos);
    EXPECT_EQ(s.host_direction, "right");
    EXPECT_EQ(s.host_anim_frame, 0);
    EXPECT_EQ(s.host_weapon, WeaponRef{});
    EXPECT_EQ(s.host_health, 100);
    EXPECT_FALSE(s.client_health);
    EXPECT_TRUE(s.zombies.empty());
    EXPECT_FALSE(s.round);
    EXPECT_FALSE(s.perks_on_map);
    EXPECT_EQ(s.perks_id, 1);
    EXPECT_FALSE(s.kill_counter);
    EXPECT_FALSE(s.host_shot);

    const InputMsg i = InputMsg::from_json(Message{{"type", "input"}}, tables);
    EXPECT_FALSE(i.x);
    EXPECT_FALSE(i.y);
    EXPECT_EQ(i.direction, "right");
    EXPECT_EQ(i.weapon, WeaponRef{});
    EXPECT_DOUBLE_EQ(i.weapon_angle, 0.0);

    // An absent amount means 100, whereas a negative one is raised to 0: see
    // HostileNumbersAreClamped.
    EXPECT_EQ(PointsAwardMsg::from_json(Message{{"type", "points_award"}}).amount, 100);
    const GameOverMsg g = GameOverMsg::from_json(Message{{"type", "game_over"}});
    EXPECT_FALSE(g.round);
    EXPECT_FALSE(g.kills);
    // An empty object is enough: this reader does not insist on the "type" field.
    EXPECT_EQ(BonusCollectMsg::from_json(Message::object()).bonus_id, 0);
}

// Fields that name a file or a data entry accept only what the game has.
TEST_F(CoopMessages, NamesTheGameDoesNotHaveTakeTheirFallback) {
    struct Case {
        const char* what;
        Message fields;
        // Gets the message as read and tells whether the fallback took effect. Those that use
        // at(0) also require the entry to be kept: were it dropped, at would throw and the test
        // would fail.
        std::function<bool(const StateMsg&)> holds;
    };
    // In the lists, the extra pair of braces around an entry makes an array of one object; without
    // it the entry itself would become the value, which is not a list.
    const std::vector<Case> cases = {
        {"unknown zombie type",
         {{"zombies", {{{"x", 1}, {"y", 2}, {"type", "spitter"}}}}},
         [](const StateMsg& s) { return s.zombies.at(0).type == "german"; }},
        {"zombie type not text",
         {{"zombies", {{{"x", 1}, {"y", 2}, {"type", 7}}}}},
         [](const StateMsg& s) { return s.zombies.at(0).type == "german"; }},
        {"death type unknown",
         {{"zombie_deaths", {{{"x", 1}, {"y", 2}, {"type", "x"}}}}},
         [](const StateMsg& s) { return s.zombie_deaths.at(0).type == "german"; }},
        {"category and id that do not stand together",
         {{"host_weapon_cat", "smg"}, {"host_weapon_id", 1}},
         [](const StateMsg& s) { return s.host_weapon == WeaponRef{}; }},
        {"category that names a folder outside the game",
         {{"host_weapon_cat", "../../x"}, {"host_weapon_id", 1}},
         [](const StateMsg& s) { return s.host_weapon == WeaponRef{}; }},
        {"weapon id as text",
         {{"host_weapon_cat", "smg"}, {"host_weapon_id", "31"}},
         [](const StateMsg& s) { return s.host_weapon == WeaponRef{}; }},
        {"shot sound not in the weapon table",
         {{"host_shot", "../menu.mp3"}},
         [](const StateMsg& s) { return !s.host_shot; }},
        {"perk the table lacks",
         {{"perks_id", 99}},
         [](const StateMsg& s) { return s.perks_id == 1; }},
        {"perk 0 (no heart)", {{"perks_id", 0}}, [](const StateMsg& s) { return s.perks_id == 1; }},
        {"facing neither right nor left draws as left",
         {{"host_direction", "up"}},
         [](const StateMsg& s) { return s.host_direction == "left"; }},
        {"facing \"Right\" is not \"right\"",
         {{"host_direction", "Right"}},
         [](const StateMsg& s) { return s.host_direction == "left"; }},
        {"sprite scale neither 1 nor 2",
         {{"zombie_deaths", {{{"x", 1}, {"y", 2}, {"ss", 7.5}}}}},
         [](const StateMsg& s) { return s.zombie_deaths.at(0).ss == 1.0; }},
    };
    for (const Case& c : cases) {
        Message m = c.fields;
        m["type"] = "state";
        // EXPECT lets the remaining cases run after a failure, and the case's text tells which one
        // broke.
        EXPECT_TRUE(c.holds(StateMsg::from_json(m, tables))) << c.what;
    }

    // 38 is a real id, accepted with "assault_rifle" in StateSurvivesTheWire, but not under
    // "shotgun": the pair is checked, not each half.
    const InputMsg i = InputMsg::from_json(
        Message{{"type", "input"}, {"weapon_cat", "shotgun"}, {"weapon_id", 38}}, tables);
    EXPECT_EQ(i.weapon, WeaponRef{});
    // An unknown sound costs the bullet only its sound; the bullet itself is still returned, or
    // there would be nothing to take cat from.
    EXPECT_EQ(
        BulletMsg::from_json(
            Message{{"wx", 1}, {"wy", 2}, {"angle", 0}, {"damage", 3}, {"cat", "nothing.wav"}},
            tables)
            ->cat,
        std::nullopt);
}

TEST_F(CoopMessages, BrokenEntriesAreDroppedAndCounted) {
    const Message m = {
        {"type", "state"},
        {"zombies",
         {{{"x", 1}, {"y", 2}},
          {{"x", 3}},
          "zombie",
          {{"x", "1"}, {"y", 2}},
          {{"x", 4}, {"y", 5}}}},
        {"zombie_deaths", {{{"y", 1}}}},
        {"bonuses", {{{"x", 1}, {"y", 2}}, {{"id", 4}, {"x", 1}, {"y", 2}}}},
    };
    const StateMsg s = StateMsg::from_json(m, tables);
    ASSERT_EQ(s.zombies.size(), 2u);
    // The survivors close up in their order: the fifth entry sent, with x 4, becomes the second
    // one kept.
    EXPECT_DOUBLE_EQ(s.zombies[1].x, 4);
    EXPECT_TRUE(s.zombie_deaths.empty());
    ASSERT_EQ(s.bonuses.size(), 1u);
    EXPECT_EQ(s.bonuses[0].id, 4);
    // No "bkey" was sent, so this is its default. A missing id, by contrast, drops the bonus.
    EXPECT_EQ(s.bonuses[0].bkey, "1");
    // One counter for all lists: three zombies (no y, not an object, x as text), one death without
    // x and one bonus without id, 3 + 1 + 1 = 5.
    EXPECT_EQ(s.dropped_entries, 5);

    // A list longer than any wave is cut.
    Message many{{"type", "state"}, {"zombies", Message::array()}};
    for (size_t i = 0; i < MAX_STATE_ENTRIES + 3; ++i)
        many["zombies"].push_back({{"x", 1}, {"y", 2}});
    const StateMsg cut = StateMsg::from_json(many, tables);
    EXPECT_EQ(cut.zombies.size(), MAX_STATE_ENTRIES);
    // Entries beyond the limit count as dropped too, though each is well formed.
    EXPECT_EQ(cut.dropped_entries, 3);

    // A list that is not a list is no list.
    const StateMsg t = StateMsg::from_json(
        Message{{"type", "state"}, {"zombies", {{"x", 1}}}, {"bonuses", 3}}, tables);
    // The braces above make "zombies" a single object and "bonuses" is a number; neither throws,
    // both read as empty.
    EXPECT_TRUE(t.zombies.empty());
    EXPECT_TRUE(t.bonuses.empty());
}

TEST_F(CoopMessages, HostileNumbersAreClamped) {
    // Written as text to keep the exact literals. 18446744073709551615 is the largest unsigned
    // 64-bit value and would turn into -1 if cast to a signed type; -2147483649 is one below
    // INT_MIN and would wrap to a positive int.
    const Message m = wire(Message::parse(R"({"type":"state",
        "host_pos":[1e300,-1e300], "host_health": 1e30, "client_health": -1e30,
        "host_anim_frame": 18446744073709551615, "round": 99999999999999,
        "host_weapon_angle": 7290.0,
        "zombies":[{"x":1e308,"y":0,"hp":1e40,"frame":-2147483649}]})"));
    const StateMsg s = StateMsg::from_json(m, tables);
    ASSERT_TRUE(s.host_pos);
    EXPECT_EQ((*s.host_pos)[0], MAX_COORD);
    EXPECT_EQ((*s.host_pos)[1], -MAX_COORD);
    // The HUD's numbers stay within what a game can produce.
    EXPECT_EQ(s.host_health, MAX_HEALTH);
    EXPECT_EQ(s.client_health, MIN_HEALTH);
    EXPECT_EQ(s.host_anim_frame, INT_MAX);
    EXPECT_EQ(s.round, MAX_ROUND);
    // The lower bounds differ: rounds start at 1, while kills may be 0.
    EXPECT_EQ(StateMsg::from_json(Message{{"round", -5}, {"kill_counter", -1}}, tables).round, 1);
    EXPECT_EQ(StateMsg::from_json(Message{{"kill_counter", -1}}, tables).kill_counter, 0);
    EXPECT_EQ(GameOverMsg::from_json(Message{{"round", 1e12}, {"kills", 1e12}}).kills, MAX_KILLS);
    EXPECT_NEAR(s.host_weapon_angle, 90.0, 1e-9);  // 7290 = 20 turns and 90 degrees
    // A coordinate out of range is clamped and the zombie kept; only a missing or non-numeric one
    // drops the entry.
    ASSERT_EQ(s.zombies.size(), 1u);
    EXPECT_EQ(s.zombies[0].x, MAX_COORD);
    EXPECT_EQ(s.zombies[0].frame, INT_MIN);

    EXPECT_EQ(PointsAwardMsg::from_json(Message{{"amount", -500}}).amount, 0);
    EXPECT_EQ(PointsAwardMsg::from_json(Message{{"amount", 1e12}}).amount,
              PointsAwardMsg::MAX_AMOUNT);
}

TEST_F(CoopMessages, BulletNeedsItsFourNumbers) {
    const Message good{{"type", "bullet"}, {"wx", 10.5},     {"wy", 20},
                       {"angle", 45},      {"damage", 70.9}, {"cat", "37.wav"}};
    const auto b = BulletMsg::from_json(wire(good), tables);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->wx, 10.5);
    EXPECT_DOUBLE_EQ(b->angle, 45);
    // The fraction is cut off, not rounded: 70.9 gives 70, where rounding would give 71.
    EXPECT_EQ(b->damage, 70);
    EXPECT_EQ(b->cat, "37.wav");
    EXPECT_EQ(BulletMsg::from_json(b->to_json(), tables)->wy, 20);
    // A negative damage would heal the zombie it hits.
    Message healing = good;
    healing["damage"] = -500;
    EXPECT_EQ(BulletMsg::from_json(healing, tables)->damage, 0);

    struct Case {
        const char* key;
        Message value;  // null: the field is removed
        // The exact error text, so rewording a message in the reader means changing it here as
        // well. A missing field and one of the wrong type read differently.
        const char* detail;
    };
    for (const Case& c :
         std::vector<Case>{{"wx", nullptr, "champ manquant 'wx'"},
                           {"wy", "20", "champ non numerique 'wy'"},
                           {"angle", true, "champ non numerique 'angle'"},
                           {"damage", Message::array(), "champ non numerique 'damage'"}}) {
        // Each case starts from a fresh copy of the valid bullet, so the one altered field is the
        // only possible cause of the refusal.
        Message bad = good;
        if (c.value.is_null())
            bad.erase(c.key);
        else
            bad[c.key] = c.value;
        std::string error;
        // The error pointer is optional; the other calls in this test leave it out.
        EXPECT_FALSE(BulletMsg::from_json(bad, tables, &error)) << c.key;
        EXPECT_EQ(error, c.detail);
    }
    // Something other than an object is refused with an empty result, not with an exception.
    EXPECT_FALSE(BulletMsg::from_json(Message::array(), tables));
}

TEST_F(CoopMessages, EventsCarryOnlyTheirFields) {
    // Whole messages are compared here and below, so a field added to any of these events fails
    // the test until it is listed.
    EXPECT_EQ(RespawnMsg{}.to_json(), Message({{"type", "respawn"}}));
    EXPECT_EQ(ToolPickupMsg{}.to_json(), Message({{"type", "tool_pickup"}}));
    EXPECT_EQ(PerksExtractMsg{}.to_json(), Message({{"type", "perks_extract"}}));
    EXPECT_EQ(BossSpawnedMsg{}.to_json(), Message({{"type", "boss_spawned"}}));
    EXPECT_EQ(BossKilledMsg{}.to_json(), Message({{"type", "boss_killed"}}));
    EXPECT_EQ(BonusAppearedMsg{}.to_json(), Message({{"type", "bonus_appeared"}}));
    EXPECT_EQ(PointsAwardMsg{}.to_json(), Message({{"type", "points_award"}, {"amount", 100}}));
    // The parentheses around the struct are needed: the macro would otherwise split its arguments
    // at the comma inside the braces.
    EXPECT_EQ((GameOverMsg{4, 17}.to_json()),
              Message({{"type", "game_over"}, {"round", 4}, {"kills", 17}}));
    EXPECT_EQ((BonusCollectMsg{3, "carnage"}.to_json()),
              Message({{"type", "bonus_collect"}, {"bonus_id", 3}, {"btype", "carnage"}}));

    InputMsg in;
    in.x = 1;
    in.y = 2;
    in.direction = "left";
    in.client_anim_frame = 5;
    in.weapon_angle = 170;
    in.weapon = {"smg", 36};
    in.health = 50;
    const Message m = wire(in.to_json());
    // The weapon takes two of the eight, category and id; the others are x, y, direction, frame,
    // angle and health.
    EXPECT_EQ(m.size(), 9u);  // type and the eight fields
    const InputMsg r = InputMsg::from_json(m, tables);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.direction, "left");
    EXPECT_EQ(r.client_anim_frame, 5);
    EXPECT_EQ(r.weapon, (WeaponRef{"smg", 36}));
    EXPECT_EQ(r.health, 50);
}

}  // namespace
