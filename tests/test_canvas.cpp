/*
 * Checks the canvas and window by drawing and reading pixels back. The fixture gives each canvas
 * test a black 320 x 240 canvas with no clip; a test draws on it, then compares single pixels or
 * whole pictures with worked-out colours or with what SDL itself draws for the same input. Texture
 * cache tests count entries instead, relative to a starting count where the exact number matters.
 * The last test leaves the fixture and drives the window through size and mode changes, so it runs
 * the environment setup itself.
 */
#include <gtest/gtest.h>

#include "engine/image.h"
#include "engine/window.h"
#include "tests/support/test_support.h"

MIRELUNE_TEST_ENV();

using mirelune::Canvas;
using mirelune::Color;
using mirelune::Image;
using mirelune::Rect;
using mirelune::Window;
using mirelune::test::ColorNear;
using mirelune::test::open_canvas;

namespace {
// kBlack is both the background SetUp leaves and the key of several sprites below. A test that
// looks through a sprite's hole paints another colour first, or a skipped pixel and a drawn black
// one would read alike.
const Color kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255),
    kBlack(0, 0, 0);

// Holds a pointer to a canvas it does not own. Clip and pixels are reset for each test, but the
// texture cache is not, so tests of its size must allow for entries that were there before.
class CanvasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        canvas_ = &open_canvas(320, 240);
        // A failed ASSERT returns from a test at once, possibly with its clip still set; lifting
        // it here keeps that from cutting the next test's drawing.
        canvas_->set_clip(std::nullopt);
        canvas_->fill(kBlack);
    }
    Canvas& c() { return *canvas_; }
    Color at(int x, int y) { return c().read_pixel(x, y); }
    Canvas* canvas_ = nullptr;
};

Image solid(int w, int h, Color col, bool alpha = false) {
    Image img = Image::create(w, h, alpha);
    img.fill(col);
    return img;
}
// How many pixels of two pictures of one size differ.
int pixels_differing(const Image& a, const Image& b) {
    // The loops run over a's size and read b at the same places, so both pictures must have the
    // same size. Each unequal pair adds 1; 0 means a perfect match.
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differ += a.get_at(x, y) != b.get_at(x, y);
    return differ;
}

}  // namespace

TEST_F(CanvasTest, FillAndReadBack) {
    c().fill(Color(10, 20, 30));
    EXPECT_EQ(at(0, 0), Color(10, 20, 30));
    // The last pixel of a 320 x 240 canvas: a fill one row or column short would show here.
    EXPECT_EQ(at(319, 239), Color(10, 20, 30));
    Image shot = c().read_pixels();
    ASSERT_EQ(shot.width(), 320);
    EXPECT_EQ(shot.get_at(100, 100), Color(10, 20, 30));
    EXPECT_EQ(at(-1, 5), Color(0, 0, 0, 0)) << "outside the canvas";
}

TEST_F(CanvasTest, RectanglesFilledAndOutlined) {
    // Covers x 10 to 29 and y 10 to 19: the right and bottom sides are exclusive, so 30 and 20 are
    // the first untouched column and row.
    c().draw_rect(Rect(10, 10, 20, 10), kRed);
    EXPECT_EQ(at(10, 10), kRed);
    EXPECT_EQ(at(29, 19), kRed);
    EXPECT_EQ(at(30, 10), kBlack);
    EXPECT_EQ(at(10, 20), kBlack);

    // The border grows inwards. The rectangle spans x 50 to 89 and y 50 to 79, so 3 pixels of
    // border take columns 50 to 52 and 87 to 89 and rows 77 to 79; (87, 77) is the border's inner
    // corner and (86, 76) the first hollow pixel.
    c().draw_rect(Rect(50, 50, 40, 30), kGreen, 3);
    EXPECT_EQ(at(50, 50), kGreen);
    EXPECT_EQ(at(52, 65), kGreen) << "third column of the left border";
    EXPECT_EQ(at(53, 65), kBlack) << "inside the outline";
    EXPECT_EQ(at(87, 77), kGreen);
    EXPECT_EQ(at(86, 76), kBlack);
    EXPECT_EQ(at(90, 65), kBlack) << "outside";
}

