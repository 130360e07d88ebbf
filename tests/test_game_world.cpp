// The world a game builds from its map: map codes, obstacles, the flash
// frame, and a game constructed on each shipped map.
#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <sstream>

#include "game/game.h"
#include "support/test_support.h"
#include "support/tmx_object.h"

using namespace mirelune;
// Checks that a game gets the right world from its map, first piece by piece and then whole. The
// early tests feed map codes, hand-made map objects and screen sizes straight to the functions
// that turn them into settings, rectangles and an image, so a failure there points at one
// function. The later tests build real games on a fake platform and compare them with what those
// same functions and the loaded map say. Expected map values come from the one table, which is
// itself compared with the tools' file.
MIRELUNE_TEST_ENV();

// A code is accepted only when it matches a table entry exactly. An unknown code, no code at all
// and a code with a path in front all yield the complete "gdt" settings, so a bad code can never
// mix one map's name with another's zoom.
TEST(MapCodes, TableAndFallback) {
    struct Case {
        std::optional<std::string> code;
        std::string loaded;
        int zoom;
        double scale;
        int layer;
    };
    const std::vector<Case> cases = {
        {"gdt", "gdt", 3, 1.0, 10},        {"dotb", "dotb", 2, 2.0, 19},
        {"jnt", "jnt", 2, 2.0, 20},        {"xyz", "gdt", 3, 1.0, 10},
        {std::nullopt, "gdt", 3, 1.0, 10}, {"../dotb", "gdt", 3, 1.0, 10},
    };
    for (const Case& c : cases) {
        const MapInfo info = map_info(c.code);
        EXPECT_EQ(info.code, c.loaded) << c.code.value_or("(none)");
        EXPECT_EQ(info.zoom, c.zoom);
        EXPECT_DOUBLE_EQ(info.sprite_scale, c.scale);
        EXPECT_EQ(info.player_layer, c.layer);
    }
}

// The scripts and the map generator read tools/maps.tsv: it must say what the game's table says.
TEST(MapCodes, ToolsFileMatchesTheTable) {
    std::ifstream in(std::string(MIRELUNE_SOURCE_DIR) + "/tools/maps.tsv");
    ASSERT_TRUE(in) << "tools/maps.tsv";
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') rows.push_back(line);
    // Equal sizes are asserted first because the loop indexes both lists with the same counter; a
    // shorter table would be read past its end.
    ASSERT_EQ(rows.size(), MAP_TABLE.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const MapRow& r = MAP_TABLE[i];
        std::ostringstream expected;
        // Fixed notation with one decimal makes a scale of 1.0 print as "1.0"; the stream's
        // default would print "1" and the row would differ from the file. Row order counts too,
        // since row i is compared with entry i.
        expected << r.code << '\t' << r.name << '\t' << r.zoom << '\t' << std::fixed
                 << std::setprecision(1) << r.sprite_scale << '\t' << r.player_layer;
        EXPECT_EQ(rows[i], expected.str());
    }
    EXPECT_NE(find_map(DEFAULT_MAP), nullptr);
}

