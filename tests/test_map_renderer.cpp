// The tile-map renderer (view, zoom, baked layers, opacity, chunk seams) and
// the sprite group (order, membership, drawing among the layers), checked on
// the pixels of the software renderer.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/map_renderer.h"
#include "engine/tmx.h"
#include "tests/support/test_support.h"

MIRELUNE_TEST_ENV();

using namespace mirelune;
using mirelune::test::ColorNear;

namespace {

constexpr int T = 8;  // tile size in map pixels
const Color RED(255, 0, 0), GREEN(0, 255, 0), BLUE(0, 0, 255), BLACK(0, 0, 0), YELLOW(255, 255, 0),
    MAGENTA(255, 0, 255), CYAN(0, 255, 255);

// gids of the fixture tile sets
enum : uint32_t { G_RED = 1, G_GREEN, G_BLUE, G_HALF_WHITE, G_SPLIT, G_TALL = 10, G_WIDE };

void save(SDL_Surface* s, const std::string& path) {
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

void fill(SDL_Surface* s, int x, int y, int w, int h, Color c) {
    SDL_Rect r{x, y, w, h};
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
}

SDL_Surface* surface(int w, int h) {
    return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
}

// Tile sets: a sheet (red, green, blue, white at alpha 128, left red | right
// green) and two oversized collection tiles (8 x 16 yellow over cyan, 16 x 8 magenta).
void write_tiles(const test::TempDir& dir) {
    SDL_Surface* sheet = surface(5 * T, T);
    fill(sheet, 0, 0, T, T, RED);
    fill(sheet, T, 0, T, T, GREEN);
    fill(sheet, 2 * T, 0, T, T, BLUE);
    fill(sheet, 3 * T, 0, T, T, Color(255, 255, 255, 128));
    fill(sheet, 4 * T, 0, T / 2, T, RED);
    fill(sheet, 4 * T + T / 2, 0, T / 2, T, GREEN);
    save(sheet, dir.file("sheet.png"));
    SDL_Surface* tall = surface(T, 2 * T);
    fill(tall, 0, 0, T, T, YELLOW);
    fill(tall, 0, T, T, T, CYAN);
    save(tall, dir.file("tall.png"));
    SDL_Surface* wide = surface(2 * T, T);
    fill(wide, 0, 0, 2 * T, T, MAGENTA);
    save(wide, dir.file("wide.png"));
}

struct Layer {
    std::string attrs;                            // extra attributes (visible, opacity, offsetx...)
    uint32_t fill = 0;                            // every cell
    std::vector<std::pair<int, uint32_t>> cells;  // (index, gid) over the fill
};

std::string write_map(const test::TempDir& dir, int w, int h, const std::vector<Layer>& layers) {
    write_tiles(dir);
    std::string xml =
        "<?xml version=\"1.0\"?>\n<map version=\"1.10\" orientation=\"orthogonal\" "
        "renderorder=\"right-down\" width=\"" +
        std::to_string(w) + "\" height=\"" + std::to_string(h) +
        "\" tilewidth=\"8\" tileheight=\"8\">\n"
        "<tileset firstgid=\"1\" name=\"sheet\" tilewidth=\"8\" tileheight=\"8\" "
        "tilecount=\"5\" columns=\"5\"><image source=\"sheet.png\"/></tileset>\n"
        "<tileset firstgid=\"10\" name=\"big\" tilewidth=\"16\" tileheight=\"16\" "
        "tilecount=\"2\" columns=\"0\"><tile id=\"0\"><image source=\"tall.png\"/>"
        "</tile><tile id=\"1\"><image source=\"wide.png\"/></tile></tileset>\n";
    for (size_t i = 0; i < layers.size(); ++i) {
        std::vector<uint32_t> g(size_t(w) * h, layers[i].fill);
        for (auto [at, gid] : layers[i].cells) g[at] = gid;
        xml += "<layer name=\"l" + std::to_string(i) + "\" width=\"" + std::to_string(w) +
               "\" height=\"" + std::to_string(h) + "\"" + layers[i].attrs +
               "><data encoding=\"csv\">";
        for (size_t k = 0; k < g.size(); ++k) xml += (k ? "," : "") + std::to_string(g[k]);
        xml += "</data></layer>\n";
    }
    return dir.write("map.tmx", xml + "</map>\n");
}

// A 320 x 240 map-pixel map with nothing painted.
TmxImageMap plain_map(const test::TempDir& dir, int w = 40, int h = 30) {
    return TmxImageMap::load(write_map(dir, w, h, {Layer{"", G_RED, {}}}));
}

TEST(MapRendererView, HeldInsideTheMapOrCentredWhenSmaller) {
    test::TempDir dir;
    const TmxImageMap map = plain_map(dir);  // 320 x 240
    struct Case {
        int sw, sh, zoom;
        double cx, cy;
        Rect view;
    } cases[] = {
        {200, 100, 1, 160, 120, Rect(60, 70, 200, 100)},
        {200, 100, 1, 0, 0, Rect(0, 0, 200, 100)},
        {200, 100, 1, 1000, 1000, Rect(120, 140, 200, 100)},
        {200, 100, 2, 10, 10, Rect(0, 0, 100, 50)},
        {200, 100, 2, 100.9, 60.2, Rect(50, 35, 100, 50)},
        {1280, 720, 3, 160, 120, Rect(-53, 0, 426, 240)},  // narrower: centred; height held
        {800, 600, 1, 0, 0, Rect(-240, -180, 800, 600)},   // smaller map: centred
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.sw << "x" << c.sh << " zoom " << c.zoom << " at " << c.cx << "," << c.cy);
        MapRenderer r(map, c.sw, c.sh);
        r.set_zoom(c.zoom);
        r.center(c.cx, c.cy);
        EXPECT_EQ(r.view(), c.view);
    }
    MapRenderer r(map, 200, 100);
    r.set_zoom(3);
    r.center(100, 100);
    const Rect v = r.view();
    EXPECT_EQ(r.to_screen(v.x + 10.9, v.y + 0.5), std::make_pair(32, 1));  // truncated
    EXPECT_EQ(r.to_screen(v.x - 1, v.y), std::make_pair(-3, 0));
    r.set_zoom(0);
    EXPECT_EQ(r.zoom(), 1);
}

class MapRendererDraw : public ::testing::Test {
  protected:
    test::TempDir dir;
    Canvas* canvas = nullptr;
    void SetUp() override { canvas = &test::open_canvas(160, 120); }
    Color px(int x, int y) { return canvas->read_pixel(x, y); }