TEST_F(CanvasTest, RoundedCornersCutTheCornerOnly) {
    const Rect r(100, 100, 60, 40);
    // Width 0 fills, and the corner radius is 12, which puts the top-left arc's centre near (112,
    // 112). (102, 102) is about 14.1 away and stays black; (106, 106) is about 8.5 away and is
    // filled.
    c().draw_rect(r, kWhite, 0, 12);
    EXPECT_EQ(at(100, 100), kBlack);
    EXPECT_EQ(at(159, 139), kBlack);
    EXPECT_EQ(at(102, 102), kBlack);
    EXPECT_EQ(at(130, 100), kWhite) << "middle of the top edge";
    EXPECT_EQ(at(100, 120), kWhite) << "middle of the left edge";
    EXPECT_EQ(at(106, 106), kWhite) << "inside the corner's arc";

    c().fill(kBlack);
    c().draw_rect(r, kWhite, 2, 12);
    EXPECT_EQ(at(100, 100), kBlack);
    EXPECT_EQ(at(130, 100), kWhite);
    EXPECT_EQ(at(130, 101), kWhite);
    EXPECT_EQ(at(130, 102), kBlack) << "border is two pixels";
    EXPECT_EQ(at(130, 120), kBlack) << "hollow";
    EXPECT_EQ(at(101, 120), kWhite);
}

TEST_F(CanvasTest, TranslucentColoursBlendOnce) {
    // White at alpha 128 over black gives 255 * 128 / 255 = 128. A second blend of the same pixel
    // would give about 192, which is how double drawing shows up in this test.
    c().draw_rect(Rect(0, 0, 50, 50), Color(255, 255, 255, 128));
    EXPECT_TRUE(ColorNear(at(25, 25), Color(128, 128, 128)));
    c().fill(kBlack);
    // An outline's corners belong to two sides: they must not be blended twice.
    c().draw_rect(Rect(0, 0, 50, 50), Color(255, 255, 255, 128), 4);
    EXPECT_TRUE(ColorNear(at(1, 1), Color(128, 128, 128)));
    EXPECT_TRUE(ColorNear(at(25, 1), Color(128, 128, 128)));
    c().fill(kBlack);
    // With radius 10 the outline is built from arcs and straight sides; both samples lie on
    // straight parts, at the middle of the top and left borders.
    c().draw_rect(Rect(0, 0, 50, 50), Color(255, 255, 255, 128), 4, 10);
    EXPECT_TRUE(ColorNear(at(25, 1), Color(128, 128, 128)));
    EXPECT_TRUE(ColorNear(at(1, 25), Color(128, 128, 128)));
    c().fill(kBlack);
    // Three pixels thick around y = 100 means rows 99 to 101, each blended once, and row 102
    // untouched.
    c().draw_line(10, 100, 100, 100, Color(255, 0, 0, 128), 3);
    EXPECT_TRUE(ColorNear(at(50, 100), Color(128, 0, 0)));
    EXPECT_TRUE(ColorNear(at(50, 99), Color(128, 0, 0)));
    EXPECT_TRUE(ColorNear(at(50, 101), Color(128, 0, 0)));
    EXPECT_EQ(at(50, 102), kBlack);
}

TEST_F(CanvasTest, CirclesAndRings) {
    // A pixel exactly 20 from the centre belongs to the disc, 21 does not. On the diagonal, 15 *
    // 15 * 2 = 450 is over 20 * 20 = 400, so (115, 115) is outside, while 13 * 13 * 2 = 338 is
    // inside.
    c().draw_circle(100, 100, 20, kRed);
    EXPECT_EQ(at(100, 100), kRed);
    EXPECT_EQ(at(120, 100), kRed);
    EXPECT_EQ(at(100, 80), kRed);
    EXPECT_EQ(at(121, 100), kBlack);
    EXPECT_EQ(at(115, 115), kBlack) << "outside the disc, inside its box";
    EXPECT_EQ(at(113, 113), kRed);

    // The ring's width is taken inwards from the radius: distances 18 to 20 are drawn and 17 is
    // already hollow.
    c().draw_circle(200, 100, 20, kBlue, 3);
    EXPECT_EQ(at(200, 100), kBlack);
    EXPECT_EQ(at(220, 100), kBlue);
    EXPECT_EQ(at(218, 100), kBlue);
    EXPECT_EQ(at(217, 100), kBlack);
    EXPECT_EQ(at(200, 81), kBlue);
}

TEST_F(CanvasTest, LinesThinAndThick) {
    // Both end points are part of the line.
    c().draw_line(10, 10, 60, 10, kGreen);
    EXPECT_EQ(at(10, 10), kGreen);
    EXPECT_EQ(at(60, 10), kGreen);
    EXPECT_EQ(at(35, 11), kBlack);
    c().draw_line(100, 10, 100, 60, kRed, 4);
    // An even thickness has no middle column, so the test counts the red columns and leaves open
    // to which side the extra one falls.
    int red = 0;
    for (int x = 95; x < 106; ++x) red += at(x, 30) == kRed;
    EXPECT_EQ(red, 4);
}

