// The contact sheet: every generated picture and every tile set, enlarged on one PNG.
#include <algorithm>
#include <filesystem>

#include "draw.h"
#include "generators.h"
#include "palette.h"
#include "sprites.h"

namespace assetgen {
namespace {

// Rows of tiles laid out left to right, wrapping at the sheet width.
struct Layout {
    Pixels sheet;
    int x = 8, y = 8, row_h = 0;
    explicit Layout(int w, int h) : sheet(w, h, 0x202028ff) {}
    void place(const Pixels& img, int scale, uint32_t backdrop) {
        Pixels big = scale_nearest(img, scale);
        if (x + big.w + 8 > sheet.w) newline();
        if (y + big.h + 8 > sheet.h) grow(y + big.h + 16);
        fill_rect(sheet, x - 2, y - 2, big.w + 4, big.h + 4, backdrop);
        blit(sheet, big, x, y);
        x += big.w + 12;
        row_h = std::max(row_h, big.h);
    }
    void newline() {
        x = 8;
        y += row_h + 14;
        row_h = 0;
    }
    void grow(int h) {
        Pixels bigger(sheet.w, h, 0x202028ff);
        blit(bigger, sheet, 0, 0);
        sheet = bigger;
    }
};

}  // namespace

void write_contact_sheet(const std::string& assets_dir, const std::string& png_path) {
    Layout lay(1600, 200);
    const uint32_t floor_tone = 0x5a5248ff;  // a mid floor, so dark outlines and glows both show
    const auto images = build_images();
    {
        // A close-up of the animated sheets alone, beside the full sheet.
        Layout close(8 + 8 * (32 * 5 + 12), 200);
        for (auto& a : images) {
            if (a.frame_w == 0) continue;
            for (int f = 0; f * a.frame_w < a.image.w; ++f)
                close.place(crop(a.image, f * a.frame_w, 0, a.frame_w, a.image.h), 5, floor_tone);
            close.newline();
        }
        close.grow(close.y + 8);
        auto dir = std::filesystem::path(png_path).parent_path();
        write_png((dir / "characters.png").string(), close.sheet);
        Layout small(8 + 6 * (32 * 5 + 12), 200);
        for (auto& a : images)
            if (a.frame_w == 0)
                small.place(a.image, a.image.h <= 12 ? 8 : a.image.h > 96 ? 1 : 5, floor_tone);
        small.newline();
        small.grow(small.y + 8);
        write_png((dir / "items.png").string(), small.sheet);
    }
    for (auto& a : images) {
        if (a.frame_w > 0) {
            // Strips frame by frame, on a floor colour and on black as the game keys them.
            for (int f = 0; f * a.frame_w < a.image.w; ++f)
                lay.place(crop(a.image, f * a.frame_w, 0, a.frame_w, a.image.h), 4, floor_tone);
            lay.newline();
        } else {
            int scale = a.image.w > 96 ? 1 : a.image.w > 48 ? 2 : 4;  // desktop icons as they are
            lay.place(a.image, scale, floor_tone);
        }
    }
    lay.newline();
    // Tile sets written by the map side of the generator, as found in the game's assets.
    std::vector<std::filesystem::path> tilesets;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(assets_dir + "/map", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".png") tilesets.push_back(it->path());
    std::sort(tilesets.begin(), tilesets.end());
    for (auto& t : tilesets) {
        Pixels img = read_png(t.string());
        lay.place(img, 1, 0x000000ff);
    }
    lay.newline();
    lay.grow(lay.y + 8);
    write_png(png_path, lay.sheet);
}

}  // namespace assetgen
