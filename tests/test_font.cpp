/*
 * Checks how text becomes images: opening a font file or falling back to the default font,
 * rendering with or without a background or a dark edge, and keeping rendered texts in a
 * TextCache. The rendering tests read single pixels back, while the cache tests compare image ids,
 * so that a hit means the very same image and not just an equal one. The later cache tests push it
 * past its entry and byte bounds, and let fonts die while it lives on.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/errors.h"
#include "engine/font.h"
#include "engine/paths.h"
#include "tests/support/test_support.h"

MIRELUNE_TEST_ENV();

using mirelune::AssetError;
using mirelune::Color;
using mirelune::Font;
using mirelune::Image;
using mirelune::TextCache;

namespace {
const Color kWhite(255, 255, 255);

std::string rubik() {
    return mirelune::game_path("assets/font/rubik.ttf");
}
}  // namespace

TEST(FontLoad, GameFontDefaultFontAndFallback) {
    Font f = Font::load(rubik(), 24);
    ASSERT_TRUE(f);
    EXPECT_EQ(f.size(), 24);
    EXPECT_GT(f.line_height(), 20);

    const std::string missing = mirelune::game_path("assets/font/none.ttf");
    try {
        Font::load(missing, 24);
        // Reached only if load returns without throwing. It records a failure without leaving the
        // test, so the checks below still run.
        ADD_FAILURE() << "no error";
    } catch (const AssetError& e) {
        EXPECT_EQ(e.file(), missing);
        EXPECT_NE(std::string(e.what()).find("none.ttf"), std::string::npos);
    }
    EXPECT_FALSE(Font::try_load(missing, 24));

    Font fallback = Font::load_or_default(missing, 30);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback.size(), 30);
    EXPECT_EQ(fallback.id(), Font::default_font(30).id()) << "the default font at that size";
    // A file that opens must not give the default font, or the fallback would be hiding every
    // successful load.
    EXPECT_NE(Font::load_or_default(rubik(), 30).id(), fallback.id());
}

TEST(FontRender, AntiAliasedOnTransparentOrSolidBackground) {
    Font f = Font::default_font(28);
    const auto [w, h] = f.text_size("Round 12");
    Image text = f.render("Round 12", kWhite);
    ASSERT_TRUE(text);
    EXPECT_EQ(text.width(), w);
    EXPECT_EQ(text.height(), h);
    // Each pixel falls into exactly one of the three counts, as a comparison adds 0 or 1.
    int clear = 0, solid = 0, partial = 0;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x) {
            const uint8_t a = text.get_at(x, y).a;
            clear += a == 0;
            solid += a == 255;
            partial += a > 0 && a < 255;
        }
    EXPECT_GT(clear, 0);
    EXPECT_GT(solid, 0);
    EXPECT_GT(partial, 0) << "edges are anti-aliased";

    Image boxed = f.render("Round 12", kWhite, Color(0, 0, 128));
    // No glyph covers the corner, so it shows the bare background colour.
    EXPECT_EQ(boxed.get_at(0, 0), Color(0, 0, 128));
    EXPECT_TRUE(boxed.is_opaque());

    Image empty = f.render("", kWhite);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(Font().render("x", kWhite).width(), 0) << "an empty font renders nothing";
    EXPECT_GT(f.render("é ü ß", kWhite).width(), 0) << "UTF-8 text";
}

TEST(TextCacheTest, RendersOncePerFontTextAndColour) {
    Font f = Font::default_font(24);
    Font g = Font::default_font(32);
    TextCache cache;
    const Image& a = cache.get(f, "Score", kWhite);
    const void* id = a.id();
    EXPECT_EQ(cache.get(f, "Score", kWhite).id(), id);
    EXPECT_NE(cache.get(f, "Score", Color(255, 0, 0)).id(), id);
    EXPECT_NE(cache.get(g, "Score", kWhite).id(), id);
    EXPECT_NE(cache.get(f, "Score!", kWhite).id(), id);
    // Four keys were asked for: white "Score" in f, the same in red, the same in g, and "Score!".
    // The repeated lookup added none.
    EXPECT_EQ(cache.size(), 4u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
}

TEST(TextCacheTest, BoundedAndEvictsTheLeastRecentlyUsed) {
    Font f = Font::default_font(20);
    // Room for "keep" and two numbers. When "2" comes in, the order of use is 0, 1, keep, so "0"
    // goes; without the second lookup in the loop, "keep" would be the oldest and go instead.
    TextCache cache(3);
    const void* keep = cache.get(f, "keep", kWhite).id();
    for (int i = 0; i < 50; ++i) {
        cache.get(f, std::to_string(i), kWhite);
        cache.get(f, "keep", kWhite);  // used every frame: never evicted
    }
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.get(f, "keep", kWhite).id(), keep);
}

TEST(TextCacheTest, BoundedInPixelBytesWithTheNewestAlwaysKept) {
    // Wide lines (a HUD label whose number keeps changing) reach the byte bound long before the
    // entry bound; one line over the whole budget is still served.
    Font f = Font::default_font(28);
    // Bytes of one line at 4 per pixel, measured with a longer number than the loop ever shows.
    const size_t line = size_t(f.render("Player 1 (host)  HP : -12345", kWhite).width()) *
                        size_t(f.render("Player 1 (host)  HP : -12345", kWhite).height()) * 4;
    TextCache cache(256, line * 5);
    // 300 different texts, from 100 down to -199. The entry bound alone would let 256 stay, so a
    // final size of 4 to 6 can only come from the byte bound.
    for (int hp = 100; hp > -200; --hp) {
        const Image& img = cache.get(f, "Player 1 (host)  HP : " + std::to_string(hp), kWhite);
        ASSERT_GT(img.width(), 0);
        ASSERT_LE(cache.bytes(), line * 5);
    }
    EXPECT_GE(cache.size(), 4u);
    EXPECT_LE(cache.size(), 6u);
    // 16 bytes hold four pixels, so this text is over budget on its own and must stay as the
    // single entry.
    TextCache tiny(256, 16);
    EXPECT_GT(tiny.get(f, "too wide for the budget", kWhite).width(), 0);
    EXPECT_EQ(tiny.size(), 1u);
    tiny.clear();
    EXPECT_EQ(tiny.bytes(), 0u);
}

TEST(TextCacheTest, ANewFontIsNeverServedADeadFontsText) {
    // The cache outlives every font here. Sizes alternate 40, 12, 40, so an image wrongly kept
    // from the font before would show by its height.
    TextCache cache;
    for (int i = 0; i < 20; ++i) {
        // Each font dies before the next opens, so addresses are often reused.
        const int size = (i % 2) ? 12 : 40;
        Font f = Font::load(rubik(), size);
        const int expected = f.render("Wave", kWhite).height();
        EXPECT_EQ(cache.get(f, "Wave", kWhite).height(), expected) << "size " << size;
    }
}

// The dark edge of texts drawn over the world: the glyphs keep their colour and place inside a
// ring of dark pixels, and the edged image is cached apart from the plain one, once.
TEST(TextCacheTest, EdgedTextsRingTheGlyphsAndAreCachedOnce) {
    Font f = Font::default_font(28);
    const Color copper(184, 115, 51);
    const int e = f.outline_width();
    const Image plain = f.render("17 /85", copper);
    const Image edged = f.render_outlined("17 /85", copper, e);
    ASSERT_EQ(edged.width(), plain.width() + 2 * e);
    ASSERT_EQ(edged.height(), plain.height() + 2 * e);
    int solid = 0, ringed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            // Only fully opaque pixels are compared, since a partly clear one would mix with the
            // dark ring behind it.
            if (plain.get_at(x, y).a != 255) continue;
            ++solid;
            EXPECT_EQ(edged.get_at(x + e, y + e), Color(184, 115, 51, 255));
            // Some pixel a step outside the glyph is dark and opaque.
            for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                if (plain.get_at(x + dx, y + dy).a == 0) {
                    const Color c = edged.get_at(x + e + dx, y + e + dy);
                    // Counts glyph and neighbour pairs, so one ring pixel may count more than
                    // once.
                    ringed += c.a == 255 && c.r < 10 && c.g < 10 && c.b < 10;
                }
        }
    EXPECT_GT(solid, 50);
    EXPECT_GT(ringed, 20);

    TextCache cache;
    const void* edged_id = cache.get(f, "17 /85", copper, e).id();
    // Leaves out the edge width, which must be part of the key for the two images to stay apart.
    const void* plain_id = cache.get(f, "17 /85", copper).id();
    EXPECT_NE(edged_id, plain_id);
    EXPECT_EQ(cache.get(f, "17 /85", copper, e).id(), edged_id) << "rendered again";
    EXPECT_EQ(cache.get(f, "17 /85", copper, e).width(), edged.width());
    EXPECT_EQ(cache.size(), 2u);
}