TEST_F(CanvasTest, ClippingLimitsDrawingButNotFill) {
    c().set_clip(Rect(10, 10, 20, 20));
    c().draw_rect(Rect(0, 0, 100, 100), kRed);
    // The image starts at y = 50, wholly below the clip's last row 29, so none of it may land.
    c().blit(solid(100, 100, kBlue), 0, 50);
    EXPECT_EQ(at(10, 10), kRed);
    EXPECT_EQ(at(29, 29), kRed);
    EXPECT_EQ(at(30, 30), kBlack);
    EXPECT_EQ(at(9, 15), kBlack);
    EXPECT_EQ(at(15, 60), kBlack) << "images are clipped too";
    EXPECT_EQ(c().clip(), Rect(10, 10, 20, 20));

    // An empty clip is not the same as no clip: this one blocks drawing, while nullopt opens the
    // whole canvas.
    c().set_clip(Rect(5, 5, 0, 0));
    c().draw_rect(Rect(0, 0, 100, 100), kGreen);
    EXPECT_EQ(at(10, 10), kRed) << "an empty clip draws nothing";

    c().fill(kWhite);
    EXPECT_EQ(at(200, 200), kWhite) << "fill ignores the clip";
    c().set_clip(std::nullopt);
    c().draw_rect(Rect(0, 0, 100, 100), kBlue);
    EXPECT_EQ(at(90, 90), kBlue);
}

TEST_F(CanvasTest, ImagesWithKeyOpacityScalingRotationAndMirroring) {
    Image sprite = solid(4, 4, kBlack);
    sprite.fill_rect(Rect(1, 1, 2, 2), kRed);
    sprite.set_colorkey(kBlack);
    c().fill(kGreen);
    c().blit(sprite, 10, 10);
    EXPECT_EQ(at(10, 10), kGreen) << "key colour is not drawn";
    EXPECT_EQ(at(11, 11), kRed);

    Image white = solid(10, 10, kWhite);
    white.set_alpha(128);
    c().fill(kBlack);
    c().blit(white, 0, 0);
    EXPECT_TRUE(ColorNear(at(5, 5), Color(128, 128, 128)));

    Image q = Image::create(2, 2, false);
    q.set_at(0, 0, kRed);
    q.set_at(1, 0, kGreen);
    q.set_at(0, 1, kBlue);
    q.set_at(1, 1, kWhite);
    // Each source pixel becomes a 10 x 10 block. The colours are compared exactly, up to the last
    // corner pixel (119, 119), so scaling must not smooth or mix neighbours.
    c().blit_scaled(q, Rect(100, 100, 20, 20));
    EXPECT_EQ(at(105, 105), kRed);
    EXPECT_EQ(at(115, 105), kGreen);
    EXPECT_EQ(at(105, 115), kBlue);
    EXPECT_EQ(at(119, 119), kWhite);
    EXPECT_EQ(at(120, 120), kBlack);

    // Left half red, right half blue; a quarter turn counter-clockwise puts the
    // right half on top.
    Image bar = solid(4, 2, kRed);
    bar.fill_rect(Rect(2, 0, 2, 2), kBlue);
    c().fill(kBlack);
    // The turn is about the rectangle's centre (220, 110), so the 40 x 20 picture ends up 20 wide
    // and 40 high, over y 90 to 129. Both samples lie outside the unrotated rectangle, so a
    // missing turn fails too.
    c().blit_ex(bar, Rect(200, 100, 40, 20), 90);
    EXPECT_EQ(at(220, 95), kBlue);
    EXPECT_EQ(at(220, 125), kRed);
    c().fill(kBlack);
    // No turn, mirrored left to right: the blue half moves to the left.
    c().blit_ex(bar, Rect(200, 100, 40, 20), 0, true);
    EXPECT_EQ(at(205, 110), kBlue);
    EXPECT_EQ(at(235, 110), kRed);

    c().fill(kBlack);
    c().blit(Image(), 0, 0);  // empty images draw nothing
    EXPECT_EQ(at(0, 0), kBlack);
}

TEST_F(CanvasTest, TextureCacheFollowsChangesAndKeepsOpacityOnTheTexture) {
    Image img = solid(8, 8, kRed);
    c().blit(img, 0, 0);
    // The texture's address stands for its identity: the same pointer after a change means the
    // cached upload was reused.
    SDL_Texture* first = c().texture_for(img);
    EXPECT_EQ(c().texture_for(img), first) << "no re-upload without a change";
    img.set_alpha(200);
    EXPECT_EQ(c().texture_for(img), first) << "opacity is applied to the cached texture";
    img.set_alpha(255);
    img.fill(kBlue);
    c().blit(img, 0, 0);
    EXPECT_EQ(at(3, 3), kBlue) << "changed pixels reach the screen";
    // The image was already uploaded without a key. If only pixel writes renewed the texture, the
    // blue square would still cover the green.
    img.set_colorkey(kBlue);
    c().fill(kGreen);
    c().blit(img, 0, 0);
    EXPECT_EQ(at(3, 3), kGreen) << "a key set later is baked into a new upload";
}