    // A 4 x 4 sprite of one colour at (x, y); its picture is in `pictures`.
    std::map<const Sprite*, Image> pictures;
    std::shared_ptr<Sprite> square(double x, double y, Color c) {
        auto s = std::make_shared<Sprite>();
        Image& image = pictures[s.get()] = Image::create(4, 4, false);
        image.fill(c);
        s->width = s->height = 4;
        s->position = {x, y};
        s->sync_rect();
        return s;
    }
};

TEST_F(MapRendererDraw, LayersInOrderZoomedWithVisibilityAndOpacity) {
    const int W = 40;
    const TmxImageMap map = TmxImageMap::load(write_map(
        dir, W, 30,
        {Layer{"", G_RED, {}},
         Layer{"", 0, {{1 * W + 2, G_GREEN}, {1 * W + 4, TMX_FLIP_H | G_SPLIT}}},
         Layer{" visible=\"0\"", G_BLUE, {}},
         Layer{" opacity=\"0.5\"", 0, {{1 * W + 3, G_BLUE}, {3 * W + 3, G_HALF_WHITE}}}}));
    MapRenderer r(map, 160, 120);
    r.set_zoom(2);
    r.center(0, 0);  // view (0, 0, 80, 60)
    ASSERT_EQ(r.tile_layer_count(), 4);
    canvas->fill(BLACK);
    r.draw_layers(*canvas, 0, 99);  // clipped to the stack
    EXPECT_EQ(px(0, 0), RED);
    EXPECT_EQ(px(159, 119), RED);  // the hidden blue layer is not drawn
    // Cell (2, 1) spans screen x 32..47, y 16..31 at zoom 2.
    EXPECT_EQ(px(31, 17), RED);
    EXPECT_EQ(px(32, 16), GREEN);
    EXPECT_EQ(px(47, 31), GREEN);
    EXPECT_EQ(px(48, 17), px(50, 30));
    EXPECT_TRUE(ColorNear(px(50, 20), Color(128, 0, 127)));  // blue at opacity 0.5 over red
    // A mirrored split tile: green left, red right.
    EXPECT_EQ(px(65, 20), GREEN);
    EXPECT_EQ(px(78, 20), RED);
    // White at alpha 128, then layer opacity 0.5: a quarter white over red.
    EXPECT_TRUE(ColorNear(px(50, 52), Color(255, 64, 64), 3));

    // Scrolled: view.left 5 moves the green cell 10 screen pixels to the left.
    r.center(45, 30);
    ASSERT_EQ(r.view().x, 5);
    canvas->fill(BLACK);
    r.draw_layers(*canvas, 0, 3);
    EXPECT_EQ(px(21, 20), RED);
    EXPECT_EQ(px(22, 20), GREEN);

    // The top layer alone over black: a translucent layer keeps its colour
    // (no darkening from being composed onto a transparent bake).
    canvas->fill(BLACK);
    r.center(0, 0);
    r.draw_layers(*canvas, 3, 3);
    EXPECT_TRUE(ColorNear(px(50, 20), Color(0, 0, 128)));
    EXPECT_TRUE(ColorNear(px(50, 52), Color(64, 64, 64), 3));
    EXPECT_EQ(px(0, 0), BLACK);
    r.draw_layers(*canvas, 2, 1);  // empty range: nothing
    EXPECT_EQ(px(0, 0), BLACK);
}

TEST_F(MapRendererDraw, OversizedTilesAcrossChunkSeamsAndOffsets) {
    // 1280 map pixels wide: two bake chunks side by side.
    const int W = 160, H = 10;
    const TmxImageMap map = TmxImageMap::load(write_map(
        dir, W, H,
        {Layer{"", 0, {{5 * W + 127, G_WIDE}, {5 * W + 131, G_TALL}, {2 * W + 126, G_GREEN}}},
         Layer{" offsetx=\"4\" offsety=\"-8\"", 0, {{8 * W + 130, G_BLUE}}}}));
    MapRenderer r(map, 160, 80);
    r.center(1024, 40);  // zoom 1: view (944, 0, 160, 80) with the seam at screen x 80
    ASSERT_EQ(r.view().x, 944);
    canvas->fill(BLACK);
    r.draw_layers(*canvas, 0, 1);
    const int sx = 1024 - 944;
    // The wide tile of cell (127, 5) covers map x 1016..1031, y 40..47: across the seam.
    EXPECT_EQ(px(sx - 8, 44), MAGENTA);
    EXPECT_EQ(px(sx + 7, 44), MAGENTA);
    EXPECT_EQ(px(sx + 8, 44), BLACK);
    // The tall tile of cell (131, 5) sits on its cell's bottom: yellow above in row 4.
    EXPECT_EQ(px(1048 - 944, 36), YELLOW);
    EXPECT_EQ(px(1048 - 944, 44), CYAN);
    EXPECT_EQ(px(1048 - 944, 52), BLACK);
    EXPECT_EQ(px(1008 - 944 + 3, 19), GREEN);
    // Layer offset (4, -8): cell (130, 8), normally at (1040, 64), is drawn at (1044, 56).
    EXPECT_EQ(px(1044 - 944, 56), BLUE);
    EXPECT_EQ(px(1043 - 944, 56), BLACK);
    EXPECT_EQ(px(1044 - 944, 64), BLACK);
}

// A map far larger than the chunks kept: walked over end to end, every part shows its own
// tiles (dropped chunks come back as they were), and the textures held stay bounded. With
// the worker, once walking without a pause (the chunks in view made here, the worker's
// copies of them dropped) and once giving the worker time between steps (its chunks drawn).
TEST_F(MapRendererDraw, ChunksMadeOnFirstSightOrAheadAndDroppedBeyondABound) {
    const int W = 640, H = 640;  // 5120 x 5120 map pixels
    Layer l{"", 0, {}};
    const uint32_t kinds[3] = {G_RED, G_GREEN, G_BLUE};
    const Color colours[3] = {RED, GREEN, BLUE};
    // One colour per 256-pixel square, so that a wrong or stale chunk shows.
    for (int row = 0; row < H; ++row)
        for (int col = 0; col < W; ++col)
            l.cells.push_back({row * W + col, kinds[(col / 32 + row / 32 * 2) % 3]});
    const TmxImageMap map = TmxImageMap::load(write_map(dir, W, H, {l}));
    const auto expected = [&](int x, int y) { return colours[(x / 256 + y / 256 * 2) % 3]; };
    struct Case {
        Chunk_making making;
        bool pause;
    } cases[] = {{Chunk_making::first_sight, false},
                 {Chunk_making::worker, false},
                 {Chunk_making::worker, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "worker " << (c.making == Chunk_making::worker) << " pause " << c.pause);
        MapRenderer r(map, 160, 120, c.making);
        size_t most_textures = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int y = 128; y < H * T; y += 256)
                for (int x = 128; x < W * T; x += (c.pause ? 1024 : 256)) {
                    r.center(x, y);
                    canvas->fill(BLACK);
                    r.draw_layers(*canvas, 0, 0);
                    const Rect v = r.view();
                    ASSERT_EQ(px(x - v.x, y - v.y), expected(x, y))
                        << x << "," << y << " pass " << pass;
                    ASSERT_EQ(px(0, 0), expected(v.x, v.y)) << x << "," << y << " pass " << pass;
                    most_textures = std::max(most_textures, canvas->texture_cache_size());
                    if (!c.pause) continue;
                    // The chunk to the right, asked of the worker by this frame, then drawn.
                    // A loaded machine (a sanitizer run) needs more than a frame's time for it.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    r.center(x + 256, y);
                    canvas->fill(BLACK);
                    r.draw_layers(*canvas, 0, 0);
                    ASSERT_EQ(px(x + 256 - r.view().x, y - r.view().y), expected(x + 256, y));
                }
        // 400 chunks in all; far fewer textures at any time.
        EXPECT_LT(most_textures, 300u);
        if (c.making == Chunk_making::first_sight) {
            EXPECT_EQ(r.chunks_from_worker(), 0u);
        }
        if (c.pause) {
            EXPECT_GT(r.chunks_from_worker(), 100u);
        }
    }
}

