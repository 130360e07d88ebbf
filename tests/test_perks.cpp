// Perks gained and lost, the heart's picture, and the fourth weapon slot's
// loss while it may be the selected slot or hold the weapon in hand.
#include <gtest/gtest.h>

#include <set>

#include "engine/paths.h"
#include "support/game_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

class PerkEffects : public test::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        park_zombies();
        player_in_open();
    }
    Perks& gain(int id) {
        EXPECT_TRUE(inv().add_perks(id));
        for (auto& p : inv().perks_inventory)
            if (p && p->id == id) return *p;
        throw std::runtime_error("perk not held");
    }
    Weapon& slot(int i) { return *inv().weapons_inventory[i]; }
};

}  // namespace

TEST_F(PerkEffects, DoubleShootDoublesTheHeldWeaponsAndHalvesAllOnLoss) {
    set_slots({"Uzi", "", ""});
    Perks& p = gain(3);
    EXPECT_EQ(slot(0).damage, 60);
    inv().points = 1000;
    ASSERT_EQ(inv().add_weapon("Glock 17", player()), Purchase::bought);
    EXPECT_EQ(slot(1).damage, 35);  // bought later: the table's damage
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
    game->_regen_health();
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
    game->current_weapon_index = 2;
    fake.input.wheel(1);
    step();
    EXPECT_EQ(game->current_weapon_index, 3);
    fake.input.wheel(1);
    step();
    EXPECT_EQ(game->current_weapon_index, 0);
    fake.input.wheel(-1);
    step();
    EXPECT_EQ(game->current_weapon_index, 3);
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
            fake.input.wheel(c.wheel_before);
            step();
            ASSERT_EQ(player().weapon->name, "MP5");
        }
        player().health = 0;
        step();
        ASSERT_FALSE(game->game_over);
        EXPECT_EQ(inv().weapon_size, 3);
        EXPECT_EQ(slot_names().size(), 3u);
        EXPECT_GE(game->current_weapon_index, 0);
        EXPECT_LT(game->current_weapon_index, 3);
        ASSERT_NE(player().weapon, nullptr);
        EXPECT_TRUE(inv().holds(player().weapon));
        EXPECT_EQ(player().weapon->name, c.in_hand_after);
        EXPECT_EQ(game->get_active_weapon(), player().weapon);
        // The weapon in hand fires and the wheel still works on three slots.
        const auto [cx, cy] = game->get_player_screen_center();
        fake.input.click(cx + 200, cy);
        fake.input.hold_button(SDL_BUTTON_LEFT);  // automatic weapons fire while held
        step();
        fake.input.release_button(SDL_BUTTON_LEFT);
        ASSERT_FALSE(game->bullets.empty());
        EXPECT_EQ(game->bullets.back().damage, player().weapon->damage);
        fake.input.wheel(-1);
        step();
        EXPECT_LT(game->current_weapon_index, 3);
        EXPECT_TRUE(player().weapon == nullptr || inv().holds(player().weapon));
        game->bullets.clear();
        player()._resurrection_end = 0;
        player().health = 100;
    }
}

TEST(Heart, IsTwentySevenPixelsScaledOrThirtyTwoUnscaled) {
    const Perks_table perks = load_perks_table(game_path("data/perks.json"));
    const std::vector<std::pair<double, int>> cases = {{1.0, 32}, {2.0, 54}};
    for (auto [scale, size] : cases) {
        for (int id = 1; id <= 5; ++id) {
            Perks_utils heart(perks, 0, 0, scale);
            heart.position = {100.7, 50.2};
            heart.id = id;
            heart.set_info();
            const Image image = heart_image(heart);
            EXPECT_EQ(image.width(), size) << scale << " " << id;
            EXPECT_EQ(image.height(), size);
            EXPECT_EQ(heart.rect, Rect(100, 50, size, size));
            EXPECT_EQ(heart.feet.w, size / 2);
            EXPECT_EQ(heart.feet.h, static_cast<int>(12 * scale));
            EXPECT_EQ(heart.feet.bottom(), heart.rect.bottom());
            EXPECT_EQ(image.colorkey(), Color(0, 0, 0));
        }
    }
}

TEST(Heart, DrawsOnlyPerksOneToFive) {
    const Perks_table perks = load_perks_table(game_path("data/perks.json"));
    Perks_utils heart(perks, 0, 0, 1.0);
    Rng rng(3);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) seen.insert(heart.generate_perks(rng));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(PerkEffects, AHeartTheTableDoesNotKnowLeavesTheGameRunning) {
    lay_heart(player().position.x + 200, player().position.y, 9);
    step(2);
    EXPECT_TRUE(game->perks_on_map);
    EXPECT_TRUE(game->running);
}