TEST_F(CanvasTest, DeadImagesNeitherLeakNorHaunt) {
    // Fresh images of one size often land at a dead one's address: each must
    // show its own pixels, and the cache must not keep the dead ones.
    for (int i = 0; i < 3000; ++i) {
        // The colour alternates so that a stale texture found under a reused address shows the
        // wrong one.
        const Color col = (i % 2) ? kBlue : kRed;
        Image img = solid(8, 8, col);
        img.set_colorkey(kGreen);  // keyed: the zoomed copy is cached too
        c().blit(img, 0, 0);
        c().blit_scaled(img, Rect(20, 0, 16, 16));
        // Reading pixels back for every image would be slow, so each hundredth one and the last
        // nine are checked.
        if (i % 100 == 0 || i > 2990) {
            ASSERT_EQ(at(4, 4), col) << "image " << i;
            ASSERT_EQ(at(30, 10), col) << "zoomed image " << i;
        }
    }
    // With nothing swept, 3000 images and their zoomed copies could leave up to 6000 entries.
    EXPECT_LT(c().texture_cache_size(), 200u);
}

TEST_F(CanvasTest, LargeDeadImagesAreSweptLongBeforeTheirNumberDoubles) {
    // A few dozen window-sized dead images (lines of text let go by a text cache) would hold
    // megabytes of textures until the count of entries doubled.
    const size_t before = c().texture_cache_size();
    // At four bytes a pixel one such image is 600 * 400 * 4 = 960,000 bytes, so 40 of them come to
    // about 38 MB. A sweep triggered by the number of entries alone would come too late.
    for (int i = 0; i < 40; ++i) {
        Image big = solid(600, 400, (i % 2) ? kBlue : kRed);
        c().blit(big, 0, 0);
    }
    EXPECT_LE(c().texture_cache_size(), before + 5);
}

TEST_F(CanvasTest, DeadTexturesGoAtOnceWhenAsked) {
    // What a screen leaves (its map's chunks, its sprites at their zoom, a faded keyed image):
    // none of it kept once the screen is gone, while an image still alive keeps its texture.
    c().drop_dead_textures();
    // Taken after the drop, so that dead entries of earlier tests are not in the count; otherwise
    // their later removal would upset the exact comparison below.
    const size_t before = c().texture_cache_size();
    Image kept = solid(8, 8, kBlue);
    c().blit(kept, 0, 0);
    {
        // The images live until this block ends, which is what makes their textures dead for the
        // drop that follows.
        std::vector<Image> screen;
        for (int i = 0; i < 20; ++i) {
            Image img = solid(16, 16, (i % 2) ? kBlue : kRed);
            img.set_colorkey(kGreen);
            c().blit(img, 0, 0);
            c().blit_scaled(img, Rect(20, 0, 48, 48));
            screen.push_back(img);
        }
        // The kept image and the 20 sprites make at least 21 new entries, whether or not the
        // zoomed copies add their own.
        ASSERT_GT(c().texture_cache_size(), before + 20);
    }
    c().drop_dead_textures();
    // The one entry over the starting count is the texture of the image still alive.
    EXPECT_EQ(c().texture_cache_size(), before + 1);
    c().blit(kept, 0, 0);
    EXPECT_EQ(at(4, 4), kBlue);
}