TEST_F(MapRendererDraw, InfiniteMapWithNegativeChunks) {
    write_tiles(dir);
    std::string chunk = "<chunk x=\"-16\" y=\"-16\" width=\"16\" height=\"16\">";
    for (int i = 0; i < 256; ++i) chunk += std::string(i ? "," : "") + (i == 0 ? "2" : "1");
    chunk += "</chunk>";
    const TmxImageMap map = TmxImageMap::load(dir.write(
        "inf.tmx",
        "<map orientation=\"orthogonal\" width=\"10\" height=\"10\" tilewidth=\"8\" "
        "tileheight=\"8\" infinite=\"1\"><tileset firstgid=\"1\" name=\"s\" tilewidth=\"8\" "
        "tileheight=\"8\"><image source=\"sheet.png\"/></tileset><layer name=\"l\" width=\"10\" "
        "height=\"10\"><data encoding=\"csv\">" +
            chunk + "</data></layer></map>"));
    MapRenderer r(map, 64, 64);
    EXPECT_EQ(r.map_pixel_left(), -128);
    EXPECT_EQ(r.map_pixel_top(), -128);
    r.center(-1000, -1000);
    EXPECT_EQ(r.view(), Rect(-128, -128, 64, 64));
    canvas->fill(BLACK);
    r.draw_layers(*canvas, 0, 0);
    EXPECT_EQ(px(0, 0), GREEN);  // cell (-16, -16)
    EXPECT_EQ(px(8, 0), RED);
}

