// Perks gained and lost, the perks a heart draws, and the fourth weapon slot's loss while it
// may be the selected slot or hold the weapon in hand, on a world of their own. (The heart's
// picture is in test_screen_feedback.cpp.)
#include <gtest/gtest.h>

#include <set>

#include "engine/paths.h"
#include "support/world_fixture.h"

using namespace mirelune;
// Checks what a perk changes when gained and what is given back when it is lost. The damage, speed
// and health tests gain a perk through the inventory, keep the held object and call its stop_perks
// to undo it. The slot tests send wheel turns and run frames, then compare the selected index with
// the weapon in hand. The tests of the heart's size and draw need no game and work from the perk
// table alone.
MIRELUNE_TEST_ENV();

namespace {

class PerkEffects : public test::WorldFixture {
  protected:
    void SetUp() override {
        WorldFixture::SetUp();
        park_zombies();
        player_in_open();
    }
    Perks& gain(int id) {
        EXPECT_TRUE(inv().add_perks(id));
        for (auto& p : inv().perks_inventory)
            if (p && p->id == id) return *p;
        throw std::runtime_error("perk not held");
    }
    Weapon& slot(int i) { return *inv().weapons_inventory[static_cast<size_t>(i)]; }
    int& weapon_index() { return world->slot(0).weapon_index; }
    // The wheel turned by `direction` for one tick.
    void wheel(int direction) {
        PlayerCommand c;
        c.slot_change = static_cast<int8_t>(direction);
        step(c);
    }
};

}  // namespace

TEST_F(PerkEffects, DoubleShootDoublesTheHeldWeaponsAndHalvesAllOnLoss) {
    set_slots({"Uzi", "", ""});
    Perks& p = gain(3);
    // The Uzi goes from 30 to 60 as soon as the perk is gained.
    EXPECT_EQ(slot(0).damage, 60);
    inv().points = 1000;
    ASSERT_EQ(inv().add_weapon("Glock 17", player()), Purchase::bought);
    EXPECT_EQ(slot(1).damage, 35);  // bought later: the table's damage
    // The loss keeps no memory of which weapons were doubled, so the Glock ends below its table
    // damage.
    p.stop_perks();
    EXPECT_EQ(slot(0).damage, 30);
    EXPECT_EQ(slot(1).damage, 17);  // halved, rounding down
}

TEST_F(PerkEffects, SpeedAndResistanceAndTheirUndoing) {
    Perks& speed = gain(2);
    EXPECT_DOUBLE_EQ(player().speed, 3.5);
    speed.stop_perks();
    EXPECT_DOUBLE_EQ(player().speed, 3.0);

    player().health = 30;
    Perks& res = gain(4);
    EXPECT_EQ(player().health, 150);
    // Not a higher maximum: regeneration does not climb back above 100.
    player().health = 120;
    pass_ms(5000);
    world->regen_health();
    EXPECT_EQ(player().health, 120);
    player().health = 20;
    res.stop_perks();
    EXPECT_EQ(player().health, 100);  // losing it can heal
}

TEST_F(PerkEffects, TheFourthSlotJoinsTheWheel) {
    gain(5);
    EXPECT_EQ(inv().weapon_size, 4);
    ASSERT_EQ(inv().weapons_inventory.size(), 4u);
    EXPECT_FALSE(inv().weapons_inventory[3]);
    weapon_index() = 2;
    wheel(1);
    EXPECT_EQ(weapon_index(), 3);
    wheel(1);
    EXPECT_EQ(weapon_index(), 0);
    wheel(-1);
    EXPECT_EQ(weapon_index(), 3);
    // A purchase with three slots taken now fills the fourth.
    set_slots({"Glock 17", "MP5", "P90", ""});
    inv().points = 1000;
    EXPECT_EQ(inv().add_weapon("Uzi", player()), Purchase::bought);
    EXPECT_EQ(slot(3).name, "Uzi");
}

TEST_F(PerkEffects, LosingTheFourthSlotKeepsTheHandOnAHeldWeapon) {
    struct Case {
        const char* what;
        std::vector<std::string> slots;
        int current;
        int wheel_before;  // a wheel turn before the loss (0: none)
        std::string in_hand_after;
    };
    const std::vector<Case> cases = {
        {"the fourth slot selected", {"Glock 17", "Uzi", "", "MP5"}, 3, 0, "Glock 17"},
        {"the fourth slot selected, the third holding a weapon",
         {"Glock 17", "", "Uzi", "MP5"},
         3,
         0,
         "Uzi"},
        {"the hand on the fourth's weapon, an empty slot selected",
         {"", "Uzi", "", "MP5"},
         3,
         1,
         "Uzi"},
        {"another slot selected", {"Glock 17", "Uzi", "", "MP5"}, 1, 0, "Uzi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& p : inv().perks_inventory) p.reset();
        set_slots(c.slots, c.current);
        ASSERT_TRUE(inv().add_perks(1));
        inv().perks_inventory[1] =
            std::make_unique<Perks>(5, player());  // already applied by set_slots
        if (c.wheel_before) {
            wheel(c.wheel_before);
            ASSERT_EQ(player().weapon->name, "MP5");
        }
        player().health = 0;
        step();
        ASSERT_FALSE(world->game_over);
        EXPECT_EQ(inv().weapon_size, 3);
        EXPECT_EQ(slot_names().size(), 3u);
        EXPECT_GE(weapon_index(), 0);
        EXPECT_LT(weapon_index(), 3);
        ASSERT_NE(player().weapon, nullptr);
        EXPECT_TRUE(inv().holds(player().weapon));
        EXPECT_EQ(player().weapon->name, c.in_hand_after);
        EXPECT_EQ(world->get_active_weapon(), player().weapon);
        // The weapon in hand fires (pressed, and held for the automatic ones) 200 pixels to the
        // right, and the wheel still works on three slots.
        PlayerCommand fire;
        fire.fire_pressed = fire.fire_held = true;
        fire.aim_x = static_cast<float>(player().rect.centerx() + 200);
        fire.aim_y = static_cast<float>(player().rect.centery());
        step(fire);
        ASSERT_FALSE(world->bullets.empty());
        EXPECT_EQ(world->bullets.back().damage, player().weapon->damage);
        wheel(-1);
        EXPECT_LT(weapon_index(), 3);
        EXPECT_TRUE(player().weapon == nullptr || inv().holds(player().weapon));
        world->bullets.clear();
        player()._resurrection_end = 0;
        player().health = 100;
    }
}

TEST(Heart, DrawsOnlyPerksOneToFive) {
    const Perks_table perks = load_perks_table(game_path("data/perks.json"));
    Perks_utils heart(perks, 0, 0, 1.0);
    Rng rng(3);
    std::set<int> seen;
    // Comparing whole sets catches both an id outside the range and one that is not drawn; the
    // fixed seed keeps the 400 draws repeatable.
    for (int i = 0; i < 400; ++i) seen.insert(heart.generate_perks(rng));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(PerkEffects, AHeartTheTableDoesNotKnowLeavesTheGameRunning) {
    lay_heart(player().position.x + 200, player().position.y, 9);
    step(PlayerCommand{}, 2);
    EXPECT_TRUE(world->perks_on_map);
    EXPECT_FALSE(world->game_over);
}