TEST_F(CanvasTest, ScaledBlendedImagesMatchTheirPixels) {
    // A keyed sprite drawn at zoom 3 (kept pre-scaled by the canvas).
    Image sprite = solid(4, 4, kBlack);
    // At zoom 3 this pixel covers x 33 to 35 and y 36 to 38 of the canvas; (36, 36) is the first
    // column past it.
    sprite.set_at(1, 2, kRed);
    sprite.set_colorkey(kBlack);
    c().fill(kGreen);
    c().blit_scaled(sprite, Rect(30, 30, 12, 12));
    EXPECT_EQ(at(33, 36), kRed);
    EXPECT_EQ(at(35, 38), kRed);
    EXPECT_EQ(at(36, 36), kGreen);
    EXPECT_EQ(at(30, 30), kGreen);
    sprite.set_at(1, 2, kBlue);  // the pre-scaled copy follows the image
    c().blit_scaled(sprite, Rect(30, 30, 12, 12));
    EXPECT_EQ(at(34, 37), kBlue);

    // A large layer at zoom 3, mostly transparent, hanging over every edge.
    Image layer = Image::create(200, 120, true);
    layer.fill_rect(Rect(10, 10, 1, 1), kRed);    // screen (30 - 30, ...) below
    layer.fill_rect(Rect(110, 80, 2, 1), kBlue);  // near the bottom-right
    layer.fill_rect(Rect(50, 40, 1, 1), Color(255, 255, 255, 128));
    // 200 x 120 at zoom 3, reaching from -30 to 570 across and to 330 down, past all four sides of
    // the canvas.
    const Rect dst(-30, -30, 600, 360);
    c().fill(kBlack);
    c().blit_scaled(layer, dst);
    // Turns a layer pixel into the canvas pixel that shows it; dx and dy choose a place in its 3 x
    // 3 block, the middle by default. Layer (10, 10) gives -30 + 30 + 1 = 1, and dx = 3 steps onto
    // the next block.
    auto screen = [&](int lx, int ly, int dx = 1, int dy = 1) {
        return at(dst.x + lx * 3 + dx, dst.y + ly * 3 + dy);
    };
    EXPECT_EQ(screen(10, 10), kRed);
    EXPECT_EQ(screen(10, 10, 0, 0), kRed);
    EXPECT_EQ(screen(10, 10, 3, 1), kBlack);
    EXPECT_EQ(screen(111, 80, 2, 2), kBlue);
    EXPECT_EQ(screen(112, 80), kBlack);
    EXPECT_TRUE(ColorNear(screen(50, 40), Color(128, 128, 128)));
    EXPECT_EQ(at(3, 3), kBlack);

    // Two large layers in one frame share the canvas's scratch: both must land.
    Image other = Image::create(200, 120, true);
    other.fill_rect(Rect(60, 60, 1, 1), kGreen);
    // Drawn without clearing first: the second layer must land, and its transparent parts must
    // leave the first layer's red in place.
    c().blit_scaled(other, dst);
    EXPECT_EQ(screen(60, 60), kGreen);
    EXPECT_EQ(screen(10, 10), kRed);

    layer.set_alpha(128);
    c().fill(kBlack);
    c().blit_scaled(layer, dst);
    EXPECT_TRUE(ColorNear(screen(10, 10), Color(128, 0, 0)));

    layer.set_alpha(255);
    c().fill(kBlack);
    // The red mark shows at canvas x and y 0 to 2, well outside this clip. Drawing a large layer
    // takes two steps, and neither may lose the caller's clip.
    c().set_clip(Rect(100, 100, 50, 50));
    c().blit_scaled(layer, dst);
    c().set_clip(std::nullopt);
    EXPECT_EQ(screen(10, 10), kBlack) << "clipped away";
    c().blit_scaled(layer, dst);
    EXPECT_EQ(screen(10, 10), kRed) << "the clip is back after the two-step draw";
}

TEST_F(CanvasTest, LargeTranslucentFillsBlendAndFollowTheColour) {
    c().fill(kBlack);
    c().draw_rect(Rect(-10, -10, 400, 300), Color(255, 0, 0, 128));
    EXPECT_TRUE(ColorNear(at(0, 0), Color(128, 0, 0)));
    EXPECT_TRUE(ColorNear(at(319, 239), Color(128, 0, 0)));
    c().fill(kBlack);
    c().set_clip(Rect(0, 0, 100, 100));
    // Another colour and alpha than the fill above, so anything kept from that one would show.
    // Blue at alpha 64 over black gives 64.
    c().draw_rect(Rect(0, 0, 320, 240), Color(0, 0, 255, 64));
    c().set_clip(std::nullopt);
    EXPECT_TRUE(ColorNear(at(50, 50), Color(0, 0, 64)));
    EXPECT_EQ(at(150, 150), kBlack);
}