// --- sprite group ------------------------------------------------------------

struct Probe : Sprite {
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::function<void()> on_update;
    void update() override {
        if (log) log->push_back(name);
        if (on_update) on_update();
    }
};

std::shared_ptr<Probe> probe(const std::string& name, std::vector<std::string>* log) {
    auto p = std::make_shared<Probe>();
    p->name = name;
    p->log = log;
    return p;
}

TEST(SpriteGroupMembers, InsertionOrderAddRemoveAndUpdate) {
    test::TempDir dir;
    const TmxImageMap map = plain_map(dir);
    MapRenderer r(map, 100, 100);
    SpriteGroup g(r, 0);
    std::vector<std::string> log;
    auto a = probe("a", &log), b = probe("b", &log), c = probe("c", &log);
    g.add(a);
    g.add(b);
    g.add(c);
    g.add(a);  // already in: stays first
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g.sprites()[0], a);
    g.remove(a.get());
    EXPECT_FALSE(g.has(a.get()));
    g.add(a);  // back, at the end
    EXPECT_EQ(g.sprites().back(), a);
    EXPECT_TRUE(g.has(a.get()));

    // b removes c during the update: c is skipped; b adds d, which waits for the next update.
    auto d = probe("d", &log);
    b->on_update = [&] {
        g.remove(c.get());
        g.add(d);
    };
    g.update();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
    log.clear();
    b->on_update = nullptr;
    g.update();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "d"}));
    g.remove(c.get());  // not a member: nothing happens
    EXPECT_EQ(g.size(), 3u);
    g.clear();
    EXPECT_EQ(g.size(), 0u);
    EXPECT_FALSE(g.has(b.get()));
}

