// The world below the screens, built from a map with no window, renderer or sound: its world
// model, its generator and its clock.
#include <gtest/gtest.h>

#include "engine/errors.h"
#include "engine/paths.h"
#include "engine/tmx.h"
#include "support/test_support.h"
#include "support/tmx_object.h"
#include "world/world.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

using test::tmx_object;

// A 10 x 8 map of 16-pixel tiles: one wall, one crate, two spawn points, two extractor spots.
TmxMap small_map() {
    TmxMap m;
    m.width = 10;
    m.height = 8;
    m.tilewidth = m.tileheight = 16;
    m.objects = {tmx_object("", "collision", 32, 32, 16, 48),
                 tmx_object("", "spawners", 120, 16),
                 tmx_object("tool", "", 100, 100),
                 tmx_object("", "buy_zone", 80, 80, 20, 10),
                 tmx_object("", "spawners", 140, 90),
                 tmx_object("tool", "", 20, 110)};
    return m;
}

TEST(World, TheMapsWorldModelComesFromItsObjects) {
    World w(small_map(), "small.tmx", 1);
    EXPECT_EQ(w.bounds, Rect(0, 0, 160, 128));
    EXPECT_EQ(w.walls, (std::vector<Rect>{Rect(32, 32, 16, 48)}));
    EXPECT_EQ(w.buy_zone_collid, (std::vector<Rect>{Rect(80, 80, 20, 10)}));
    ASSERT_EQ(w.buy_zone.size(), 1u);
    EXPECT_EQ(w.buy_zone[0].rect, Rect(78, 78, 26, 16));
    EXPECT_EQ(w.spawners, (std::vector<Vec2>{{120, 16}, {140, 90}}));
    ASSERT_EQ(w.tool_spawner.size(), 2u);
    EXPECT_DOUBLE_EQ(w.tool_spawner[1].x, 20);
    // The grid and the footing know the wall: its cells are blocked, feet on it are not free.
    EXPECT_EQ(w.nav.cols, 10);
    EXPECT_FALSE(w.nav.is_free(2, 3));
    EXPECT_TRUE(w.nav.is_free(8, 6));
    EXPECT_FALSE(w.footing.is_free(Rect(34, 40, 8, 8)));
    EXPECT_TRUE(w.footing.is_free(Rect(120, 100, 8, 8)));
    EXPECT_FALSE(w.footing.is_free(Rect(155, 100, 8, 8))) << "feet beyond the map's edge";
}

TEST(World, AMapWithoutAnExtractorSpotIsRefusedByName) {
    TmxMap m = small_map();
    std::erase_if(m.objects, [](const TmxObject& o) { return o.name == "tool"; });
    try {
        World w(m, "assets/map/x/map.tmx", 1);
        FAIL() << "a map with no \"tool\" object was taken";
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("assets/map/x/map.tmx"), std::string::npos);
    }
}

TEST(World, ItsGeneratorFollowsItsSeedAndItsClockStartsAtTickZero) {
    World a(small_map(), "small.tmx", 42), b(small_map(), "small.tmx", 42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.rng.randint(1, 1000), b.rng.randint(1, 1000));
    EXPECT_EQ(a.now_ms(), 0);
    for (int i = 0; i < 300; ++i) a.clock.advance();
    EXPECT_EQ(a.now_ms(), 5000);
}

TEST(World, EveryShippedMapBuildsAWorld) {
    for (const char* code : {"gdt", "dotb", "jnt"}) {
        const std::string path = game_path(std::string("assets/map/") + code + "/map.tmx");
        const TmxImageMap map = TmxImageMap::load(path);
        World w(map, path, 7);
        EXPECT_FALSE(w.walls.empty()) << code;
        EXPECT_FALSE(w.buy_zone.empty()) << code;
        EXPECT_FALSE(w.spawners.empty()) << code;
        EXPECT_FALSE(w.tool_spawner.empty()) << code;
        EXPECT_EQ(w.bounds.w, map.width * map.tilewidth) << code;
    }
}

}  // namespace
