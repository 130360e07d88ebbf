// The interact button at crates, the extractor and the boss heart, the prompts they raise, the
// timed extraction, and the death check with its resurrection, on a world of their own. (What
// the screen makes of them, the sounds, texts and music, is in test_screen_feedback.cpp.)
#include <gtest/gtest.h>

#include <set>

#include "support/world_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

// Both the buy zone and the weapon go by this id: zone_of() and stand_at_crate() find the crate
// with it, and make_zone() takes the same kind of number.
constexpr int UZI = 31;

// slot() looks the slot up through world at each call, so a check made after a step reads the
// state that step left.
class Interactions : public test::WorldFixture {
  protected:
    void SetUp() override {
        WorldFixture::SetUp();
        park_zombies();
    }
    Player_slot& slot() { return world->slot(0); }
};

}  // namespace

// Each row sets slots, hand and points, presses the button once at the crate and compares
// everything the press may touch. A refusal has to leave slots, points, rounds and spares exactly
// as they were and raise one refused event.
TEST_F(Interactions, PurchaseTableAtTheUziCrate) {
    struct Case {
        const char* what;
        std::vector<std::string> slots;
        int current, points;
        std::vector<std::string> slots_after;
        int points_after;
        std::string in_hand_after;
        int purchases, errors;
        bool full_ammo = false;  // the weapons as bought, nothing fired
    };
    // The points sit on both sides of each price. A restock costs 500, so 499 is refused, 500
    // leaves 0 and 600 leaves 100. The Uzi itself costs 1000, so 999 is refused, 1250 leaves 250
    // and 1100 leaves 100.
    const std::vector<Case> cases = {
        {"restock at full ammunition takes nothing",
         {"Glock 17", "Uzi", ""},
         0,
         600,
         {"Glock 17", "Uzi", ""},
         600,
         "Glock 17",
         0,
         1,
         true},
        {"restock",
         {"Glock 17", "Uzi", ""},
         0,
         600,
         {"Glock 17", "Uzi", ""},
         100,
         "Glock 17",
         1,
         0},
        {"restock too poor",
         {"Glock 17", "Uzi", ""},
         0,
         499,
         {"Glock 17", "Uzi", ""},
         499,
         "Glock 17",
         0,
         1},
        {"restock with every slot full",
         {"Glock 17", "MP5", "Uzi"},
         1,
         500,
         {"Glock 17", "MP5", "Uzi"},
         0,
         "MP5",
         1,
         0},
        {"buy into a free slot",
         {"Glock 17", "", ""},
         0,
         1250,
         {"Glock 17", "Uzi", ""},
         250,
         "Glock 17",
         1,
         0},
        {"buy into the first free slot",
         {"", "Glock 17", ""},
         1,
         1000,
         {"Uzi", "Glock 17", ""},
         0,
         "Glock 17",
         1,
         0},
        {"buy too poor", {"Glock 17", "", ""}, 0, 999, {"Glock 17", "", ""}, 999, "Glock 17", 0, 1},
        {"replace the slot in hand",
         {"Glock 17", "MP5", "P90"},
         1,
         1100,
         {"Glock 17", "Uzi", "P90"},
         100,
         "Uzi",
         1,
         0},
        {"replace too poor",
         {"Glock 17", "MP5", "P90"},
         1,
         999,
         {"Glock 17", "MP5", "P90"},
         999,
         "MP5",
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_slots(c.slots, c.current);
        inv().points = c.points;
        // One round and two spares are odd enough to be recognised afterwards, and they give a
        // restock something to fill. The full_ammo row skips this, which is why its press is
        // refused although 600 points would pay for it.
        for (auto& w : inv().weapons_inventory)
            if (w && !c.full_ammo) {
                w->current_ammo = 1;
                w->magazine = 2;
            }
        stand_at_crate(UZI);
        // The world and its event list serve all the rows, so the counts below start from this
        // mark and see only the events of the coming press.
        const size_t from = mark();
        press_interact();
        EXPECT_EQ(slot_names(), c.slots_after);
        EXPECT_EQ(inv().points, c.points_after);
        // The next line dereferences the pointer, so a null one must end the test here.
        ASSERT_NE(player().weapon, nullptr);
        EXPECT_EQ(player().weapon->name, c.in_hand_after);
        // A replacement drops the weapon that was in hand. The hand must then point at one that a
        // slot still owns, as in the replace row, where the MP5 gives way to the Uzi.
        EXPECT_TRUE(inv().holds(player().weapon));
        EXPECT_EQ(count(World_event_kind::purchase, from), c.purchases);
        EXPECT_EQ(count(World_event_kind::refused, from), c.errors);
        for (auto& w : inv().weapons_inventory) {
            // Rows that end without an Uzi, such as the buyer with 999 points, have nothing to
            // compare here.
            if (!w || w->name != "Uzi") continue;
            // A restock fills the magazine and the spares; a refusal leaves them.
            const bool restocked = c.purchases == 1 || c.full_ammo;
            // An Uzi just bought comes with the same 32 rounds and 5 spares as a restocked one, so
            // one purchase event covers both. The full_ammo row has no purchase, but its Uzi was
            // never drained.
            EXPECT_EQ(w->current_ammo, restocked ? 32 : 1);
            EXPECT_EQ(w->magazine, restocked ? 5 : 2);
        }
    }
}

// The prompt is worked out from the slots at each step: a free slot gives "buy", an Uzi already
// held gives "ammo" or "full", and three other weapons give "replace".
TEST_F(Interactions, BuyPromptFollowsTheSlotsAndTheLastMatchWins) {
    struct Case {
        std::vector<std::string> slots;
        std::string mode;
        int price;
        int fired = 0;  // rounds gone from the held Uzi's magazine
        int spares_used = 0;
    };
    // One round fired or one spare used is enough, each by itself, to turn "full" into "ammo". The
    // "full" prompt carries a price of 0.
    const std::vector<Case> cases = {
        {{"Glock 17", "", ""}, "buy", 1000},           {{"Glock 17", "Uzi", ""}, "ammo", 500, 1},
        {{"Glock 17", "Uzi", ""}, "ammo", 500, 0, 1},  {{"Glock 17", "Uzi", ""}, "full", 0},
        {{"Glock 17", "MP5", "P90"}, "replace", 1000},
    };
    for (const Case& c : cases) {
        stand_at_crate_holding(UZI, c.slots, c.fired, c.spares_used);
        step();
        EXPECT_TRUE(slot().show_buy_prompt) << c.mode;
        EXPECT_EQ(slot().buy_prompt_weapon, "Uzi");
        EXPECT_EQ(slot().buy_prompt_mode, c.mode);
        EXPECT_EQ(slot().buy_prompt_price, c.price);
    }
    // Walking away clears the prompt; the mode keeps its last value.
    player_in_open();
    step();
    EXPECT_FALSE(slot().show_buy_prompt);
    EXPECT_EQ(slot().buy_prompt_price, 0);
    // This "replace" was left by the last row of the table above, so reordering the rows changes
    // what is expected here.
    EXPECT_EQ(slot().buy_prompt_mode, "replace");

    // Two zones under the feet: the later one names the prompt, and E tries both.
    set_slots({"Glock 17", "", ""});
    // The rectangle is copied out before push_back(), which may move the zones in memory.
    const Rect uzi_zone = zone_of(UZI).rect;
    world->buy_zone.push_back(make_zone(uzi_zone, 32));  // MP5, 1750
    stand_at_crate(UZI);
    step();
    EXPECT_EQ(slot().buy_prompt_weapon, "MP5");
    EXPECT_EQ(slot().buy_prompt_price, 1750);
    inv().points = 3000;
    press_interact();
    // The slots show the order of the two purchases: the first zone fills slot 1, the added one
    // slot 2. The points pay for both, 3000 - 1000 - 1750 = 250.
    EXPECT_EQ(slot_names(), (std::vector<std::string>{"Glock 17", "Uzi", "MP5"}));
    EXPECT_EQ(inv().points, 250);
}

TEST_F(Interactions, AZoneSellingNoKnownWeaponDoesNothing) {
    stand_at_crate(UZI);
    // The whole list is replaced, not extended, so the real Uzi zone cannot answer the press. Its
    // rectangle is kept, which leaves the player standing inside the new zone.
    world->buy_zone = {make_zone(zone_of(UZI).rect, 999)};
    step();
    EXPECT_FALSE(slot().show_buy_prompt);
    const int points = inv().points;
    const size_t from = mark();
    press_interact();
    EXPECT_EQ(inv().points, points);
    EXPECT_EQ(count(World_event_kind::purchase, from), 0);
    // An unknown weapon is not the same as too few points: the press raises no refused event
    // either.
    EXPECT_EQ(count(World_event_kind::refused, from), 0);
}

// The limit is inclusive and each axis counts alone. From (200, 200), the point (230, 170) is 30
// away on both axes and still near, though its straight distance is about 42; 231 or 169.5 on one
// axis is already too far.
TEST_F(Interactions, NearMeansThirtyPixelsOnEachAxis) {
    const std::vector<std::tuple<double, double, bool>> cases = {{230, 170, true},
                                                                 {231, 200, false},
                                                                 {170, 230, true},
                                                                 {200, 169.5, false},
                                                                 {200, 200, true}};
    for (auto [x, y, near] : cases) {
        put(player(), x, y);
        EXPECT_EQ(world->near_object(200, 200), near) << x << "," << y;
        world->tool_position.x = 200;
        world->tool_position.y = 200;
        // Called directly, without a step, so only the position just set decides. The rows
        // alternate between near and far, so the prompt has to be cleared as well as raised.
        world->check_tool_recuperation();
        EXPECT_EQ(slot().show_tool_prompt, near);
    }
}

TEST_F(Interactions, OneEPressBuysPicksUpTheToolAndStartsTheExtraction) {
    // 1000 points are exactly the price of the Uzi, so the purchase in this press leaves 0.
    crate_tool_and_heart_in_reach(UZI, 1000);
    step();
    ASSERT_TRUE(slot().show_buy_prompt);
    ASSERT_TRUE(slot().show_tool_prompt);
    ASSERT_TRUE(slot().show_perks_prompt);

    press_interact();
    // Read after the press, this is the world's time during the press, and the extraction start is
    // compared with it below.
    const int64_t t = world->now_ms();
    EXPECT_EQ(slot_names()[1], "Uzi");
    EXPECT_EQ(inv().points, 0);
    EXPECT_TRUE(world->tool_is_recup);
    EXPECT_TRUE(inv().extractor_tool);
    // The tool taken in this very press already serves the heart.
    EXPECT_TRUE(inv()._extracting);
    EXPECT_EQ(inv()._extract_start, t);
    EXPECT_FALSE(slot().show_tool_prompt);  // the tool is gone from the map

    // Completion 5000 ms after the press, far from the heart.
    player_in_open();
    // One millisecond short of the delay nothing may have changed. Together with the tick at t +
    // 5000 this fixes the limit as inclusive.
    tick_at(t + 4999);
    EXPECT_TRUE(inv()._extracting);
    EXPECT_TRUE(world->perks_on_map);
    tick_at(t + 5000);
    EXPECT_FALSE(inv()._extracting);
    EXPECT_FALSE(world->perks_on_map);
    EXPECT_FALSE(world->sprites.has(world->perks_utils.get()));
    ASSERT_TRUE(inv().perks_inventory[0]);
    EXPECT_EQ(inv().perks_inventory[0]->id, 2);
    // The perk acts as soon as the extraction stores it: the speed goes from 3.0 to 3.5 in the
    // same tick.
    EXPECT_DOUBLE_EQ(player().speed, 3.5);
}

TEST_F(Interactions, EAtTheHeartWithoutTheToolDoesNothing) {
    player_in_open();
    lay_heart(player().position.x + 10, player().position.y, 3);
    step();
    ASSERT_TRUE(slot().show_perks_prompt);
    press_interact();
    EXPECT_FALSE(inv()._extracting);
    // Having the tool changes nothing in the prompt, which depends on being near the heart; the
    // tool only decides whether a press starts the extraction.
    inv().extractor_tool = true;
    step();
    EXPECT_TRUE(slot().show_perks_prompt);
}

// The refusal comes when the extraction ends, not when it starts: the press is accepted, the five
// seconds run, and only then does the perk fail to find a place.
TEST_F(Interactions, ARefusedPerkStillUsesTheHeartUp) {
    const std::vector<std::pair<std::vector<int>, int>> cases = {
        {{2}, 2},        // already held
        {{1, 3, 4}, 5},  // no free slot
    };
    for (const auto& [held, perk] : cases) {
        // The rows share one inventory, so the perks of the row before must go first or
        // add_perks() would find no room.
        for (auto& p : inv().perks_inventory) p.reset();
        for (int id : held) ASSERT_TRUE(inv().add_perks(id));
        inv().extractor_tool = true;
        player_in_open();
        lay_heart(player().position.x, player().position.y + 20, perk);
        step();
        press_interact();
        ASSERT_TRUE(inv()._extracting);
        pass_ms(5000);
        step();
        EXPECT_FALSE(world->perks_on_map) << perk;
        EXPECT_FALSE(world->sprites.has(world->perks_utils.get()));
        std::vector<int> ids;
        for (const auto& p : inv().perks_inventory)
            if (p) ids.push_back(p->id);
        // The ids are gathered in slot order, so this also shows that no held perk was moved or
        // exchanged for the new one.
        EXPECT_EQ(ids, held);
        EXPECT_EQ(inv().weapon_size, 3);  // the refused fourth slot never came
    }
}

TEST_F(Interactions, DeathWithoutResurrectionEndsTheGame) {
    player_in_open();
    player().health = 0;
    // The death check runs inside the step, so setting health to 0 has no effect until then.
    step();
    EXPECT_TRUE(slot().dead);
    EXPECT_TRUE(world->game_over);
    EXPECT_EQ(count(World_event_kind::game_over), 1);
    // The world is frozen: a command to walk does nothing.
    const Vec2 at = player().position;
    PlayerCommand walk;
    walk.move_x = 1;
    step(walk, 3);
    EXPECT_EQ(player().position, at);
    // The three further steps found the player still dead, yet the event was raised only once.
    EXPECT_EQ(count(World_event_kind::game_over), 1);
}

TEST_F(Interactions, ResurrectionTakesTheOtherPerkAndUndoesIt) {
    player_in_open();
    ASSERT_TRUE(inv().add_perks(1));
    ASSERT_TRUE(inv().add_perks(2));
    player().health = 0;
    step();
    const int64_t t = world->now_ms();
    EXPECT_FALSE(world->game_over);
    EXPECT_FALSE(slot().dead);
    for (const auto& p : inv().perks_inventory) EXPECT_FALSE(p);
    // Losing the speed perk takes its effect back too, from 3.5 to 3.0, and the resurrection perk
    // is spent in the same step.
    EXPECT_DOUBLE_EQ(player().speed, 3.0);
    EXPECT_EQ(player().health, 999999);
    // The huge health lasts 5000 ms. When the end time is reached, health becomes 100 and the end
    // time goes back to 0, which means that no resurrection is running.
    EXPECT_EQ(player()._resurrection_end, t + 5000);
    tick_at(t + 4999);
    EXPECT_EQ(player().health, 999999);
    tick_at(t + 5000);
    EXPECT_EQ(player().health, 100);
    EXPECT_EQ(player()._resurrection_end, 0);
}

TEST_F(Interactions, ResurrectionAsTheOnlyPerk) {
    // In the last slot, alone: nothing else to lose.
    inv().perks_inventory[2] = std::make_unique<Perks>(1, player());
    player().health = -40;
    // Called directly, without a step. Health is set, not added to: from -40 it becomes exactly
    // 999999.
    EXPECT_TRUE(world->try_resurrection());
    for (const auto& p : inv().perks_inventory) EXPECT_FALSE(p);
    EXPECT_EQ(player().health, 999999);
    // No perk left: the next death is the last.
    player().health = 0;
    world->check_deaths();
    EXPECT_TRUE(world->game_over);
}

TEST_F(Interactions, TheLostPerkIsChosenAtRandomAmongTheOthers) {
    std::set<int> lost_seen;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        // New slots for each seed bring back a pistol with its base damage of 35, whatever the
        // seed before left on it.
        set_slots({"Glock 17", "", ""});
        for (auto& p : inv().perks_inventory) p.reset();
        // The seed before may have kept the speed perk, so the base speed is set again before the
        // perks are added.
        player().speed = 3.0;
        ASSERT_TRUE(inv().add_perks(2));  // speed
        ASSERT_TRUE(inv().add_perks(1));  // resurrection, between the two
        ASSERT_TRUE(inv().add_perks(3));  // double shoot: Glock 35 -> 70
        // Seeded right before the draw, so the choice depends on the seed alone and the test gives
        // the same result at every run.
        world->rng.seed(seed);
        ASSERT_TRUE(world->try_resurrection());
        std::vector<int> left;
        for (const auto& p : inv().perks_inventory)
            if (p) left.push_back(p->id);
        ASSERT_EQ(left.size(), 1u);
        // Of perks 2 and 3 exactly one is left, so the lost one is the other: with 2 left, 3 was
        // lost.
        const int lost = left[0] == 2 ? 3 : 2;
        lost_seen.insert(lost);
        // The lost perk is undone, the kept one still acts.
        EXPECT_DOUBLE_EQ(player().speed, lost == 2 ? 3.0 : 3.5);
        EXPECT_EQ(inv().weapons_inventory[0]->damage, lost == 3 ? 35 : 70);
    }
    // Over the 24 seeds both perks must have been lost at least once, which a fixed choice, such
    // as the first other slot, would not give.
    EXPECT_EQ(lost_seen, (std::set<int>{2, 3}));
}