TEST_F(CanvasTest, FadingFullScreenImageFollowsOpacityAndPixels) {
    // The damage-flash shape: a keyed frame with a red border, faded frame by frame.
    Image flash = solid(320, 240, kBlack);
    flash.set_colorkey(kBlack);
    flash.fill_rect(Rect(0, 0, 320, 20), kRed);
    for (int alpha : {220, 128, 20}) {
        flash.set_alpha(uint8_t(alpha));
        c().fill(kBlue);
        c().blit(flash, 0, 0);
        // The rounded red share works out to alpha itself, and the blue background keeps the rest:
        // alpha 220 gives red 220 and blue 35. The tolerance of 3 leaves room for rounding in the
        // blend.
        const int r = (255 * alpha + 127) / 255, b = 255 - alpha;
        EXPECT_TRUE(ColorNear(at(100, 10), Color(uint8_t(r), 0, uint8_t(b)), 3)) << alpha;
        EXPECT_EQ(at(100, 100), kBlue) << "the keyed middle stays clear";
    }
    // Opacity is still 20 from the loop's last round, so green over black should read about 20.
    flash.fill_rect(Rect(0, 200, 320, 40), kGreen);  // new pixels at the same opacity
    c().fill(kBlack);
    c().blit(flash, 0, 0);
    EXPECT_TRUE(ColorNear(at(100, 220), Color(0, 20, 0), 3));
    EXPECT_TRUE(ColorNear(at(100, 10), Color(20, 0, 0), 3));
    flash.set_alpha(255);
    c().blit(flash, 0, 0);
    EXPECT_EQ(at(100, 10), kRed);
}

// A faded keyed image is blended run by run by the canvas itself: the same pixels as SDL's own
// run-length blit of the image at that alpha, for every colour under and over it.
TEST_F(CanvasTest, FadedKeyedImagesBlendAsSdlsRunLengthBlit) {
    Image under = Image::create(320, 240, false);
    Image flash = Image::create(320, 240, false);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            under.set_at(x, y, Color(uint8_t(x), uint8_t(y), uint8_t(x * 3 + y * 5)));
            // Holes of the key among shown pixels of every value.
            const bool hole = (x / 7 + y / 5) % 3 == 0;
            // Shown pixels have blue 200, so none of them can equal the black key by chance; only
            // the holes are transparent.
            flash.set_at(x, y, hole ? kBlack : Color(uint8_t(y + x * 2), uint8_t(255 - x), 200));
        }
    flash.set_colorkey(kBlack);
    // The expected picture is computed in the window surface's own pixel format, so that both
    // sides round colours the same way.
    SDL_Surface* screen = SDL_GetWindowSurface(SDL_RenderGetWindow(c().renderer()));
    ASSERT_NE(screen, nullptr);
    // The image hangs over the left and bottom edges, and the clip cuts it further, so runs that
    // begin or end part-way are covered as well.
    const SDL_Rect dst{-13, 7, 320, 240};
    const SDL_Rect clip{5, 0, 300, 230};
    for (int alpha : {1, 77, 128, 200, 254}) {
        SCOPED_TRACE(alpha);
        flash.set_alpha(uint8_t(alpha));
        c().set_clip(std::nullopt);
        c().blit(under, 0, 0);
        c().set_clip(Rect(clip.x, clip.y, clip.w, clip.h));
        c().blit(flash, dst.x, dst.y);
        c().set_clip(std::nullopt);
        const Image got = c().read_pixels();

        // The expected result: the background as the target, the keyed image blitted over it by
        // SDL with run-length encoding, the same alpha and the same clip.
        SDL_Surface* want = SDL_ConvertSurfaceFormat(under.surface(), screen->format->format, 0);
        SDL_Surface* keyed = SDL_ConvertSurfaceFormat(flash.surface(), screen->format->format, 0);
        ASSERT_TRUE(want && keyed);
        SDL_SetColorKey(keyed, SDL_TRUE, SDL_MapRGB(keyed->format, 0, 0, 0));
        SDL_SetSurfaceRLE(keyed, 1);
        SDL_SetSurfaceAlphaMod(keyed, uint8_t(alpha));
        SDL_SetSurfaceBlendMode(keyed, SDL_BLENDMODE_BLEND);
        SDL_SetClipRect(want, &clip);
        // SDL_BlitSurface writes the clipped rectangle back into its last argument, so each round
        // passes a fresh copy.
        SDL_Rect d = dst;
        SDL_BlitSurface(keyed, nullptr, want, &d);
        int differ = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                // The expected surface is read as 32-bit pixels, so the window surface must use
                // four bytes a pixel. Rows are reached by pitch because they may be padded beyond
                // the width.
                Uint8 r, g, b;
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(want->pixels) + y * want->pitch);
                SDL_GetRGB(row[x], want->format, &r, &g, &b);
                differ += got.get_at(x, y) != Color(r, g, b);
            }
        EXPECT_EQ(differ, 0);
        // Both converted surfaces belong to the test; the screen surface belongs to the window and
        // must not be freed here.
        SDL_FreeSurface(keyed);
        SDL_FreeSurface(want);
    }
}

