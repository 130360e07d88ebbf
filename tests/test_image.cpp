/*
 * Checks image loading, pixel operations and shared-handle behaviour on small pictures built in
 * code, so expected colours can be worked out by hand. The loading tests write a PNG, a
 * hand-assembled GIF or plain garbage into a temporary directory and read it back through
 * Image::load. The operation tests mostly start from quad(), whose four corners differ, so a wrong
 * row, column or turn shows up as a wrong colour. The last test treats Image as a handle:
 * assigning it shares one picture, copy() makes a separate one, and two version counters tell
 * which changes reached the pixels.
 */
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/image.h"
#include "tests/support/test_support.h"

MIRELUNE_TEST_ENV();

using mirelune::AssetError;
using mirelune::Color;
using mirelune::Image;
using mirelune::Rect;
using mirelune::test::ColorNear;
using mirelune::test::TempDir;

namespace {
const Color kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255),
    kBlack(0, 0, 0);

// A 2x2 image: red green / blue white.
Image quad() {
    // Each call builds a new picture, so a test may change its result without affecting another
    // caller.
    Image img = Image::create(2, 2);
    img.set_at(0, 0, kRed);
    img.set_at(1, 0, kGreen);
    img.set_at(0, 1, kBlue);
    img.set_at(1, 1, kWhite);
    return img;
}

// GIF image data where every pixel follows a clear code, so every code stays
// 3 bits wide (minimum code size 2) and no dictionary is needed.
std::string gif_frame_data(const std::vector<int>& pixels) {
    // Pixels {0, 1, 2, 3} become the codes 4 0 4 1 4 2 4 3 5, which is nine codes of 3 bits, or 27
    // bits in 4 bytes.
    std::vector<int> codes;
    for (int p : pixels) {
        codes.push_back(4);  // clear
        codes.push_back(p);
    }
    codes.push_back(5);  // end of information
    std::string bytes;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        // Codes are packed from the low bit up, as GIF requires. The nine codes above come out as
        // the bytes 04 43 71 05. A code may straddle two bytes, so the bits left over stay in acc
        // for the next round.
        acc |= uint32_t(c) << bits;
        bits += 3;
        while (bits >= 8) {
            bytes += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    }
    // The last code rarely ends on a byte boundary. Without this flush the end code would be lost:
    // in the example, 3 of the 27 bits are still waiting here.
    if (bits > 0) bytes += char(acc & 0xFF);
    std::string out;
    out += char(2);  // LZW minimum code size
    // The data goes out as a single sub-block with a one-byte length, so the packed bytes must not
    // exceed 255. The four-pixel frames used here need 4.
    out += char(bytes.size());
    out += bytes;
    // A sub-block of length zero ends the image data.
    out += char(0);
    return out;
}

std::string le16(int v) {
    // The brace form builds the string from two characters, so zero bytes are kept: 2 becomes 02
    // 00.
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)};
}

// Two frames of 2x2 over a 4-colour palette; the first has colour 3 transparent.
std::string two_frame_gif() {
    // The logical screen is 2 wide and 2 high, with the low byte first.
    std::string g = "GIF89a" + le16(2) + le16(2);
    // The top bit says a global colour table follows, and the low three bits hold 1, which means
    // 2^(1+1) = 4 entries.
    g += char(0x91);  // global table of 4 colours
    // Background colour index, followed by the pixel aspect ratio; zero gives no ratio.
    g += char(0);
    g += char(0);
    const unsigned char palette[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // The length is passed explicitly because the palette contains zero bytes, where a plain C
    // string would end.
    g.append(reinterpret_cast<const char*>(palette), sizeof palette);
    auto frame = [&](bool transparent, const std::vector<int>& px) {
        // Graphic control extension: introducer, label and a body size of 4. It applies to the
        // image that follows it, so it has to come before the image descriptor.
        g += "\x21\xF9\x04";
        // Bit 0 turns the transparent index on. Index 3 is written for both frames below, but it
        // only takes effect when this bit is set.
        g += char(transparent ? 1 : 0);
        g += le16(10);
        g += char(3);
        g += char(0);
        // Image descriptor: left 0, top 0, width 2, height 2, so each frame covers the whole
        // screen.
        g += char(0x2C) + le16(0) + le16(0) + le16(2) + le16(2);
        // No local colour table and no interlacing, so the pixels use the global palette in plain
        // row order.
        g += char(0);
        g += gif_frame_data(px);
    };
    frame(true, {0, 1, 2, 3});
    // The second frame is solid blue, so a loader that returned it, or drew it over the first,
    // would fail the red, green and transparency checks.
    frame(false, {2, 2, 2, 2});
    g += char(0x3B);
    return g;
}
}  // namespace

