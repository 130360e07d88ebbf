// The inventory: purchase outcomes, restocking, replacement, perk slots and
// the timed extraction; and the checks of the data tables.
#include <gtest/gtest.h>

#include "actors/inventory.h"
#include "actors/player.h"
#include "actors/weapon.h"
#include "audio/sound.h"
#include "engine/errors.h"
#include "engine/paths.h"
#include "tests/support/test_support.h"

MIRELUNE_TEST_ENV();

namespace mirelune {
namespace {

// Columns that no test varies get fixed values. The 20 rounds per magazine come back in the
// ammunition checks below.
WeaponRow row(const char* name, int id, const char* category, int price) {
    return WeaponRow{name, id, category, 10, 20, false, price, "5.wav"};
}

// Cheap and dear weapons, so that every outcome is reachable from 1000 points.
Weapons_table fixture_rows() {
    // The ids cannot be picked freely, because the table loader wants an image for each one; the
    // broken tables below use 999 for that reason.
    return {{row("Glock 17", 1, "handgun", 300), row("Cheap", 2, "handgun", 100),
             row("Mid", 31, "smg", 200), row("Dear", 37, "assault_rifle", 5000)}};
}
std::shared_ptr<const Weapons_table> fixture_table() {
    return std::make_shared<const Weapons_table>(fixture_rows());
}

// The rows as data/weapons.json writes them.
ojson json_of(const Weapons_table& t) {
    // Starting from an explicit object keeps the result an object even for a table without rows,
    // where a default value would be null. The rows keep their order.
    ojson out = ojson::object();
    for (const WeaponRow& r : t.rows)
        out[r.name] = {{"id", r.id},
                       {"category", r.category},
                       {"damage", r.damage},
                       {"magazine_size", r.magazine_size},
                       {"automatic", r.automatic},
                       {"price", r.price},
                       {"sound", r.sound}};
    return out;
}

// The order of the members matters: the player is built with the sound and the clock, so both come
// before it and are destroyed after it. inv is a reference into that player, not a copy.
class InventoryTest : public ::testing::Test {
  protected:
    Sound sound;
    ManualClock clock{10000};  // the world's, which the extraction runs on
    Player player{0, 0, sound, clock, 1.0, fixture_table()};
    Inventory& inv = *player.inventory;
    // An empty slot shows as "-", so one comparison covers the weapons, their positions and the
    // gaps.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& w : inv.weapons_inventory) out.push_back(w ? w->name : "-");
        return out;
    }
};

TEST_F(InventoryTest, StartingPistolIsBoughtFromTheStartingPoints) {
    // A player starts with 1000 points and pays 300 for the pistol in this table, which leaves
    // 700.
    EXPECT_EQ(inv.points, 700);
    EXPECT_EQ(names(), (std::vector<std::string>{"Glock 17", "-", "-"}));
    EXPECT_EQ(player.weapon, inv.weapons_inventory[0].get());
    EXPECT_EQ(inv.weapon_size, 3);
    EXPECT_EQ(inv.perks_inventory.size(), 3u);
}

TEST_F(InventoryTest, ShippedTableChargesTheGlockPrice) {
    auto table =
        std::make_shared<const Weapons_table>(load_weapons_table(game_path("data/weapons.json")));
    Player shipped(0, 0, sound, clock, 1.0, table);
    // The price is read from the shipped file, so a change of price there does not break the test
    // as long as the charge follows it.
    const int price = table->find("Glock 17")->price;
    EXPECT_EQ(shipped.inventory->points, 1000 - price);
    ASSERT_NE(shipped.weapon, nullptr);
    EXPECT_EQ(shipped.weapon->name, "Glock 17");
}

TEST_F(InventoryTest, BuyingFillsTheFirstFreeSlotWithoutTakingItInHand) {
    inv.weapons_inventory[1].reset();
    // Put straight into the slot, which costs no points. The gap in slot 1 then shows that a
    // purchase takes the first free slot instead of going after the last weapon.
    inv.weapons_inventory[2] = std::make_unique<Weapon>(*fixture_table()->find("Mid"), player);
    EXPECT_EQ(inv.add_weapon("Cheap", player), Purchase::bought);
    EXPECT_EQ(names(), (std::vector<std::string>{"Glock 17", "Cheap", "Mid"}));
    // From the 700 left after the pistol, 100 go for the new weapon.
    EXPECT_EQ(inv.points, 600);
    EXPECT_EQ(player.weapon->name, "Glock 17");
    EXPECT_EQ(inv.weapons_inventory[1]->current_ammo, 20);
    EXPECT_EQ(inv.weapons_inventory[1]->magazine, 5);
}

// add_weapon() has four outcomes, and points are taken only for bought and ammo. The rows set the
// points on both sides of each limit.
TEST_F(InventoryTest, OutcomeTable) {
    struct Case {
        const char* what;
        std::vector<const char*> held;  // slots 1 and 2 after the Glock
        int points;
        const char* buy;
        Purchase outcome;
        int points_after;
    };
    // A restock costs 500 whatever the weapon's own price, 100 or 5000. With every slot taken, the
    // points decide between the last two outcomes: 5000 cover the price of 5000 and give full, 100
    // do not and give refused. Full takes nothing, since the charge for an exchange is made by
    // replace_weapon().
    const std::vector<Case> cases = {
        {"free slot, enough", {}, 700, "Mid", Purchase::bought, 500},
        {"free slot, too few", {}, 150, "Mid", Purchase::refused, 150},
        {"restock a cheap one for 500", {"Cheap"}, 700, "Cheap", Purchase::ammo, 200},
        {"restock a dear one for 500", {"Dear"}, 700, "Dear", Purchase::ammo, 200},
        {"restock below 500", {"Cheap"}, 499, "Cheap", Purchase::refused, 499},
        {"restock with every slot taken", {"Cheap", "Mid"}, 500, "Mid", Purchase::ammo, 0},
        {"full, could pay", {"Cheap", "Mid"}, 5000, "Dear", Purchase::full, 5000},
        {"full, could not pay", {"Cheap", "Mid"}, 100, "Dear", Purchase::refused, 100},
        {"unknown name", {}, 700, "Nope", Purchase::refused, 700},
    };
    const auto table = fixture_table();
    for (const Case& c : cases) {
        // A new player for each row, so no slot or points carry over. Each one starts with the
        // pistol in slot 0, and the held weapons go in from slot 1.
        Sound s;
        Player p(0, 0, s, clock, 1.0, table);
        Inventory& i = *p.inventory;
        for (size_t k = 0; k < c.held.size(); ++k)
            i.weapons_inventory[k + 1] = std::make_unique<Weapon>(*table->find(c.held[k]), p);
        // Nearly emptied, so that a restock has something to fill and the new numbers can be told
        // from the old.
        for (auto& w : i.weapons_inventory)
            if (w) w->current_ammo = 0, w->magazine = 1;
        // Set last, because building the player has already charged the pistol against its
        // starting points.
        i.points = c.points;
        EXPECT_EQ(i.add_weapon(c.buy, p), c.outcome) << c.what;
        EXPECT_EQ(i.points, c.points_after) << c.what;
        if (c.outcome == Purchase::ammo) {
            for (auto& w : i.weapons_inventory) {
                // Only the weapon that was paid for is checked, and it must be full again: 20
                // rounds and 5 spares.
                if (!w || w->name != c.buy) continue;
                EXPECT_EQ(w->current_ammo, w->magazine_size) << c.what;
                EXPECT_EQ(w->magazine, 5) << c.what;
            }
        }
    }
}

TEST_F(InventoryTest, ReplaceTakesTheSlotAndTheHand) {
    inv.points = 1000;
    // The price of 5000 is above the 1000 points, so the call fails before it touches the slot or
    // the points.
    EXPECT_FALSE(inv.replace_weapon(0, "Dear", player));
    EXPECT_EQ(names()[0], "Glock 17");
    EXPECT_EQ(inv.points, 1000);

    EXPECT_TRUE(inv.replace_weapon(0, "Mid", player));
    EXPECT_EQ(names()[0], "Mid");
    // Only the price of the new weapon counts, 1000 - 200; nothing comes back for the pistol that
    // was dropped.
    EXPECT_EQ(inv.points, 800);
    EXPECT_EQ(player.weapon, inv.weapons_inventory[0].get());  // never left on the dropped one
    // The 800 points left would pay for this weapon, so it is the slot number that makes the call
    // fail: with three slots the last valid one is 2.
    EXPECT_FALSE(inv.replace_weapon(3, "Cheap", player));      // no such slot
}

TEST_F(InventoryTest, PerkSlots) {
    EXPECT_TRUE(inv.add_perks(2));  // speed: applied at once
    EXPECT_DOUBLE_EQ(player.speed, 3.5);
    EXPECT_TRUE(inv.add_perks(4));
    EXPECT_TRUE(inv.add_perks(1));
    EXPECT_FALSE(inv.add_perks(6));  // three held: no room for a fourth

    // A slot emptied in the middle takes the next perk, but not one already held.
    inv.perks_inventory[0].reset();
    // The slots now hold nothing, 4 and 1. Perk 1 is refused although slot 0 is free, so holding
    // it already counts before the search for room.
    EXPECT_FALSE(inv.add_perks(1));
    EXPECT_FALSE(inv.perks_inventory[0]);
    EXPECT_TRUE(inv.add_perks(6));
    EXPECT_EQ(inv.perks_inventory[0]->id, 6);
}

// The extraction runs on the clock alone: extract() notes the start, here 10000, and
// check_extract() compares. At 14999 it is still running, at 15000 it is done.
TEST_F(InventoryTest, ExtractionCompletesOnceAfterFiveSeconds) {
    EXPECT_FALSE(inv.check_extract());  // idle
    inv.extract(2);
    clock.advance(4999);
    EXPECT_FALSE(inv.check_extract());
    clock.advance(1);
    EXPECT_TRUE(inv.check_extract());
    EXPECT_FALSE(inv._extracting);
    EXPECT_EQ(inv.perks_inventory[0]->id, 2);
    // True comes back once for each extraction, so a caller may use up the heart on that answer
    // without doing it twice.
    EXPECT_FALSE(inv.check_extract());

    // With the perk already held the heart is used up all the same.
    inv.extract(2);
    clock.advance(6000);
    EXPECT_TRUE(inv.check_extract());
    // Slot 1 stayed empty: the perk already held was not stored a second time.
    EXPECT_FALSE(inv.perks_inventory[1]);
}

TEST(WeaponsTable, BrokenTablesAreAssetErrors) {
    test::setup();
    test::TempDir tmp;
    // Each broken table is a good one with a single change, so a failure can only come from that
    // change. Rows are added to the fixture's four because the loader refuses a table without
    // certain weapons, the SPAS-12 among them.
    auto table_with = [](auto change) {
        Weapons_table rows = fixture_rows();
        rows.rows.push_back(row("AK-47", 38, "assault_rifle", 4000));
        rows.rows.push_back(row("SPAS-12", 5, "shotgun", 3000));
        ojson t = json_of(rows);
        change(t);
        return t;
    };
    // A price of 1001 for the starting pistol is one more than the 1000 points a player starts
    // with. The last entry is valid JSON, but an array where an object is needed.
    std::vector<ojson> broken = {
        table_with([](ojson& t) { t.erase("Glock 17"); }),
        table_with([](ojson& t) { t.erase("SPAS-12"); }),
        table_with([](ojson& t) { t["Glock 17"]["price"] = 1001; }),
        table_with([](ojson& t) { t["Mid"].erase("sound"); }),
        table_with([](ojson& t) { t["Mid"]["automatic"] = "yes"; }),
        table_with([](ojson& t) { t["Mid"]["id"] = 999; }),  // no image for it
        ojson::array(),
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        const std::string path =
            tmp.write("weapons" + std::to_string(i) + ".json", broken[i].dump());
        try {
            load_weapons_table(path);
            ADD_FAILURE() << "accepted table " << i;
        } catch (const AssetError& e) {
            // The error names the file at fault. That is the table itself, except for entry 5,
            // whose table is well formed and whose missing image is the one to name.
            EXPECT_NE(std::string(e.what()).find(i == 5 ? "999.png" : path), std::string::npos)
                << e.what();
        }
    }
    // The same table without a change has to load, or the refusals above would prove nothing.
    const std::string good = tmp.write("good.json", table_with([](ojson&) {}).dump());
    EXPECT_NO_THROW(load_weapons_table(good));
}

TEST(DataTables, PowerUpAndPerkTablesAreCheckedOnLoad) {
    test::setup();
    test::TempDir tmp;
    // The rows come without their outer braces, so each case can add its own last row, or none,
    // and close the object itself.
    const std::string hearts =
        R"("1": {"heart": "h_resurrection.png"}, "2": {"heart": "h_speed.png"},
        "3": {"heart": "h_double_damage.png"}, "4": {"heart": "h_resistance.png"})";
    const std::string powerups = R"("1": {"type": "carnage", "image": "carnage.png"},
        "2": {"type": "full_ammo", "image": "full_ammo.png"},
        "3": {"type": "invicible", "image": "invicible.png"})";
    struct Case {
        bool perks;
        std::string text;
        std::string named;  // what the error names
    };
    // Each text breaks one rule: a wrong outer type, a missing row, a field of the wrong type, a
    // missing field or an image that does not exist.
    const std::vector<Case> broken = {
        {false, "[]", "bonus"},
        {false, "{" + powerups + "}", "bonus"},  // no "4"
        {false, "{" + powerups + R"(, "4": {"type": 4, "image": "annihilation.png"}})", "bonus"},
        {false, "{" + powerups + R"(, "4": {"type": "annihilation"}})", "bonus"},
        {false, "{" + powerups + R"(, "4": {"type": "annihilation", "image": "nope.png"}})",
         "nope.png"},
        {true, "{" + hearts + "}", "perks"},  // no "5"
        {true, "{" + hearts + R"(, "5": {"name": "Fourth Weapon Slot"}})", "perks"},
        {true, "{" + hearts + R"(, "5": {"heart": "h_nope.png"}})", "h_nope.png"},
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        const Case& c = broken[i];
        // The file name begins with "perks" or "bonus", so finding that word in the error shows
        // that it names the table. For a missing image the name of the image is expected instead.
        const std::string path = tmp.write(
            std::string(c.perks ? "perks" : "bonus") + std::to_string(i) + ".json", c.text);
        try {
            // The two loaders return different types, and the casts to void give both branches a
            // common one.
            c.perks ? (void)load_perks_table(path) : (void)load_bonus_table(path);
            ADD_FAILURE() << "accepted table " << i;
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos)
                << i << ": " << e.what();
        }
    }
    // Names and icons may be absent, row 6 too; a key that is not a number names no perk. A
    // power-up of an unknown effect loads (its item does nothing).
    const Perks_table perks = load_perks_table(tmp.write(
        "perks_ok.json", "{" + hearts + R"(, "5": {"heart": "h_fourth_weapon.png"}, "x": 1})"));
    // The key "x" is left out without an error, so five rows remain of six keys.
    EXPECT_EQ(perks.rows.size(), 5u);
    EXPECT_FALSE(perks.find(1)->name);
    EXPECT_FALSE(perks.find(6));
    const Bonus_table bonus = load_bonus_table(tmp.write(
        "bonus_ok.json", "{" + powerups + R"(, "4": {"type": "dance", "image": "carnage.png"}})"));
    // Looking up by effect and by key has to lead to the same row.
    EXPECT_EQ(bonus.find_type("dance"), bonus.find("4"));
}

}  // namespace
}  // namespace mirelune