TEST_F(CanvasTest, KeyedSpritesKeepDrawOrderAndClip) {
    // Sprite frames (opaque, black key) take the canvas's quickest path: they
    // must still stack in call order and obey the clip.
    Image sprite = solid(8, 8, kBlack);
    sprite.fill_rect(Rect(2, 2, 4, 4), kRed);
    sprite.set_colorkey(kBlack);
    c().draw_rect(Rect(0, 0, 40, 40), kBlue);
    c().blit(sprite, 0, 0);
    // Zoom 3 puts the red core, sprite pixels 2 to 5, at 6 to 17 within the target. So offset 7 is
    // red, and offset 5 is still in the keyed rim with blue behind it.
    c().blit_scaled(sprite, Rect(16, 0, 24, 24));
    c().draw_rect(Rect(3, 3, 2, 2), kGreen);  // drawn after: on top
    EXPECT_EQ(at(0, 0), kBlue);
    EXPECT_EQ(at(2, 2), kRed);
    EXPECT_EQ(at(3, 3), kGreen);
    EXPECT_EQ(at(16 + 7, 7), kRed);
    EXPECT_EQ(at(16 + 5, 5), kBlue);

    c().fill(kBlack);
    // Columns 0 to 3 only: the sprite's red spans x 2 to 5, so the clip cuts through the middle of
    // it.
    c().set_clip(Rect(0, 0, 4, 100));
    c().blit(sprite, 0, 10);
    c().set_clip(Rect(0, 0, 0, 0));
    c().blit(sprite, 0, 20);
    c().set_clip(std::nullopt);
    EXPECT_EQ(at(3, 13), kRed);
    EXPECT_EQ(at(4, 13), kBlack) << "outside the clip";
    EXPECT_EQ(at(3, 23), kBlack) << "an empty clip draws nothing";
    c().draw_rect(Rect(100, 100, 10, 10), kWhite);  // the renderer's own clip is intact
    EXPECT_EQ(at(105, 105), kWhite);
}

// The map's opaque runs are copied onto the screen by the canvas itself: every pixel must be the
// one SDL's scaled copy of the image's texture gives, whatever the zoom, the placement (inside,
// across an edge, past the corner) and the clip.
TEST_F(CanvasTest, ScaledOpaqueCopiesAreSdlsOwnPixels) {
    Image img = Image::create(97, 61, true);  // a map chunk: it has an alpha channel
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.set_at(x, y, Color(uint8_t(x * 7 + y), uint8_t(y * 5 + x * 3), uint8_t(x ^ y)));
    struct Case {
        SDL_Rect src, dst;
        std::optional<Rect> clip;
    };
    const Case cases[] = {
        {{0, 0, 97, 61}, {0, 0, 97, 61}, {}},         // zoom 1
        {{5, 3, 40, 30}, {10, 12, 80, 60}, {}},       // zoom 2 inside
        {{4, 2, 50, 40}, {-7, -5, 150, 120}, {}},     // zoom 3 past the top-left corner
        {{20, 10, 77, 51}, {110, 90, 231, 153}, {}},  // past the right and bottom edges
        {{0, 0, 97, 61}, {2, 1, 194, 122}, Rect(17, 9, 101, 77)},  // a clip rounds the sides
        {{30, 20, 60, 40}, {200, 150, 240, 160}, {}},              // zoom 4, half off screen
        {{1, 1, 10, 10}, {50, 50, 25, 31}, {}},                    // not a whole zoom
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "dst " << k.dst.x << "," << k.dst.y << " " << k.dst.w << "x" << k.dst.h);
        c().set_clip(k.clip);
        c().fill(kBlue);
        SDL_Texture* tex = c().texture_for(img);
        ASSERT_NE(tex, nullptr);
        // Blending is turned off so that SDL's copy replaces the pixels outright, which is the
        // result the canvas's own copy has to match.
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(c().renderer(), tex, &k.src, &k.dst);
        const Image want = c().read_pixels();
        // Painted over again, so a copy that reports success but draws nothing would leave blue
        // and fail the comparison.
        c().fill(kBlue);
        ASSERT_TRUE(c().copy_scaled_opaque(img, k.src, k.dst));
        EXPECT_EQ(pixels_differing(c().read_pixels(), want), 0);
    }
    c().set_clip(std::nullopt);
    Image keyed = img;
    keyed.set_colorkey(kBlack);
    EXPECT_FALSE(c().copy_scaled_opaque(keyed, {0, 0, 10, 10}, {0, 0, 20, 20}))
        << "a keyed image is not a plain copy";
}

