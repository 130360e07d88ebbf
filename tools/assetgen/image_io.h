#pragma once
// Pixel buffers and the file writers of the asset generator.
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// RGBA pixels, row-major, each 0xRRGGBBAA.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    Pixels() = default;
    Pixels(int width, int height, uint32_t fill = 0)
        : w(width), h(height), px(size_t(width) * height, fill) {}
    uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    void set(int x, int y, uint32_t c) {
        if (inside(x, y)) at(x, y) = c;
    }
};

// Writes an 8-bit RGBA PNG; deterministic (fixed zlib level, no timestamps). Throws on I/O failure.
void write_png(const std::string& path, const Pixels& img);

// Creates the parent folders of `path`.
void make_parent_dirs(const std::string& path);

// Reads an 8-bit non-interlaced PNG (grey, RGB, RGBA or paletted) into RGBA. Throws on error.
Pixels read_png(const std::string& path);

// Writes a GIF89a still image. Every colour of `img` must be fully opaque or fully clear and
// there may be at most 255 distinct opaque colours; clear pixels use the transparent index.
void write_gif(const std::string& path, const Pixels& img);

// Writes a one-image ICO holding a 32-bit BMP with alpha (the form SDL_image reads).
void write_ico(const std::string& path, const Pixels& img);

// Writes bytes to `path`, creating folders. Throws on I/O failure.
void write_file(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace assetgen