TEST(ImageLoad, PngKeepsPerPixelAlpha) {
    TempDir tmp;
    // RGBA32 means the bytes lie in memory as R, G, B, A on either byte order, which lets the
    // array below be copied in directly. With a single row, the surface's pitch does not matter.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 1, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    auto* px = static_cast<uint8_t*>(s->pixels);
    const uint8_t data[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
    std::copy(std::begin(data), std::end(data), px);
    const std::string path = tmp.file("a.png");
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);

    Image img = Image::load(path);
    ASSERT_TRUE(img);
    EXPECT_EQ(img.width(), 3);
    EXPECT_EQ(img.height(), 1);
    EXPECT_EQ(img.get_at(0, 0), Color(255, 0, 0, 255));
    EXPECT_EQ(img.get_at(1, 0), Color(0, 255, 0, 128));
    // Only the alpha of the fully transparent pixel is checked; its colour is left open.
    EXPECT_EQ(img.get_at(2, 0).a, 0);
    EXPECT_FALSE(img.is_opaque());
}

TEST(ImageLoad, GifGivesFirstFrameWithTransparency) {
    TempDir tmp;
    Image img = Image::load(tmp.write("anim.gif", two_frame_gif()));
    ASSERT_TRUE(img);
    ASSERT_EQ(img.width(), 2);
    ASSERT_EQ(img.height(), 2);
    EXPECT_EQ(img.get_at(0, 0), kRed);
    EXPECT_EQ(img.get_at(1, 0), kGreen);
    EXPECT_EQ(img.get_at(0, 1), kBlue);
    EXPECT_EQ(img.get_at(1, 1).a, 0) << "the transparent index of frame one";
}