TEST(MapObstaclesTest, WallsAndBuyZonesInFileOrder) {
    const auto object = [](const std::string& type, double x, double y, double w, double h) {
        return test::tmx_object("", type, x, y, w, h);
    };
    TmxObject crate = object("buy_zone", 100.5, 40, 20, 10);
    TmxProperty weapons;
    weapons.type = TmxProperty::Type::Int;
    weapons.int_value = 31;
    crate.properties.emplace_back("weapons", weapons);
    const std::vector<TmxObject> objects = {
        object("collision", 0.9, 2.5, 16.7, 8), crate, object("spawners", 5, 5, 0, 0),
        object("buy_zone", 10, 10, 4, 4), object("collision", 64, 64, 32, 16)};
    const MapObstacles got = collect_map_obstacles(objects);
    ASSERT_EQ(got.walls.size(), 2u);
    // Each number is cut to its whole part on its own: 0.9, 2.5, 16.7, 8 become 0, 2, 16, 8.
    // Adding before cutting would give a right edge of 17 (0.9 + 16.7 = 17.6) instead of 16.
    EXPECT_EQ(got.walls[0], Rect(0, 2, 16, 8));
    EXPECT_EQ(got.walls[1], Rect(64, 64, 32, 16));
    ASSERT_EQ(got.buy_zone.size(), 2u);
    // The first rectangle reaches past the crate by 2 on the left and top and by 4 on the right
    // and bottom: 100 - 2 = 98, 40 - 2 = 38, 20 + 6 = 26, 10 + 6 = 16. The collision rectangle
    // keeps the crate's own size, and the two lists share their indexes.
    EXPECT_EQ(got.buy_zone[0].rect, Rect(98, 38, 26, 16));
    EXPECT_EQ(got.buy_zone_collid[0], Rect(100, 40, 20, 10));
    EXPECT_EQ(got.buy_zone[0].weapon_id(), 31);
    // A crate without "weapons" still blocks but sells nothing.
    EXPECT_EQ(got.buy_zone[1].weapon_id(), std::nullopt);
    EXPECT_TRUE(got.buy_zone[1].properties.empty());
    EXPECT_EQ(got.buy_zone_collid[1], Rect(10, 10, 4, 4));
}

// The crate's purchase and the tutorial's highlight read "weapons" alike, whatever
// type the map gave it: the highlighted crate is the one that sells the Uzi.
TEST(MapObstaclesTest, BuyZoneAndTutorialReadTheWeaponsPropertyAlike) {
    struct Case {
        const char* what;
        TmxProperty::Type type;
        std::string text;
        int64_t i;
        double f;
        std::optional<int> id;
    };
    using T = TmxProperty::Type;
    // The rows set the text, integer and float fields apart, so reading the wrong field for a type
    // shows up: the whole float has 0 as its integer. The last row holds 2^40, which must be
    // refused and not cut down to fit an int.
    const Case table[] = {
        {"int", T::Int, "31", 31, 31, 31},
        {"whole float", T::Float, "31", 0, 31.0, 31},
        {"untyped text", T::String, "31", 0, 0, 31},
        {"text with more", T::String, "31x", 0, 0, std::nullopt},
        {"fraction", T::Float, "31.5", 0, 31.5, std::nullopt},
        {"bool", T::Bool, "true", 1, 1, std::nullopt},
        {"other weapon", T::Int, "1", 1, 1, 1},
        {"beyond int", T::Int, "", int64_t(1) << 40, 0, std::nullopt},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        TmxProperty p;
        p.type = c.type;
        p.text = c.text;
        p.int_value = c.i;
        p.float_value = c.f;
        BuyZone zone{Rect(0, 0, 10, 10), {{"weapons", p}}};
        EXPECT_EQ(zone.weapon_id(), c.id);
        // An empty id compares unequal to any number, so for the refused rows the tutorial has to
        // answer false.
        EXPECT_EQ(Tutorial::sells_uzi(zone.properties), c.id == Tutorial::UZI_ID);
    }
}

// The bands are 80 pixels thick, and both sides of each edge are probed. At 1280 by 720 the bottom
// band starts at row 640 with row 639 clear, and the right band starts at column 1200 with column
// 1199 clear.
TEST(DamageFlash, FourRedBandsOverTransparentBlack) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        const Image flash = build_damage_flash(w, h);
        ASSERT_EQ(flash.width(), w);
        ASSERT_EQ(flash.height(), h);
        // Black is the colour key, so the black middle is skipped when the image is drawn and the
        // scene stays visible there.
        EXPECT_EQ(flash.colorkey(), Color(0, 0, 0));
        EXPECT_EQ(flash.get_at(w / 2, 0), Color(220, 0, 0));
        EXPECT_EQ(flash.get_at(w / 2, 79), Color(220, 0, 0));
        EXPECT_EQ(flash.get_at(w / 2, 80), Color(0, 0, 0));
        EXPECT_EQ(flash.get_at(w / 2, h - 81), Color(0, 0, 0));
        EXPECT_EQ(flash.get_at(w / 2, h - 80), Color(220, 0, 0));
        EXPECT_EQ(flash.get_at(79, h / 2), Color(220, 0, 0));
        EXPECT_EQ(flash.get_at(80, h / 2), Color(0, 0, 0));
        EXPECT_EQ(flash.get_at(w - 80, h / 2), Color(220, 0, 0));
        EXPECT_EQ(flash.get_at(w - 81, h / 2), Color(0, 0, 0));
    }
}