TEST_F(MapRendererDraw, SpritesDrawnZoomedBetweenTheLayersBelowAndAbove) {
    const int W = 40;
    const TmxImageMap map =
        TmxImageMap::load(write_map(dir, W, 30,
                                    {Layer{"", G_RED, {}}, Layer{"", 0, {{1 * W + 2, G_GREEN}}},
                                     Layer{"", 0, {{1 * W + 4, G_HALF_WHITE}}}}));
    MapRenderer r(map, 160, 120);
    r.set_zoom(2);
    r.center(0, 0);
    SpriteGroup g(r, 1);  // layers 0 and 1 below the sprites, layer 2 above
    g.set_pictures([&](const Sprite& s) { return &pictures.at(&s); });
    auto over_green = square(16.7, 8.2, YELLOW);  // rect at (16, 8): on the green cell
    auto under_top = square(32, 8, YELLOW);       // under the translucent top tile
    auto later = square(18, 10, BLUE);            // added later: drawn over the first
    g.add(over_green);
    g.add(under_top);
    g.add(later);
    canvas->fill(BLACK);
    g.draw(*canvas);
    EXPECT_EQ(px(31, 16), RED);
    EXPECT_EQ(px(32, 16), YELLOW);  // (16 - 0) * 2: the truncated rect, zoomed
    EXPECT_EQ(px(35, 19), YELLOW);
    EXPECT_EQ(px(40, 20), BLUE);
    EXPECT_EQ(px(43, 27), BLUE);
    EXPECT_EQ(px(44, 16), GREEN);
    EXPECT_TRUE(ColorNear(px(65, 17), Color(255, 255, 128)));  // white at 128 over yellow
    EXPECT_TRUE(ColorNear(px(72, 17), Color(255, 128, 128)));  // over the ground beside it
}

TEST_F(MapRendererDraw, SeenThroughSpritesShowFaintlyUnderTheLayersAbove) {
    const int W = 40;
    // An opaque canopy tile above the sprites' layer at cell (4, 1).
    const TmxImageMap map = TmxImageMap::load(
        write_map(dir, W, 30, {Layer{"", G_RED, {}}, Layer{"", 0, {{1 * W + 4, G_GREEN}}}}));
    MapRenderer r(map, 160, 120);
    r.set_zoom(2);
    r.center(0, 0);
    SpriteGroup g(r, 0);
    g.set_pictures([&](const Sprite& s) { return &pictures.at(&s); });
    const auto sprite = [&](double x, double y, Color c) {
        auto s = square(x, y, c);
        g.add(s);
        return s;
    };
    auto player = sprite(32, 8, BLUE);    // under the canopy
    auto zombie = sprite(36, 8, YELLOW);  // under it too, not seen through
    auto open = sprite(8, 8, BLUE);       // in the open
    g.set_seen_through([&](const Sprite& s) { return &s != zombie.get(); });
    for (int pass = 0; pass < 2; ++pass) {  // the second from the faint copies kept
        SCOPED_TRACE(pass);
        canvas->fill(BLACK);
        g.draw(*canvas);
        const int a = SpriteGroup::SEEN_THROUGH_ALPHA;
        EXPECT_TRUE(ColorNear(px(65, 17), Color(0, 255 - a, a)));  // blue at 110 over green
        EXPECT_EQ(px(73, 17), GREEN);                              // the zombie stays hidden
        EXPECT_EQ(px(17, 17), BLUE);  // uncovered: the faint copy lands on his own colour
    }
}

}  // namespace
