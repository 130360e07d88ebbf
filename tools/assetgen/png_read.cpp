// A PNG reader for the review sheet (the images the generator itself wrote).
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "image_io.h"

namespace assetgen {
namespace {
// PNG stores its numbers high byte first. The bytes are widened to uint32_t before shifting, since
// a set top bit would not fit a signed int.
uint32_t get_be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
}  // namespace

Pixels read_png(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)),
                                 std::istreambuf_iterator<char>());
    // The size test comes first so that the signature letters can be indexed; the signature takes
    // eight bytes, hence the start at 8.
    if (d.size() < 8 || d[1] != 'P' || d[2] != 'N' || d[3] != 'G')
        throw std::runtime_error("not a png: " + path);
    size_t p = 8;
    int w = 0, h = 0, depth = 0, type = 0, interlace = 0;
    std::vector<unsigned char> z, plte, trns;
    while (p + 8 <= d.size()) {
        uint32_t len = get_be32(&d[p]);
        std::string t(reinterpret_cast<const char*>(&d[p + 4]), 4);
        // A chunk is length, type, body and checksum, so 12 bytes surround the body. One that runs
        // past the end stops the scan, and the later checks judge what was gathered.
        if (p + 12 + len > d.size()) break;
        const unsigned char* body = &d[p + 8];
        if (t == "IHDR") {
            w = int(get_be32(body));
            h = int(get_be32(body + 4));
            depth = body[8];
            type = body[9];
            interlace = body[12];
        } else if (t == "IDAT") {
            // Several IDAT chunks carry one zlib stream, so they are joined before inflating.
            z.insert(z.end(), body, body + len);
        } else if (t == "PLTE") {
            plte.assign(body, body + len);
        } else if (t == "tRNS") {
            trns.assign(body, body + len);
        } else if (t == "IEND") {
            break;
        }
        p += 12 + len;
    }
    // Bytes per pixel at depth 8; 0 marks an unknown colour type, rejected below.
    int chans = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : type == 6 ? 4 : 0;
    if (w <= 0 || h <= 0 || depth != 8 || chans == 0 || interlace != 0)
        throw std::runtime_error("unsupported png: " + path);
    const size_t stride = size_t(w) * chans;
    // Each row has a filter byte in front: 10 RGBA pixels give a stride of 40 and 41 bytes per
    // row.
    std::vector<unsigned char> raw((stride + 1) * h);
    uLongf rawlen = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawlen, z.data(), static_cast<uLong>(z.size())) != Z_OK ||
        rawlen != raw.size())
        throw std::runtime_error("bad png data: " + path);
    // The row above the first counts as zeros, which the filters rely on.
    std::vector<unsigned char> cur(stride), prev(stride, 0);
    Pixels img(w, h);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = &raw[y * (stride + 1)];
        int filter = row[0];
        for (size_t i = 0; i < stride; ++i) {
            // Neighbours are the same channel of the pixel to the left (a), above (b) and above
            // left (c), zero beyond the left edge.
            int a = i >= size_t(chans) ? cur[i - chans] : 0;
            int b = prev[i];
            int c = i >= size_t(chans) ? prev[i - chans] : 0;
            int x = row[1 + i], v = x;
            if (filter == 1)
                v = x + a;
            else if (filter == 2)
                v = x + b;
            else if (filter == 3)
                v = x + (a + b) / 2;
            else if (filter == 4) {
                // Paeth picks the neighbour nearest a + b - c, ties going to a, then b. With a=10,
                // b=20, c=12 the estimate is 18, the distances 8, 2 and 6, so b is added.
                int pp = a + b - c, pa = std::abs(pp - a), pb = std::abs(pp - b),
                    pc = std::abs(pp - c);
                v = x + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
            }
            // Sums wrap modulo 256: 250 + 10 stores 4.
            cur[i] = static_cast<unsigned char>(v & 0xFF);
        }
        for (int x = 0; x < w; ++x) {
            const unsigned char* s = &cur[size_t(x) * chans];
            uint32_t r, g, b, a = 255;
            if (type == 3) {
                size_t k = s[0];
                // An index past the palette gives black, and one past tRNS stays opaque.
                r = k * 3 + 2 < plte.size() ? plte[k * 3] : 0;
                g = k * 3 + 2 < plte.size() ? plte[k * 3 + 1] : 0;
                b = k * 3 + 2 < plte.size() ? plte[k * 3 + 2] : 0;
                if (k < trns.size()) a = trns[k];
            } else if (chans <= 2) {
                r = g = b = s[0];
                if (chans == 2) a = s[1];
            } else {
                r = s[0];
                g = s[1];
                b = s[2];
                if (chans == 4) a = s[3];
            }
            img.at(x, y) = (r << 24) | (g << 16) | (b << 8) | a;
        }
        // The finished row becomes the reference for the next; the old one is overwritten before
        // being read.
        std::swap(cur, prev);
    }
    return img;
}

}  // namespace assetgen
