// The bytes every message puts on the wire and the values every reader takes from a peer's text,
// held fixed: typical, missing, out-of-range and wrongly typed fields. A peer built from the
// protocol alone must go on reading what we write and being read as before, whatever the code
// that writes and reads looks like. The expected texts were taken from the game as it shipped.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/json_file.h"
#include "engine/paths.h"
#include "net/coop_messages.h"
#include "net/messages.h"
#include "support/test_support.h"

using namespace mirelune;
// Checks both directions of the protocol with two tables. One test builds messages in code,
// encodes them with encode_wire_text and compares the text with a stored string. The other feeds
// stored text to a named reader, turns the result back into a Message through the seen overloads,
// and compares its dump with a stored string. The overloads spell out members by hand and do not
// call to_json, so a fault in the writer can't hide one in the reader. The fixture loads the
// weapon and perk tables that the state, input and bullet readers need before each test.
MIRELUNE_TEST_ENV();

namespace {

// What a reader gave, member by member, written out apart from the code under test (a double
// stays a double: 2.0 and 2 differ here as they do on the wire).
template <class T>
Message opt(const std::optional<T>& v) {
    // An empty optional becomes an explicit null, where the writers leave the key out. The stored
    // values can thus tell "no value" from a value of 0: a missing client_health reads as null,
    // while a sent 0 would show as 0.
    return v ? Message(*v) : Message(nullptr);
}

// Category and id print as one pair because they are judged together. "smg" with 1 reads as
// ["handgun",1], and so does "smg" sent with no id. "smg" with 31.9 is cut to 31 and accepted, and
// an id of 2 with no category gives ["handgun",2].
Message seen(const WeaponRef& w) {
    return Message::array({w.category, w.id});
}

// x and y must both be numbers or the reader drops the entry. The other members have fallbacks, so
// a zombie sent as x 1 and y 2 alone comes out as frame 0, hp 0, id null and type "german".
Message seen(const ZombieEntry& z) {
    Message d = Message::object();
    d["x"] = z.x;
    d["y"] = z.y;
    // hp is clamped to the signed 64-bit range, not to the smaller range used for player health:
    // 1e40 becomes 9223372036854775807. A fraction is cut, 2.5 to 2, and the string "9" reads as
    // 0.
    d["hp"] = z.hp;
    // The frame is clamped to a signed 32-bit int: -2147483649 reads as -2147483648 and 2147483648
    // as 2147483647. The table holds these values because a plain cast would wrap them to the
    // other sign.
    d["frame"] = z.frame;
    // A type the reader does not accept falls back and the zombie stays in the list: both
    // "spitter" and the number 7 read as "german", while "boss" is kept.
    d["type"] = z.type;
    // The id is optional on its own. The string "7" gives null and keeps the zombie, 8.5 is cut to
    // 8, and 1e30 stops at the 64-bit maximum.
    d["id"] = opt(z.id);
    return d;
}

// Shared by the state reader and deaths_of, so the same death entry prints alike whichever way it
// was read.
Message seen(const DeathEntry& e) {
    Message d = Message::object();
    d["x"] = e.x;
    d["y"] = e.y;
    d["type"] = e.type;
    // In the stored values ss comes out as 2.0 or 1.0 and nothing between: 2 gives 2.0, while 7.5,
    // 1.99, -2, the string "2" and a missing field all give 1.0.
    d["ss"] = e.ss;
    return d;
}

// Unlike a zombie, a bonus without a numeric id is dropped: the entries with no id and with "5"
// disappear, while 4.7 is kept as 4.
Message seen(const BonusEntry& b) {
    Message d = Message::object();
    // Clamped to 32 bits, where a zombie's id has 64: 1e20 reads as 2147483647. Negative ids pass,
    // so -4 stays -4.
    d["id"] = b.id;
    // Coordinates are limited to one million either way, so an x of -1e9 reads as -1000000.0. The
    // zombie, perk and player positions in the table stop at the same bound.
    d["x"] = b.x;
    d["y"] = b.y;
    d["btype"] = b.btype;
    // A bkey that is not a string, such as the number 5, falls back to "1", the same result as
    // leaving it out.
    d["bkey"] = b.bkey;
    return d;
}

// Picks the seen overload by element type. An overload for a new element type must be declared
// above this template: ordinary name lookup inside it stops here, and argument-dependent lookup
// would search only the namespace of the element type.
template <class T>
Message seen_list(const std::vector<T>& items) {
    // Starting from an explicit array makes an empty list print as []. A default-built Message
    // would stay null when the loop adds nothing, and the stored texts with no zombies, deaths or
    // bonuses would no longer match.
    Message a = Message::array();
    for (const T& i : items) a.push_back(seen(i));
    return a;
}

// Prints every member even when the text held none of them, so the defaults are held fixed as
// well. Text that is no object, such as [1,2], must give the same values as a state with only its
// type.
Message seen(const StateMsg& s) {
    Message d = Message::object();
    // Null stands for a position that was missing or refused as a whole. The reader wants exactly
    // two numbers: [1], [1,"2"], [1,2,3] and the string "1,2" all give null, while [3,4.5] gives
    // [3.0,4.5].
    d["host_pos"] = s.host_pos ? Message::array({(*s.host_pos)[0], (*s.host_pos)[1]}) : nullptr;
    // A wrong string and a wrong type end differently: "Right" with a capital reads as "left",
    // whereas the number 5 leaves the default "right".
    d["host_direction"] = s.host_direction;
    // Cut toward zero and then bounded to an int: 3.9 gives 3 and 18446744073709551615 gives
    // 2147483647. The string "3" is not converted and gives the default 0.
    d["host_anim_frame"] = s.host_anim_frame;
    // Angles are brought back by whole turns, not clamped: 7290 minus 20 turns (7200) is 90.0, and
    // -190 plus one turn is 170.0.
    d["host_weapon_angle"] = s.host_weapon_angle;
    d["host_weapon"] = seen(s.host_weapon);
    // Not optional, so a missing or wrongly typed health reads as 100. Numbers are bounded to
    // 999999999999 at the top, which is what 1e30 becomes, and -7.9 is cut to -7.
    d["host_health"] = s.host_health;
    // Null here means the host said nothing about the client's health, which must stay distinct
    // from 0. The boolean true is no number and gives null; -1e30 is raised to -999999.
    d["client_health"] = opt(s.client_health);
    d["zombies"] = seen_list(s.zombies);
    // Kept within 1 to 9999 when present: 0 becomes 1 and 99999999999999 becomes 9999. The string
    // "5" gives null, not a default round.
    d["round"] = opt(s.round);
    d["zombie_deaths"] = seen_list(s.zombie_deaths);
    d["bonuses"] = seen_list(s.bonuses);
    // Takes a real boolean only: the number 1 leaves it false.
    d["perks_on_map"] = s.perks_on_map;
    d["perks_x"] = s.perks_x;
    d["perks_y"] = s.perks_y;
    // An id the perk table does not accept falls back to 1, as 0 and 99 do, while 6 is kept. A
    // fraction is cut first, so 3.5 reads as 3.
    d["perks_id"] = s.perks_id;
    // Bounded to 0 through 999999999: -1 reads as 0 and 1e12 as the upper bound.
    d["kill_counter"] = opt(s.kill_counter);
    // A name the reader does not accept is given up, not repaired: "../menu.mp3" reads as null,
    // while "5.wav" passes unchanged.
    d["host_shot"] = opt(s.host_shot);
    // Same bounds as time_of read on its own: a negative time becomes 0 and 1e300 stops at
    // 315360000000000.
    d["host_time"] = opt(s.host_time);
    // Totals the refusals over zombies, deaths and bonuses. In the mixed case 5 zombies, 1 death
    // and 2 bonuses are refused, which gives 8. A field that should be a list but is not counts
    // once, so an object, a 3 and an "x" in the three places give 3.
    d["dropped_entries"] = s.dropped_entries;
    return d;
}

// Here x and y are read independently: y of -3.5 with no x gives x null and y -3.5. The hello
// reader treats the two as a pair instead.
Message seen(const InputMsg& i) {
    Message d = Message::object();
    d["x"] = opt(i.x);
    d["y"] = opt(i.y);
    d["direction"] = i.direction;
    d["client_anim_frame"] = i.client_anim_frame;
    // The lower end of the angle range belongs to it: -900 plus two turns is -180.0, and it stays
    // so.
    d["weapon_angle"] = i.weapon_angle;
    d["weapon"] = seen(i.weapon);
    // Null when missing or not a number, so a silent client is not taken for one with 100 health.
    // 1e300 is lowered to 999999999999.
    d["health"] = opt(i.health);
    return d;
}

// Used only when the bullet was accepted. wx, wy, angle and damage are required and there is no
// default for them; a fault in any one refuses the whole bullet, and the reader's error text is
// compared in place of this object.
Message seen(const BulletMsg& b) {
    Message d = Message::object();
    d["wx"] = b.wx;
    d["wy"] = b.wy;
    d["angle"] = b.angle;
    // A number out of range is corrected and the bullet kept: -500 gives 0, 70.9 gives 70 and 1e12
    // gives 2147483647.
    d["damage"] = b.damage;
    // The one optional member. An unknown "nothing.wav" or the number 5 gives null without
    // refusing the bullet.
    d["cat"] = opt(b.cat);
    return d;
}

// Holds both the plain greeting and the one of a returning player, whose token, position and
// health come along. Those four are null for a plain greeting.
Message seen(const HelloMsg& h) {
    Message d = Message::object();
    // A name that is not a string, such as 7, becomes "Joueur 2"; accented and other non-ASCII
    // characters must come through unchanged.
    d["name"] = h.name;
    // Taken only as 32 lowercase hexadecimal digits. Capitals, 16 digits, 33 digits or a leading g
    // all give null, and the rest of the message is still read.
    d["token"] = opt(h.token);
    // x and y stand or fall together: x 3 with no y gives null for both, and so does "3" with a
    // numeric 3. A position of 0, 0 is real and stays 0.0, 0.0.
    d["x"] = opt(h.x);
    d["y"] = opt(h.y);
    // Bounded from -999999 to 999999999999, also for integers at the edge of 64 bits:
    // -9223372036854775808 gives the lower bound and 18446744073709551615 the upper.
    d["health"] = opt(h.health);
    return d;
}

// A bad map and a bad token are handled apart: the text with "../../etc" and a 33-digit token
// gives "gdt" and null, not a refusal.
Message seen(const StartMsg& s) {
    Message d = Message::object();
    // Map codes are matched exactly, so "GDT" reads as the default "gdt", just as the number 3
    // does.
    d["map"] = s.map;
    d["token"] = opt(s.token);
    return d;
}

// GoogleTest makes a new fixture for each test, so the tables are loaded afresh and no test can
// leave a changed table to the other.
class MessageGolden : public ::testing::Test {
  protected:
    // Reader lambdas that take tables reach this member through the fixture, so it must be filled
    // before they are called; SetUp sees to that.
    CoopTables tables;
    void SetUp() override {
        // These are the game's own data files, so the expected values lean on their contents.
        // Removing a weapon that the cases accept, such as smg 31 or shotgun 5, or perk 6, can
        // change what a reader returns and fail the test with the network code untouched.
        tables = CoopTables::from(load_weapons_table(game_path("data/weapons.json")),
                                  load_perks_table(game_path("data/perks.json")));
    }
};

// Sits at namespace scope so that the builders, which capture nothing, can use it. The stored
// texts repeat the digits literally, so a change here needs the same change in the hello and start
// cases.
const std::string TOKEN = "0123456789abcdef0123456789abcdef";

// Compares whole strings, so key order, the .0 on whole doubles and the absence of unset optional
// fields all count. The keys stand in alphabetical order in the stored texts, whatever the order
// of assignment in a builder.
TEST_F(MessageGolden, EveryMessageWritesTheSameBytes) {
    struct Case {
        const char* what;
        // A function and not a finished Message, so nothing is built until the loop reaches the
        // case.
        std::function<Message()> build;
        const char* bytes;
    };
    const std::vector<Case> cases = {
        {"state, default", [] { return StateMsg{}.to_json(); },
         R"({"bonuses":[],"host_anim_frame":0,"host_direction":"right","host_health":100,"host_weapon_angle":0.0,"host_weapon_cat":"handgun","host_weapon_id":1,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"type":"state","zombie_deaths":[],"zombies":[]})"},
        {"state, full",
         [] {
             // Sets every optional field, so a key that is lost or renamed shows up here. Player
             // coordinates keep their precision: 40.25 is written as 40.25, whereas a zombie's
             // 6.25 is rounded to 6.3.
             StateMsg s;
             s.host_pos = std::array<double, 2>{12.5, 40.25};
             s.host_direction = "left";
             s.host_anim_frame = 4;
             s.host_weapon_angle = -135.5;
             s.host_weapon = {"assault_rifle", 38};
             // The LL suffix and a value beyond 32 bits check that health stays 64-bit up to the
             // wire. The reader accepts this number as its largest health.
             s.host_health = 999999999999LL;
             s.client_health = -75;
             // The ids cover three situations: 17, none and 0. The entry with nullopt is written
             // without an id key, while the one with 0 keeps "id":0, so the writer must test for
             // presence and not for a nonzero value.
             s.zombies = {{1, 2, 100, 3, "german", 17},
                          {5.5, 6.25, 1000, 5, "boss", std::nullopt},
                          {0.1, 1e6, -4, 0, "german", 0}};
             s.round = 6;
             // Zombies and deaths are only shown: a tenth of a pixel, halves away from 0.
             s.zombie_deaths = {{7, 8, "boss", 2.0}, {7.75, -8.5, "german", 1.0}};
             s.bonuses = {{3, 9, 10, "full_ammo", "2"}, {4, 9.5, 10.5, "", "1"}};
             s.perks_on_map = true;
             s.perks_x = 11;
             s.perks_y = 12.5;
             s.perks_id = 5;
             s.kill_counter = 42;
             s.host_shot = "5.wav";
             // The largest time the readers let through, so it is also the largest that survives a
             // trip over the wire unchanged.
             s.host_time = 315360000000000LL;
             s.dropped_entries = 9;  // not a field of the wire
             return s.to_json();
         },
         R"({"bonuses":[{"bkey":"2","btype":"full_ammo","id":3,"x":9.0,"y":10.0},{"bkey":"1","btype":"","id":4,"x":9.5,"y":10.5}],"client_health":-75,"host_anim_frame":4,"host_direction":"left","host_health":999999999999,"host_pos":[12.5,40.25],"host_shot":"5.wav","host_time":315360000000000,"host_weapon_angle":-135.5,"host_weapon_cat":"assault_rifle","host_weapon_id":38,"kill_counter":42,"perks_id":5,"perks_on_map":true,"perks_x":11.0,"perks_y":12.5,"round":6,"type":"state","zombie_deaths":[{"ss":2.0,"type":"boss","x":7.0,"y":8.0},{"ss":1.0,"type":"german","x":7.8,"y":-8.5}],"zombies":[{"frame":3,"hp":100,"id":17,"type":"german","x":1.0,"y":2.0},{"frame":5,"hp":1000,"type":"boss","x":5.5,"y":6.3},{"frame":0,"hp":-4,"id":0,"type":"german","x":0.1,"y":1000000.0}]})"},
        {"state, whole numbers in the doubles and a client health of 0",
         [] {
             // Integers assigned to double members must still be written as doubles: 100 as 100.0
             // and 90 as 90.0. A peer or a comparison that separates 2 from 2.0 would see a change
             // otherwise.
             StateMsg s;
             s.host_pos = std::array<double, 2>{100, -3};
             s.host_weapon_angle = 90;
             // This 0, like the kill counter and time below, must appear in the text. Dropping it
             // would turn "zero health" into "not stated" for the reader.
             s.client_health = 0;
             s.round = 1;
             s.kill_counter = 0;
             s.host_time = 0;
             s.host_shot = "";
             return s.to_json();
         },
         R"({"bonuses":[],"client_health":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":[100.0,-3.0],"host_shot":"","host_time":0,"host_weapon_angle":90.0,"host_weapon_cat":"handgun","host_weapon_id":1,"kill_counter":0,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":1,"type":"state","zombie_deaths":[],"zombies":[]})"},
        {"input, default", [] { return InputMsg{}.to_json(); },
         R"({"client_anim_frame":0,"direction":"right","type":"input","weapon_angle":0.0,"weapon_cat":"handgun","weapon_id":1})"},
        {"input, full",
         [] {
             InputMsg in;
             // Assigned as an integer and written as 1.0. The angle below, 170.125, is written in
             // full, with no rounding to tenths.
             in.x = 1;
             in.y = 2.75;
             in.direction = "left";
             in.client_anim_frame = 5;
             in.weapon_angle = 170.125;
             in.weapon = {"smg", 36};
             in.health = 50;
             return in.to_json();
         },
         R"({"client_anim_frame":5,"direction":"left","health":50,"type":"input","weapon_angle":170.125,"weapon_cat":"smg","weapon_id":36,"x":1.0,"y":2.75})"},
        {"input, x alone",
         [] {
             InputMsg in;
             // y stays unset on purpose: an input is sent with the one coordinate it has, while a
             // hello in the same state leaves its position out.
             in.x = -7.5;
             return in.to_json();
         },
         R"({"client_anim_frame":0,"direction":"right","type":"input","weapon_angle":0.0,"weapon_cat":"handgun","weapon_id":1,"x":-7.5})"},
        {"bullet, default", [] { return BulletMsg{}.to_json(); },
         R"({"angle":0.0,"damage":0,"type":"bullet","wx":0.0,"wy":0.0})"},
        {"bullet, full",
         [] {
             // Positional initialisation, in the order wx, wy, angle, damage, cat. Reordering the
             // numeric members of BulletMsg would still compile but put the values under other
             // keys, which the stored text then shows.
             return BulletMsg{10.5, 20, -45.25, 70, "37.wav"}.to_json();
         },
         R"({"angle":-45.25,"cat":"37.wav","damage":70,"type":"bullet","wx":10.5,"wy":20.0})"},
        {"bullet, negative damage as built",
         [] {
             // The writer does not correct damage: -3 goes out as -3. The limit is applied on
             // receipt, where -500 reads as 0.
             return BulletMsg{0, 0, 0, -3, std::nullopt}.to_json();
         },
         R"({"angle":0.0,"damage":-3,"type":"bullet","wx":0.0,"wy":0.0})"},
        {"points_award, default", [] { return PointsAwardMsg{}.to_json(); },
         R"({"amount":100,"type":"points_award"})"},
        {"points_award, 250", [] { return PointsAwardMsg{250}.to_json(); },
         R"({"amount":250,"type":"points_award"})"},
        {"game_over, default", [] { return GameOverMsg{}.to_json(); }, R"({"type":"game_over"})"},
        {"game_over, full",
         [] {
             return GameOverMsg{4, 17}.to_json();
         },
         R"({"kills":17,"round":4,"type":"game_over"})"},
        {"game_over, kills alone",
         [] {
             // Round and kills are written independently, so kills can go out with no round key.
             return GameOverMsg{std::nullopt, 3}.to_json();
         },
         R"({"kills":3,"type":"game_over"})"},
        {"bonus_collect, default", [] { return BonusCollectMsg{}.to_json(); },
         R"({"bonus_id":0,"btype":"","type":"bonus_collect"})"},
        {"bonus_collect, full",
         [] {
             return BonusCollectMsg{3, "carnage"}.to_json();
         },
         R"({"bonus_id":3,"btype":"carnage","type":"bonus_collect"})"},
        {"respawn", [] { return RespawnMsg{}.to_json(); }, R"({"type":"respawn"})"},
        {"tool_pickup", [] { return ToolPickupMsg{}.to_json(); }, R"({"type":"tool_pickup"})"},
        {"perks_extract", [] { return PerksExtractMsg{}.to_json(); },
         R"({"type":"perks_extract"})"},
        {"boss_spawned", [] { return BossSpawnedMsg{}.to_json(); }, R"({"type":"boss_spawned"})"},
        {"boss_killed", [] { return BossKilledMsg{}.to_json(); }, R"({"type":"boss_killed"})"},
        {"bonus_appeared", [] { return BonusAppearedMsg{}.to_json(); },
         R"({"type":"bonus_appeared"})"},
        {"hello, default", [] { return HelloMsg{}.to_json(); },
         R"({"name":"Joueur 2","type":"hello"})"},
        {"hello, a name of its own", [] { return HelloMsg{"Élodie"}.to_json(); },
         R"({"name":"Élodie","type":"hello"})"},
        {"hello, coming back",
         [] {
             // The name is left at its default to show that the return fields are added to an
             // ordinary hello and do not replace any part of it.
             HelloMsg h;
             h.token = TOKEN;
             h.x = 310.5;
             h.y = 42;
             h.health = 999999999999LL;
             return h.to_json();
         },
         R"({"health":999999999999,"name":"Joueur 2","token":"0123456789abcdef0123456789abcdef","type":"hello","x":310.5,"y":42.0})"},
        {"hello, x without y is not sent",
         [] {
             // With no y the position is incomplete, so x is left out as well. Health does not
             // depend on it and is still written, negative value included.
             HelloMsg h;
             h.x = 3;
             h.health = -20;
             return h.to_json();
         },
         R"({"health":-20,"name":"Joueur 2","type":"hello"})"},
        {"start, default", [] { return StartMsg{}.to_json(); }, R"({"map":"gdt","type":"start"})"},
        {"start, with its token",
         [] {
             // The braces set the map, the first member; the token is assigned afterwards and
             // would otherwise be absent from the text, as in the default case.
             StartMsg s{"jnt"};
             s.token = TOKEN;
             return s.to_json();
         },
         R"({"map":"jnt","token":"0123456789abcdef0123456789abcdef","type":"start"})"},
    };
    // EXPECT and not ASSERT, so one changed message does not hide the others; the label tells
    // which case differed.
    for (const Case& c : cases) EXPECT_EQ(encode_wire_text(c.build()), c.bytes) << c.what;
}

// Runs each text through the reader named beside it. The cases press on the same few rules: wrong
// types are not converted, fractions are cut toward zero, large numbers stop at a bound, and one
// bad field leaves the rest of the message readable, except for a bullet.
TEST_F(MessageGolden, EveryReaderTakesTheSameValues) {
    // Gives every reader one signature, Message in and Message out, so a single table and loop
    // serve them all. The lambdas that need the tables capture by reference, which is sound
    // because the map lives no longer than the test body.
    const std::map<std::string, std::function<Message(const Message&)>> readers = {
        {"state", [&](const Message& m) { return seen(StateMsg::from_json(m, tables)); }},
        {"deaths_of",
         [](const Message& m) {
             // The count comes back through the pointer, so it is paired with the list: one good
             // death, one without y and one with x 1e300 give two entries and a count of 1.
             int dropped = 0;
             Message d = seen_list(StateMsg::deaths_of(m, &dropped));
             return Message::array({d, dropped});
         }},
        {"time_of", [](const Message& m) { return opt(StateMsg::time_of(m)); }},
        {"input", [&](const Message& m) { return seen(InputMsg::from_json(m, tables)); }},
        {"bullet",
         [&](const Message& m) {
             // The result is either an object or a bare string with the reader's message, which
             // fixes its exact wording. Fields are checked in the order wx, wy, angle, damage, and
             // the first fault is reported: with both wx and wy wrong, the text names wx.
             std::string error;
             const auto b = BulletMsg::from_json(m, tables, &error);
             return b ? seen(*b) : Message(error);
         }},
        {"points_award",
         [](const Message& m) { return Message(PointsAwardMsg::from_json(m).amount); }},
        {"game_over",
         [](const Message& m) {
             // Printed as [round, kills], each null when unusable. A round of 0 with kills of -1
             // reads as [1,0], the same lower bounds as in a state.
             const GameOverMsg g = GameOverMsg::from_json(m);
             return Message::array({opt(g.round), opt(g.kills)});
         }},
        {"bonus_collect",
         [](const Message& m) {
             const BonusCollectMsg b = BonusCollectMsg::from_json(m);
             return Message::array({b.bonus_id, b.btype});
         }},
        {"hello", [](const Message& m) { return seen(HelloMsg::from_json(m)); }},
        {"start", [](const Message& m) { return seen(StartMsg::from_json(m)); }},
        {"token", [](const Message& m) { return opt(rejoin_token_of(m)); }},
        {"type", [](const Message& m) { return Message(message_type(m)); }},
    };
    struct Case {
        // Must match a key of the map above exactly; it is also printed when a case fails.
        const char* reader;
        const char* text;  // as received; one that is no object is given to the reader as it is
        // Compared as text with the dump of the result, so it needs sorted keys, no spaces and the
        // .0 on doubles.
        const char* values;
    };
    // Each group starts with a message holding nothing but its type, which fixes the defaults,
    // then goes on to good, out-of-range and wrongly typed fields. To add a case, write the values
    // by hand from the protocol's rules; copying the current output would only record what the
    // code does now.
    const std::vector<Case>
        cases =
            {
                // state
                {"state", R"({"type":"state"})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"([1,2])",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state",
                 R"({"type":"state","host_pos":[12.5,40.25],"host_direction":"left","host_anim_frame":4,"host_weapon_angle":-135.5,"host_weapon_cat":"assault_rifle","host_weapon_id":38,"host_health":999999999999,"client_health":75,"zombies":[{"x":1,"y":2,"hp":100,"frame":3,"type":"german","id":17},{"x":5.5,"y":6.5,"hp":1000,"frame":5,"type":"boss"}],"round":6,"zombie_deaths":[{"x":7,"y":8,"type":"boss","ss":2.0}],"bonuses":[{"id":3,"x":9,"y":10,"btype":"full_ammo","bkey":"2"}],"perks_on_map":true,"perks_x":11,"perks_y":12.5,"perks_id":5,"kill_counter":42,"host_shot":"5.wav","host_time":123456})", R"({"bonuses":[{"bkey":"2","btype":"full_ammo","id":3,"x":9.0,"y":10.0}],"client_health":75,"dropped_entries":0,"host_anim_frame":4,"host_direction":"left","host_health":999999999999,"host_pos":[12.5,40.25],"host_shot":"5.wav","host_time":123456,"host_weapon":["assault_rifle",38],"host_weapon_angle":-135.5,"kill_counter":42,"perks_id":5,"perks_on_map":true,"perks_x":11.0,"perks_y":12.5,"round":6,"zombie_deaths":[{"ss":2.0,"type":"boss","x":7.0,"y":8.0}],"zombies":[{"frame":3,"hp":100,"id":17,"type":"german","x":1.0,"y":2.0},{"frame":5,"hp":1000,"id":null,"type":"boss","x":5.5,"y":6.5}]})"},
                {"state",
                 R"({"type":"state","host_pos":[1e300,-1e300],"host_health":1e30,"client_health":-1e30,"host_anim_frame":18446744073709551615,"round":99999999999999,"kill_counter":-1,"host_weapon_angle":7290.0,"perks_x":1e300,"perks_y":-1e300,"perks_id":99,"host_time":-5,"zombies":[{"x":1e308,"y":-1e7,"hp":1e40,"frame":-2147483649,"id":1e30},{"x":0,"y":0,"hp":-18446744073709551615,"frame":2147483648,"id":-9223372036854775808}],"zombie_deaths":[{"x":1,"y":2,"ss":2},{"x":1,"y":2,"ss":7.5},{"x":1,"y":2,"ss":-2},{"x":1,"y":2,"ss":1.99}],"bonuses":[{"id":1e20,"x":1,"y":2},{"id":-4,"x":-1e9,"y":1e9}]})", R"({"bonuses":[{"bkey":"1","btype":"","id":2147483647,"x":1.0,"y":2.0},{"bkey":"1","btype":"","id":-4,"x":-1000000.0,"y":1000000.0}],"client_health":-999999,"dropped_entries":0,"host_anim_frame":2147483647,"host_direction":"right","host_health":999999999999,"host_pos":[1000000.0,-1000000.0],"host_shot":null,"host_time":0,"host_weapon":["handgun",1],"host_weapon_angle":90.0,"kill_counter":0,"perks_id":1,"perks_on_map":false,"perks_x":1000000.0,"perks_y":-1000000.0,"round":9999,"zombie_deaths":[{"ss":2.0,"type":"german","x":1.0,"y":2.0},{"ss":1.0,"type":"german","x":1.0,"y":2.0},{"ss":1.0,"type":"german","x":1.0,"y":2.0},{"ss":1.0,"type":"german","x":1.0,"y":2.0}],"zombies":[{"frame":-2147483648,"hp":9223372036854775807,"id":9223372036854775807,"type":"german","x":1000000.0,"y":-1000000.0},{"frame":2147483647,"hp":-9223372036854775808,"id":-9223372036854775808,"type":"german","x":0.0,"y":0.0}]})"},
                {"state",
                 R"({"type":"state","round":0,"kill_counter":1e12,"host_time":1e300,"host_health":-7.9,"client_health":12.9,"host_anim_frame":3.9,"host_weapon_angle":-190,"perks_id":0})",
                 R"({"bonuses":[],"client_health":12,"dropped_entries":0,"host_anim_frame":3,"host_direction":"right","host_health":-7,"host_pos":null,"host_shot":null,"host_time":315360000000000,"host_weapon":["handgun",1],"host_weapon_angle":170.0,"kill_counter":999999999,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":1,"zombie_deaths":[],"zombies":[]})"},
                {"state",
                 R"({"type":"state","host_pos":"1,2","host_direction":5,"host_anim_frame":"3","host_weapon_angle":"90","host_weapon_cat":5,"host_weapon_id":"31","host_health":"100","client_health":true,"zombies":{"x":1},"round":"5","zombie_deaths":3,"bonuses":"x","perks_on_map":1,"perks_x":"3","perks_y":null,"perks_id":"2","kill_counter":[],"host_shot":5,"host_time":"1"})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":3,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","host_pos":[1],"perks_on_map":false})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","host_pos":[1,"2"]})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","host_pos":[1,2,3]})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","host_pos":[3,4.5],"host_direction":"Right"})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"left","host_health":100,"host_pos":[3.0,4.5],"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","zombies":[{"x":1,"y":2},{"x":3},"zombie",{"x":"1","y":2},{"x":4,"y":5,"type":"spitter","hp":"9","frame":"2","id":"7"},{"x":6,"y":7,"type":7,"hp":2.5,"frame":1.5,"id":8.5},null,[]],"zombie_deaths":[{"y":1},{"x":1,"y":2,"type":"x","ss":"2"},{"x":3,"y":4,"type":"boss"}],"bonuses":[{"x":1,"y":2},{"id":4,"x":1,"y":2},{"id":4.7,"x":1,"y":2,"btype":5,"bkey":5},{"id":"5","x":1,"y":2},{"id":6,"x":1,"y":2,"btype":"carnage","bkey":"3"}]})",
                 R"({"bonuses":[{"bkey":"1","btype":"","id":4,"x":1.0,"y":2.0},{"bkey":"1","btype":"","id":4,"x":1.0,"y":2.0},{"bkey":"3","btype":"carnage","id":6,"x":1.0,"y":2.0}],"client_health":null,"dropped_entries":8,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[{"ss":1.0,"type":"german","x":1.0,"y":2.0},{"ss":1.0,"type":"boss","x":3.0,"y":4.0}],"zombies":[{"frame":0,"hp":0,"id":null,"type":"german","x":1.0,"y":2.0},{"frame":0,"hp":0,"id":null,"type":"german","x":4.0,"y":5.0},{"frame":1,"hp":2,"id":8,"type":"german","x":6.0,"y":7.0}]})"},
                {"state", R"({"type":"state","host_weapon_cat":"smg","host_weapon_id":1})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","host_weapon_cat":"smg","host_weapon_id":31.9})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["smg",31],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","host_weapon_cat":"../../x","host_weapon_id":1})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","host_weapon_id":2})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",2],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","host_weapon_cat":"smg"})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":1,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","host_shot":"../menu.mp3","perks_id":6})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":6,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                {"state", R"({"type":"state","host_shot":"","perks_id":3.5})",
                 R"({"bonuses":[],"client_health":null,"dropped_entries":0,"host_anim_frame":0,"host_direction":"right","host_health":100,"host_pos":null,"host_shot":null,"host_time":null,"host_weapon":["handgun",1],"host_weapon_angle":0.0,"kill_counter":null,"perks_id":3,"perks_on_map":false,"perks_x":0.0,"perks_y":0.0,"round":null,"zombie_deaths":[],"zombies":[]})"},
                // the two parts read on their own
                {"deaths_of", R"({"type":"state"})", R"([[],0])"},
                {"deaths_of",
                 R"({"zombie_deaths":[{"x":1,"y":2,"type":"boss","ss":2.0},{"x":1},{"x":1e300,"y":0.5}]})",
                 R"([[{"ss":2.0,"type":"boss","x":1.0,"y":2.0},{"ss":1.0,"type":"german","x":1000000.0,"y":0.5}],1])"},
                {"deaths_of", R"({"zombie_deaths":{"x":1,"y":2}})", R"([[],1])"},
                {"time_of", R"({"type":"state"})", R"(null)"},
                {"time_of", R"({"host_time":123456})", R"(123456)"},
                {"time_of", R"({"host_time":-1})", R"(0)"},
                {"time_of", R"({"host_time":1e300})", R"(315360000000000)"},
                {"time_of", R"({"host_time":12.9})", R"(12)"},
                {"time_of", R"({"host_time":"5"})", R"(null)"},
                {"time_of", R"([5])", R"(null)"},
                // input
                {"input", R"({"type":"input"})",
                 R"({"client_anim_frame":0,"direction":"right","health":null,"weapon":["handgun",1],"weapon_angle":0.0,"x":null,"y":null})"},
                {"input", R"({"type":"input","x":1,"y":2.75,"direction":"left","client_anim_frame":5,"weapon_angle":170.125,"weapon_cat":"smg","weapon_id":36,"health":50})", R"({"client_anim_frame":5,"direction":"left","health":50,"weapon":["smg",36],"weapon_angle":170.125,"x":1.0,"y":2.75})"},
                {"input",
                 R"({"type":"input","x":1e300,"y":-1e300,"client_anim_frame":-18446744073709551615,"weapon_angle":-900,"health":1e300,"direction":"right"})",
                 R"({"client_anim_frame":-2147483648,"direction":"right","health":999999999999,"weapon":["handgun",1],"weapon_angle":-180.0,"x":1000000.0,"y":-1000000.0})"},
                {"input",
                 R"({"type":"input","x":"1","y":true,"direction":["left"],"client_anim_frame":"5","weapon_angle":"1","weapon_cat":"shotgun","weapon_id":38,"health":"50"})",
                 R"({"client_anim_frame":0,"direction":"right","health":null,"weapon":["handgun",1],"weapon_angle":0.0,"x":null,"y":null})"},
                {"input",
                 R"({"type":"input","y":-3.5,"direction":"","weapon_cat":"shotgun","weapon_id":5})",
                 R"({"client_anim_frame":0,"direction":"left","health":null,"weapon":["shotgun",5],"weapon_angle":0.0,"x":null,"y":-3.5})"},
                {"input", R"("input")",
                 R"({"client_anim_frame":0,"direction":"right","health":null,"weapon":["handgun",1],"weapon_angle":0.0,"x":null,"y":null})"},
                // bullet
                {"bullet",
                 R"({"type":"bullet","wx":10.5,"wy":20,"angle":45,"damage":70.9,"cat":"37.wav"})",
                 R"({"angle":45.0,"cat":"37.wav","damage":70,"wx":10.5,"wy":20.0})"},
                {"bullet", R"({"type":"bullet","wx":1e300,"wy":-1e300,"angle":7290,"damage":-500})",
                 R"({"angle":90.0,"cat":null,"damage":0,"wx":1000000.0,"wy":-1000000.0})"},
                {"bullet",
                 R"({"type":"bullet","wx":1,"wy":2,"angle":-180,"damage":1e12,"cat":"nothing.wav"})",
                 R"({"angle":-180.0,"cat":null,"damage":2147483647,"wx":1.0,"wy":2.0})"},
                {"bullet",
                 R"({"type":"bullet","wx":1,"wy":2,"angle":0,"damage":18446744073709551615,"cat":5})",
                 R"({"angle":0.0,"cat":null,"damage":2147483647,"wx":1.0,"wy":2.0})"},
                {"bullet", R"({"type":"bullet","wy":20,"angle":45,"damage":70})",
                 R"("champ manquant 'wx'")"},
                {"bullet", R"({"type":"bullet","wx":1,"wy":"20","angle":45,"damage":70})",
                 R"("champ non numerique 'wy'")"},
                {"bullet", R"({"type":"bullet","wx":1,"wy":2,"angle":true,"damage":70})",
                 R"("champ non numerique 'angle'")"},
                {"bullet", R"({"type":"bullet","wx":1,"wy":2,"angle":3,"damage":[]})",
                 R"("champ non numerique 'damage'")"},
                {"bullet", R"({"type":"bullet","wx":1,"wy":2,"angle":3})",
                 R"("champ manquant 'damage'")"},
                {"bullet", R"({"type":"bullet","wx":"a","wy":null})",
                 R"("champ non numerique 'wx'")"},
                {"bullet", R"([1,2,3,4])", R"("champ manquant 'wx'")"},
                // the events
                {"points_award", R"({"type":"points_award"})", R"(100)"},
                {"points_award", R"({"type":"points_award","amount":250})", R"(250)"},
                {"points_award", R"({"type":"points_award","amount":-500})", R"(0)"},
                {"points_award", R"({"type":"points_award","amount":1e12})", R"(1000000)"},
                {"points_award", R"({"type":"points_award","amount":99.9})", R"(99)"},
                {"points_award", R"({"type":"points_award","amount":"100"})", R"(100)"},
                {"game_over", R"({"type":"game_over"})", R"([null,null])"},
                {"game_over", R"({"type":"game_over","round":4,"kills":17})", R"([4,17])"},
                {"game_over", R"({"type":"game_over","round":0,"kills":-1})", R"([1,0])"},
                {"game_over", R"({"type":"game_over","round":1e12,"kills":1e12})",
                 R"([9999,999999999])"},
                {"game_over", R"({"type":"game_over","round":"4","kills":true})", R"([null,null])"},
                {"bonus_collect", R"({"type":"bonus_collect"})", R"([0,""])"},
                {"bonus_collect", R"({"type":"bonus_collect","bonus_id":3,"btype":"carnage"})",
                 R"([3,"carnage"])"},
                {"bonus_collect", R"({"type":"bonus_collect","bonus_id":1e20,"btype":"??"})",
                 R"([2147483647,"??"])"},
                {"bonus_collect", R"({"type":"bonus_collect","bonus_id":-4.5,"btype":""})",
                 R"([-4,""])"},
                {"bonus_collect", R"({"type":"bonus_collect","bonus_id":"3","btype":5})",
                 R"([0,""])"},
                // the lobby's and the return's
                {"hello", R"({"type":"hello"})",
                 R"({"health":null,"name":"Joueur 2","token":null,"x":null,"y":null})"},
                {"hello", R"({"type":"hello","name":"Joueur 2"})",
                 R"({"health":null,"name":"Joueur 2","token":null,"x":null,"y":null})"},
                {"hello", R"({"type":"hello","name":"Élodie ☃"})",
                 R"({"health":null,"name":"Élodie ☃","token":null,"x":null,"y":null})"},
                {"hello", R"({"type":"hello","name":7})",
                 R"({"health":null,"name":"Joueur 2","token":null,"x":null,"y":null})"},
                {"hello", R"({"type":"hello","name":""})",
                 R"({"health":null,"name":"","token":null,"x":null,"y":null})"},
                {"hello",
                 R"({"type":"hello","name":"Joueur 2","token":"0123456789abcdef0123456789abcdef","x":310.5,"y":42,"health":999999999999})",
                 R"({"health":999999999999,"name":"Joueur 2","token":"0123456789abcdef0123456789abcdef","x":310.5,"y":42.0})"},
                {"hello",
                 R"({"type":"hello","x":1e300,"y":-5,"health":-1e30,"token":"0123456789ABCDEF0123456789ABCDEF"})",
                 R"({"health":-999999,"name":"Joueur 2","token":null,"x":1000000.0,"y":-5.0})"},
                {"hello", R"({"type":"hello","x":3,"health":"full","token":"0123456789abcdef"})",
                 R"({"health":null,"name":"Joueur 2","token":null,"x":null,"y":null})"},
                {"hello", R"({"type":"hello","y":3,"health":12.9,"token":5})",
                 R"({"health":12,"name":"Joueur 2","token":null,"x":null,"y":null})"},
                {"hello", R"({"type":"hello","x":"3","y":3,"health":-12.9})",
                 R"({"health":-12,"name":"Joueur 2","token":null,"x":null,"y":null})"},
                {"hello", R"({"type":"hello","x":0,"y":0,"health":18446744073709551615})",
                 R"({"health":999999999999,"name":"Joueur 2","token":null,"x":0.0,"y":0.0})"},
                {"hello", R"({"type":"hello","health":true,"x":null,"y":1})",
                 R"({"health":null,"name":"Joueur 2","token":null,"x":null,"y":null})"},
                {"hello", R"({"type":"hello","health":-9223372036854775808})",
                 R"({"health":-999999,"name":"Joueur 2","token":null,"x":null,"y":null})"},
                {"hello", R"(["hello"])",
                 R"({"health":null,"name":"Joueur 2","token":null,"x":null,"y":null})"},
                {"start", R"({"type":"start"})", R"({"map":"gdt","token":null})"},
                {"start", R"({"type":"start","map":"dotb"})", R"({"map":"dotb","token":null})"},
                {"start",
                 R"({"type":"start","map":"jnt","token":"0123456789abcdef0123456789abcdef"})",
                 R"({"map":"jnt","token":"0123456789abcdef0123456789abcdef"})"},
                {"start",
                 R"({"type":"start","map":"../../etc","token":"0123456789abcdef0123456789abcdef0"})",
                 R"({"map":"gdt","token":null})"},
                {"start", R"({"type":"start","map":3,"token":"g123456789abcdef0123456789abcdef"})",
                 R"({"map":"gdt","token":null})"},
                {"start", R"({"type":"start","map":"GDT","token":null})",
                 R"({"map":"gdt","token":null})"},
                {"start", R"({"type":"start","map":""})", R"({"map":"gdt","token":null})"},
                {"start", R"(7)", R"({"map":"gdt","token":null})"},
                {"token", R"({"token":"0123456789abcdef0123456789abcdef"})",
                 R"("0123456789abcdef0123456789abcdef")"},
                {"token", R"({"token":"0123456789abcdef0123456789abcde"})", R"(null)"},
                {"token", R"({"token":"0123456789abcdef0123456789abcdeF"})", R"(null)"},
                {"token", R"({"token":["0123456789abcdef0123456789abcdef"]})", R"(null)"},
                {"token", R"({"type":"hello"})", R"(null)"},
                {"token", R"("0123456789abcdef0123456789abcdef")", R"(null)"},
                {"type", R"({"type":"state"})", R"("state")"},
                {"type", R"({"type":""})", R"("")"},
                {"type", R"({"type":5})", R"("")"},
                {"type", R"({"name":"x"})", R"("")"},
                {"type", R"(["type","state"])", R"("")"},
            };
    for (const Case& c : cases) {
        // The string is needed for front() below, which requires at least one character, so a case
        // must not have empty text.
        const std::string text = c.text;
        // The transport hands on objects only; the readers are called on anything all the same.
        const auto m = text.front() == '{' ? decode_wire_text(text)
                                           : std::optional<Message>(Message::parse(text));
        // ASSERT, because the next line dereferences m. A text that cannot be decoded therefore
        // ends the test here and leaves the later cases unrun.
        ASSERT_TRUE(m) << c.text;
        // at() throws on a name missing from the map, so a misspelt reader fails the test instead
        // of being passed over. The failure text carries both the reader and the input, since many
        // cases share a reader.
        EXPECT_EQ(readers.at(c.reader)(*m).dump(), c.values) << c.reader << " " << c.text;
    }
}

}  // namespace