class ShippedMap : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedMap, GameIsBuiltReadyToRun) {
    // Declared before the game so that it is destroyed after it.
    test::FakePlatform fake;
    Game game(1280, 720, GetParam());
    const MapInfo info = map_info(GetParam());
    EXPECT_EQ(game.screen_width, 1280);
    EXPECT_EQ(game.screen_height, 720);
    EXPECT_EQ(game.map_renderer->zoom(), info.zoom);
    EXPECT_EQ(game.group->default_layer(), info.player_layer);
    EXPECT_EQ(game.round.round, 1);
    EXPECT_TRUE(game.zombies->zombies.empty());  // the first wave comes with the first frame
    EXPECT_GE(game.zombies->spawners.size(), 4u);
    EXPECT_FALSE(game.world->walls.empty());
    EXPECT_EQ(game.world->buy_zone.size(), game.world->buy_zone_collid.size());
    // The player has to be the group's first sprite; the test compares the pointers themselves,
    // not just equal contents.
    ASSERT_EQ(game.group->sprites().front().get(), game.player.get());
    const TmxObject* start = game.tmx->find_object_by_name("player");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(game.player->position, (Vec2{start->x, start->y}));
    EXPECT_DOUBLE_EQ(game.player->sprite_scale, info.sprite_scale);
    EXPECT_EQ(game.player->health, 100);
    EXPECT_EQ(game._prev_health, 100);
    ASSERT_NE(game.player->weapon, nullptr);
    EXPECT_EQ(game.player->weapon->name, "Glock 17");
    // The tool's position must be exactly one of the map's spots, so the coordinates are compared
    // without tolerance.
    bool tool_is_a_spot = false;
    for (const TmxObject& t : game.world->tool_spawner)
        tool_is_a_spot |= t.x == game.tool_position.x && t.y == game.tool_position.y;
    EXPECT_TRUE(tool_is_a_spot);
    EXPECT_EQ(game._flash_surf.width(), 1280);
    EXPECT_EQ(game._hud_slot_perk.width(), 44);
    EXPECT_EQ(game._hud_tool_img.width(), 38);
    for (int id = 1; id <= 5; ++id) EXPECT_TRUE(game._perk_images.count(id)) << id;
    EXPECT_TRUE(game.tutorial.is_active());
    EXPECT_EQ(game.next_screen, 1);
    EXPECT_TRUE(game.running);

    // One frame brings the first wave of 6 zombies; with the player the group then holds 7
    // sprites.
    game.frame();
    EXPECT_EQ(game.zombies->zombies.size(), 6u);
    EXPECT_EQ(game.group->size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(All, ShippedMap, ::testing::Values("gdt", "dotb", "jnt"));

TEST(ExtractorSpot, EachToolSpotIsChosen) {
    test::FakePlatform fake;
    // Counts how often each position comes up over forty separately built games. At least two
    // different ones must appear; if two spots were equally likely, forty equal draws would have a
    // chance of about one in 2^39.
    std::map<std::pair<double, double>, int> seen;
    for (int i = 0; i < 40; ++i) {
        Game game(1280, 720, "gdt");
        ++seen[{game.tool_position.x, game.tool_position.y}];
        // The spots are known only once a game exists, so the first one built confirms that there
        // are at least two to choose from.
        if (i == 0) {
            ASSERT_GE(game.world->tool_spawner.size(), 2u);
        }
    }
    EXPECT_GE(seen.size(), 2u);
}
