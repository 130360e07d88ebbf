// The ICO writer: one 32-bit image with its mask; and the file writer both writers use.
#include <fstream>
#include <stdexcept>

#include "bytes.h"
#include "image_io.h"

namespace assetgen {

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Must come first, because opening an output stream does not create missing folders.
    make_parent_dirs(path);
    std::ofstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + path);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

void write_ico(const std::string& path, const Pixels& img) {
    if (img.w > 256 || img.h > 256) throw std::runtime_error("icon too large");
    // Mask rows hold one bit per pixel, padded to 4 bytes: 32 pixels take 4 bytes, 48 take 8.
    const int mask_stride = ((img.w + 31) / 32) * 4;
    // Header, colours and mask together; a 32 x 32 icon gives 40 + 4096 + 128 = 4264 bytes.
    const uint32_t bmp_size = 40 + uint32_t(img.w) * img.h * 4 + uint32_t(mask_stride) * img.h;
    std::vector<unsigned char> o;
    put_le16(o, 0);
    put_le16(o, 1);  // icon
    put_le16(o, 1);  // one image
    // The size field is one byte, and the format reads 0 as 256.
    o.push_back(img.w == 256 ? 0 : img.w);
    o.push_back(img.h == 256 ? 0 : img.h);
    o.push_back(0);  // no palette
    o.push_back(0);
    put_le16(o, 1);   // planes
    put_le16(o, 32);  // bits per pixel
    put_le32(o, bmp_size);
    // The 6-byte file header plus one 16-byte directory entry.
    put_le32(o, 22);  // offset of the bitmap
    put_le32(o, 40);
    put_le32(o, img.w);
    put_le32(o, img.h * 2);  // colour rows plus mask rows
    put_le16(o, 1);
    put_le16(o, 32);
    put_le32(o, 0);  // BI_RGB
    put_le32(o, 0);
    put_le32(o, 0);
    put_le32(o, 0);
    put_le32(o, 0);
    put_le32(o, 0);
    // Bitmap rows run from bottom to top, with bytes in blue, green, red, alpha order.
    for (int y = img.h - 1; y >= 0; --y)
        for (int x = 0; x < img.w; ++x) {
            uint32_t c = img.at(x, y);
            o.push_back((c >> 8) & 0xFF);
            o.push_back((c >> 16) & 0xFF);
            o.push_back((c >> 24) & 0xFF);
            o.push_back(c & 0xFF);
        }
    // The mask uses the same row order; a set bit marks a fully clear pixel, leftmost pixel in the
    // highest bit.
    for (int y = img.h - 1; y >= 0; --y) {
        std::vector<unsigned char> row(size_t(mask_stride), 0);
        for (int x = 0; x < img.w; ++x)
            if ((img.at(x, y) & 0xFF) == 0) row[size_t(x / 8)] |= 0x80 >> (x % 8);
        o.insert(o.end(), row.begin(), row.end());
    }
    write_file(path, o);
}

}  // namespace assetgen
