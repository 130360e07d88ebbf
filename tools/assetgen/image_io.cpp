/*
 * Encodes a Pixels buffer as an RGBA PNG. write_png puts a filter byte before each row, compresses
 * all rows as one zlib stream and wraps the result in chunks. The output file is opened only after
 * that, so a compression failure leaves an existing file as it was.
 */
#include "image_io.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace assetgen {
namespace {
void put_u32(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back((v >> 24) & 0xFF);
    out.push_back((v >> 16) & 0xFF);
    out.push_back((v >> 8) & 0xFF);
    out.push_back(v & 0xFF);
}

void chunk(std::vector<unsigned char>& out, const char* type,
           const std::vector<unsigned char>& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    // Type and data are joined because the checksum covers both, but not the length in front.
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_u32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}
}  // namespace

void make_parent_dirs(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, and there is no folder to create.
    if (!parent.empty()) std::filesystem::create_directories(parent);
}

void write_png(const std::string& path, const Pixels& img) {
    std::vector<unsigned char> raw;
    // Four bytes per pixel plus the filter byte: a row 32 pixels wide takes 129.
    raw.reserve(size_t(img.h) * (size_t(img.w) * 4 + 1));
    for (int y = 0; y < img.h; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < img.w; ++x) {
            uint32_t c = img.at(x, y);
            raw.push_back((c >> 24) & 0xFF);
            raw.push_back((c >> 16) & 0xFF);
            raw.push_back((c >> 8) & 0xFF);
            raw.push_back(c & 0xFF);
        }
    }
    // Worst-case size for the buffer; compress2 then replaces zlen with the real length.
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> z(zlen);
    if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw std::runtime_error("zlib failed for " + path);
    // Drops the unused tail, which would otherwise end up in the IDAT chunk.
    z.resize(zlen);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    put_u32(ihdr, static_cast<uint32_t>(img.w));
    put_u32(ihdr, static_cast<uint32_t>(img.h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});

    make_parent_dirs(path);
    std::ofstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + path);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace assetgen