// The map's translucent runs are blended by the canvas itself where they lie on the screen: the
// same pixels as SDL's scaled blend of the image's texture, for every alpha and colour.
TEST_F(CanvasTest, ScaledBlendsAreSdlsOwnPixels) {
    Image img = Image::create(64, 48, true);
    // x * 48 modulo 256 runs through all multiples of 16 and y adds 0 to 47, which is how each
    // alpha occurs. For example x = 5, y = 15 gives 240 + 15 = 255.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.set_at(x, y,
                       Color(uint8_t(x * 4 + y), uint8_t(255 - y * 5), uint8_t(x * y),
                             uint8_t((x * 48 + y) % 256)));  // every alpha, 0 and 255 too
    Image under = Image::create(320, 240, false);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            under.set_at(x, y, Color(uint8_t(x + y), uint8_t(x * 3), uint8_t(255 - y)));
    struct Case {
        SDL_Rect src, dst;
        std::optional<Rect> clip;
    };
    const Case cases[] = {
        {{0, 0, 64, 48}, {0, 0, 128, 96}, {}},                         // zoom 2
        {{3, 5, 40, 30}, {10, 20, 120, 90}, {}},                       // zoom 3
        {{0, 0, 64, 48}, {100, 60, 192, 144}, Rect(120, 70, 91, 53)},  // clipped sides
        {{7, 9, 20, 20}, {5, 5, 33, 47}, {}},                          // not a whole zoom
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "dst " << k.dst.x << "," << k.dst.y << " " << k.dst.w << "x" << k.dst.h);
        // The background goes down with the clip lifted and only then is the case's clip set, the
        // same way before both draws, so the pictures can differ only in the blend.
        c().set_clip(std::nullopt);
        c().blit(under, 0, 0);
        c().set_clip(k.clip);
        SDL_Texture* tex = c().texture_for(img);
        ASSERT_NE(tex, nullptr);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        // The texture is the cached one and may carry an opacity from an earlier draw; 255 leaves
        // only the image's own alpha in the blend.
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_RenderCopy(c().renderer(), tex, &k.src, &k.dst);
        const Image want = c().read_pixels();
        c().set_clip(std::nullopt);
        c().blit(under, 0, 0);
        c().set_clip(k.clip);
        ASSERT_TRUE(c().blend_scaled(img, k.src, k.dst));
        EXPECT_EQ(pixels_differing(c().read_pixels(), want), 0);
    }
    c().set_clip(std::nullopt);
    // 300 + 128 = 428 is past the 320 wide canvas. The call returns false, so a caller must be
    // ready to draw such a piece through SDL.
    EXPECT_FALSE(c().blend_scaled(img, {0, 0, 64, 48}, {300, 0, 128, 96}))
        << "past the screen's edge SDL blends another way: left to it";
}

TEST(WindowRule, OpensWindowedOrFullScreenAtTheDesktopSize) {
    mirelune::test::setup();
    Window& w = Window::instance();
    const auto [dw, dh] = Window::desktop_size();
    EXPECT_GT(dw, 0);
    EXPECT_GT(dh, 0);

    w.open(640, 480, false, "Mirelune");
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(w.width(), 640);
    EXPECT_EQ(w.height(), 480);
    EXPECT_FALSE(w.fullscreen());
    EXPECT_EQ(w.caption(), "Mirelune");
    SDL_Renderer* ren = w.canvas().renderer();

    w.open(640, 480, false, "Lobby");
    // In SDL textures belong to their renderer and go with it, so keeping the renderer when only
    // the caption changes also keeps uploaded images usable.
    EXPECT_EQ(w.canvas().renderer(), ren) << "same size and mode keep the renderer";
    EXPECT_EQ(w.caption(), "Lobby");
    EXPECT_STREQ(SDL_GetWindowTitle(w.sdl()), "Lobby");

    // In full screen the size asked for is ignored and the desktop's is used; the pixel read in
    // the far corner shows that the canvas really has that size.
    w.open(1280, 720, true);
    EXPECT_TRUE(w.fullscreen());
    EXPECT_EQ(w.width(), dw);
    EXPECT_EQ(w.height(), dh);
    w.canvas().fill(kRed);
    EXPECT_EQ(w.canvas().read_pixel(dw - 1, dh - 1), kRed);

    w.open(1280, 720, false);
    EXPECT_FALSE(w.fullscreen());
    EXPECT_EQ(w.width(), 1280);
    EXPECT_EQ(w.height(), 720);
    w.canvas().fill(kGreen);
    // The 4 x 4 image ends exactly at (1279, 719), the last pixel of the new size. It is read
    // after present, so the frame must still be readable once shown.
    w.canvas().blit(solid(4, 4, kBlue), 1276, 716);
    w.present();
    EXPECT_EQ(w.canvas().read_pixel(1279, 719), kBlue);
}