TEST(ImageLoad, FailuresNameTheFile) {
    TempDir tmp;
    const std::string missing = tmp.file("nope.png");
    const std::string garbage = tmp.write("bad.png", "this is not an image");
    // One path does not exist and the other exists but cannot be decoded. Both must throw the same
    // error type from load() and give an empty image from try_load().
    for (const std::string& path : {missing, garbage}) {
        try {
            Image::load(path);
            // Reached only if load() returned normally. A different exception type is not caught
            // here and fails the test on its own.
            ADD_FAILURE() << "no error for " << path;
        } catch (const AssetError& e) {
            EXPECT_EQ(e.file(), path);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_FALSE(Image::try_load(path));
    }
}

TEST(ImageOps, SubsurfaceCopiesAndClipsToTheImage) {
    Image src = quad();
    src.set_colorkey(kBlack);
    // The requested area runs past the right and bottom edges. Only column 1 and rows 0 to 1
    // exist, so the cut is 1 x 2.
    Image cut = src.subsurface(Rect(1, 0, 5, 5));
    ASSERT_EQ(cut.width(), 1);
    ASSERT_EQ(cut.height(), 2);
    EXPECT_EQ(cut.get_at(0, 0), kGreen);
    EXPECT_EQ(cut.get_at(0, 1), kWhite);
    EXPECT_EQ(cut.colorkey(), kBlack) << "a cut keeps its source's key";
    cut.set_at(0, 0, kBlack);
    EXPECT_EQ(src.get_at(1, 0), kGreen) << "a cut is a copy";
    // An area wholly outside the image gives an empty width instead of an error.
    EXPECT_EQ(src.subsurface(Rect(5, 5, 2, 2)).width(), 0);
}

TEST(ImageOps, NearestNeighbourScaling) {
    // Each source pixel becomes a 2 x 2 block: target (2, 1) reads source column 2 * 2 / 4 = 1 and
    // row 1 * 2 / 4 = 0, which is green.
    Image big = quad().scaled(4, 4);
    ASSERT_EQ(big.width(), 4);
    EXPECT_EQ(big.get_at(1, 1), kRed);
    EXPECT_EQ(big.get_at(2, 1), kGreen);
    EXPECT_EQ(big.get_at(1, 2), kBlue);
    EXPECT_EQ(big.get_at(3, 3), kWhite);
    Image odd = quad().scaled(3, 1);  // columns 0, 0, 1 of row 0
    EXPECT_EQ(odd.get_at(0, 0), kRed);
    EXPECT_EQ(odd.get_at(1, 0), kRed);
    EXPECT_EQ(odd.get_at(2, 0), kGreen);
    // Each block is a single colour, so shrinking by the same factor gives back the original
    // exactly.
    Image small = big.scaled(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(small.get_at(x, y), quad().get_at(x, y));
}

TEST(ImageOps, Mirroring) {
    // The first flag swaps the columns and the second swaps the rows.
    Image h = quad().flipped(true, false);
    EXPECT_EQ(h.get_at(0, 0), kGreen);
    EXPECT_EQ(h.get_at(1, 1), kBlue);
    Image v = quad().flipped(false, true);
    EXPECT_EQ(v.get_at(0, 0), kBlue);
    EXPECT_EQ(v.get_at(1, 0), kWhite);
    Image both = quad().flipped(true, true);
    EXPECT_EQ(both.get_at(0, 0), kWhite);
}

TEST(ImageOps, QuarterTurnsAreCounterClockwiseAndExact) {
    // 3 x 2: the top-right pixel marks the turn.
    Image img = Image::create(3, 2);
    img.fill(kBlue);
    img.set_at(2, 0, kRed);
    img.set_at(0, 0, kGreen);
    // Width and height change places, and (x, y) moves to (y, 2 - x): red goes from (2, 0) to (0,
    // 0) and green from (0, 0) to (0, 2).
    Image ccw = img.rotated(90);
    ASSERT_EQ(ccw.width(), 2);
    ASSERT_EQ(ccw.height(), 3);
    EXPECT_EQ(ccw.get_at(0, 0), kRed) << "the right edge becomes the top edge";
    EXPECT_EQ(ccw.get_at(0, 2), kGreen);
    // A negative angle turns clockwise, so (x, y) moves to (1 - y, x) and red lands on (1, 2).
    Image cw = img.rotated(-90);
    EXPECT_EQ(cw.get_at(1, 2), kRed);
    EXPECT_EQ(cw.get_at(1, 0), kGreen);
    Image half = img.rotated(180);
    EXPECT_EQ(half.get_at(0, 1), kRed);
    Image full = img.rotated(360);
    EXPECT_EQ(full.width(), 3);
    EXPECT_EQ(full.get_at(2, 0), kRed);
}

TEST(ImageOps, RotationGrowsTheBoxWithTransparentCorners) {
    // The source is created without alpha, yet the rotated result must have it, since its corners
    // lie outside the turned square.
    Image img = Image::create(10, 10, false);
    img.fill(kRed);
    Image r = img.rotated(45);
    EXPECT_EQ(r.width(), 15);  // ceil(10 * sqrt 2)
    EXPECT_EQ(r.height(), 15);
    EXPECT_EQ(r.get_at(0, 0).a, 0);
    EXPECT_EQ(r.get_at(14, 14).a, 0);
    EXPECT_EQ(r.get_at(7, 7), kRed);
    EXPECT_EQ(r.get_at(7, 1), kRed) << "the top corner of the diamond";
}

TEST(ImageOps, ColorKeySkipsPixelsWhenBlitting) {
    Image sprite = Image::create(2, 1, false);
    sprite.set_at(0, 0, kBlack);
    sprite.set_at(1, 0, kBlue);
    sprite.set_colorkey(kBlack);
    Image dst = Image::create(2, 1, false);
    dst.fill(kRed);
    dst.blit(sprite, 0, 0);
    EXPECT_EQ(dst.get_at(0, 0), kRed);
    EXPECT_EQ(dst.get_at(1, 0), kBlue);
    // Removing the key makes the same black pixel paint again, so the key is a setting and has not
    // altered the stored pixels.
    sprite.set_colorkey(std::nullopt);
    dst.blit(sprite, 0, 0);
    EXPECT_EQ(dst.get_at(0, 0), kBlack);
}

TEST(ImageOps, OpacityAndPerPixelAlphaBlend) {
    Image white = Image::create(4, 4, false);
    white.fill(kWhite);
    white.set_alpha(128);
    Image dst = Image::create(4, 4, false);
    // dst is never filled, so the expected grey relies on a new image without alpha starting
    // black: 255 * 128 / 255 = 128.
    dst.blit(white, 0, 0);
    EXPECT_TRUE(ColorNear(dst.get_at(1, 1), Color(128, 128, 128)));

    // Translucent paint onto a transparent image keeps its colour (no darkening).
    Image layer = Image::create(1, 1, true);
    Image paint = Image::create(1, 1, true);
    paint.set_at(0, 0, Color(255, 0, 0, 128));
    // Blending red towards the empty layer's black would give 128 red. The result must keep 255
    // red and carry the 128 in its alpha.
    layer.blit(paint, 0, 0);
    EXPECT_TRUE(ColorNear(layer.get_at(0, 0), Color(255, 0, 0, 128)));

    // Blits clip at every edge.
    Image small = Image::create(3, 3, false);
    // Only the quad's bottom-right pixel, white, lands inside, at (0, 0). The next blit likewise
    // leaves only its top-left red pixel at (2, 2).
    small.blit(quad(), -1, -1);
    small.blit(quad(), 2, 2);
    EXPECT_EQ(small.get_at(0, 0), kWhite);
    EXPECT_EQ(small.get_at(2, 2), kRed);
}

TEST(ImageOps, OpaqueDropsAlphaOntoBlack) {
    Image img = Image::create(2, 1, true);
    img.set_at(0, 0, Color(255, 0, 0, 128));
    // The half-transparent red is mixed with black, 255 * 128 / 255 = 128, and the untouched
    // transparent pixel becomes solid black.
    Image o = img.opaque();
    EXPECT_TRUE(o.is_opaque());
    EXPECT_TRUE(ColorNear(o.get_at(0, 0), Color(128, 0, 0, 255)));
    EXPECT_EQ(o.get_at(1, 0), Color(0, 0, 0, 255));
}

TEST(ImageState, HandlesShareCopiesDoNotAndVersionsTrackChanges) {
    Image a = quad();
    // Plain assignment shares the pixels and the id, so the change made through handle below is
    // visible in a but not in copy.
    Image handle = a;
    Image copy = a.copy();
    EXPECT_EQ(handle.id(), a.id());
    EXPECT_NE(copy.id(), a.id());

    const uint64_t v0 = a.version(), c0 = a.content_version();
    handle.set_at(0, 0, kBlack);
    EXPECT_EQ(a.get_at(0, 0), kBlack);
    EXPECT_EQ(copy.get_at(0, 0), kRed);
    EXPECT_GT(a.version(), v0);
    EXPECT_GT(a.content_version(), c0);

    const uint64_t v1 = a.version(), c1 = a.content_version();
    a.set_alpha(10);
    EXPECT_GT(a.version(), v1);
    EXPECT_EQ(a.content_version(), c1) << "opacity does not touch the pixels";
    // The key decides which pixels are drawn, so changing it counts as a content change, unlike
    // opacity.
    a.set_colorkey(kBlack);
    EXPECT_GT(a.content_version(), c1);

    EXPECT_EQ(a.get_at(-1, 0), Color(0, 0, 0, 0)) << "outside reads as transparent";
    a.set_at(99, 99, kRed);  // ignored, no crash
    // A default-constructed image tests false and has no size, and transforming it gives another
    // empty image.
    Image empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_FALSE(empty.rotated(30));
}
