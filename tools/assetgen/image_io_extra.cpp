// GIF and ICO writers, and a PNG reader for the review sheet.
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "image_io.h"

namespace assetgen {
namespace {
// Keeps only the low 16 bits, low byte first: 256 is stored as 00 01.
void put_le16(std::vector<unsigned char>& o, unsigned v) {
    o.push_back(v & 0xFF);
    o.push_back((v >> 8) & 0xFF);
}
void put_le32(std::vector<unsigned char>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back((v >> (8 * i)) & 0xFF);
}
// Reads four bytes without a length check, so the caller must know they are there.
uint32_t get_be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Packs variable-width LZW codes least-significant bit first, as GIF wants.
struct BitWriter {
    std::vector<unsigned char> bytes;
    uint32_t acc = 0;
    int nbits = 0;
    // New codes go above the bits still waiting. Fewer than 8 bits remain between calls and codes
    // here are at most 12 wide, so acc cannot overflow. Codes 4, 1 and 5 at width 3 make 0x14C:
    // byte 0x4C goes out and one bit stays.
    void put(unsigned code, int width) {
        acc |= uint32_t(code) << nbits;
        nbits += width;
        while (nbits >= 8) {
            bytes.push_back(acc & 0xFF);
            acc >>= 8;
            nbits -= 8;
        }
    }
    // Pads the last partial byte with zero bits. Call it once after the final code, as a later
    // code would no longer follow on directly.
    void flush() {
        if (nbits > 0) bytes.push_back(acc & 0xFF);
        acc = 0;
        nbits = 0;
    }
};

std::vector<unsigned char> lzw_encode(const std::vector<unsigned char>& idx, int min_code) {
    // The two control codes sit just above the colour indices: for min_code 2 they are 4 and 5,
    // and the first dictionary entry is 6.
    const unsigned clear = 1u << min_code, stop = clear + 1;
    BitWriter bw;
    std::unordered_map<uint32_t, unsigned> dict;
    unsigned next = stop + 1;
    // One bit more than the indices need, so that the control codes fit.
    int width = min_code + 1;
    bw.put(clear, width);
    if (idx.empty()) {
        bw.put(stop, width);
        bw.flush();
        return bw.bytes;
    }
    // prefix is the code for the run matched so far and not yet written. Indices 1, 1, 1, 1 with
    // min_code 2 give the codes 4, 1, 6, 1, 5, where 6 stands for the pair 1, 1.
    unsigned prefix = idx[0];
    for (size_t i = 1; i < idx.size(); ++i) {
        // The index fills the low 8 bits and the prefix stays below 4096, so different pairs
        // cannot share a key.
        uint32_t key = (uint32_t(prefix) << 8) | idx[i];
        auto it = dict.find(key);
        if (it != dict.end()) {
            prefix = it->second;
            continue;
        }
        bw.put(prefix, width);
        dict[key] = next++;
        if (next == 4096) {
            // Table full: start over rather than rely on decoders freezing the table.
            bw.put(clear, width);
            // Dictionary, next code and width must be reset together, after the clear code has
            // gone out at the old width.
            dict.clear();
            next = stop + 1;
            width = min_code + 1;
        } else if (next > (1u << width)) {
            // At width 3 this happens when next reaches 9, that is once code 8, the first to need
            // 4 bits, has been assigned.
            ++width;  // the decoder widens one code after it added the entry
        }
        prefix = idx[i];
    }
    // The last run is still pending when the input ends and must precede the stop code.
    bw.put(prefix, width);
    bw.put(stop, width);
    bw.flush();
    return bw.bytes;
}
}  // namespace

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    make_parent_dirs(path);
    std::ofstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + path);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

void write_gif(const std::string& path, const Pixels& img) {
    // Index 0 is the transparent colour; opaque colours follow in order of first use,
    // which is deterministic for a given image.
    std::vector<uint32_t> pal = {0x000000FF};
    std::map<uint32_t, unsigned char> lookup;
    std::vector<unsigned char> idx(img.px.size());
    for (size_t i = 0; i < img.px.size(); ++i) {
        uint32_t c = img.px[i];
        if ((c & 0xFF) == 0) {
            idx[i] = 0;
            continue;
        }
        if ((c & 0xFF) != 0xFF)
            throw std::runtime_error("gif needs opaque or clear pixels: " + path);
        auto it = lookup.find(c);
        if (it == lookup.end()) {
            // The limit of 256 counts the transparent entry, which leaves 255 for opaque colours.
            if (pal.size() >= 256) throw std::runtime_error("too many colours for gif: " + path);
            // The palette size is the new colour's index, so it has to be read before the colour
            // is appended.
            it = lookup.emplace(c, static_cast<unsigned char>(pal.size())).first;
            pal.push_back(c);
        }
        idx[i] = it->second;
    }
    // Smallest bit count that covers the palette: 5 entries need 3 bits and are then padded to 8.
    int bits = 1;
    while ((1u << bits) < pal.size()) ++bits;
    // The header can only state the table size as a power of two, so the table must be filled up
    // to it.
    pal.resize(size_t(1) << bits, 0x000000FF);

    std::vector<unsigned char> o = {'G', 'I', 'F', '8', '9', 'a'};
    put_le16(o, img.w);
    put_le16(o, img.h);
    // The low three bits store the table size as bits - 1; for 3 bits the byte is 0xA2.
    o.push_back(0x80 | ((bits - 1) << 4) | (bits - 1));  // global colour table
    o.push_back(0);                                      // background index
    o.push_back(0);                                      // aspect
    for (uint32_t c : pal) {
        o.push_back((c >> 24) & 0xFF);
        o.push_back((c >> 16) & 0xFF);
        o.push_back((c >> 8) & 0xFF);
    }
    // Graphic control extension: index 0 transparent.
    o.insert(o.end(), {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00});
    o.push_back(0x2C);
    put_le16(o, 0);
    put_le16(o, 0);
    put_le16(o, img.w);
    put_le16(o, img.h);
    o.push_back(0);  // no local table, not interlaced
    // GIF allows no code size below 2, even for a two-colour table.
    int min_code = bits < 2 ? 2 : bits;
    o.push_back(static_cast<unsigned char>(min_code));
    auto data = lzw_encode(idx, min_code);
    // Image data is cut into blocks with a length byte in front: 600 bytes become 255, 255 and 90.
    // No empty block is written here, since a zero length ends the data.
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = std::min<size_t>(255, data.size() - i);
        o.push_back(static_cast<unsigned char>(n));
        o.insert(o.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    o.push_back(0);     // block terminator
    o.push_back(0x3B);  // trailer
    write_file(path, o);
}

void write_ico(const std::string& path, const Pixels& img) {
    if (img.w > 256 || img.h > 256) throw std::runtime_error("icon too large");
    // Rounds the one-bit mask row up to whole 32-bit words: 33 pixels need 8 bytes.
    const int mask_stride = ((img.w + 31) / 32) * 4;
    const uint32_t bmp_size = 40 + uint32_t(img.w) * img.h * 4 + uint32_t(mask_stride) * img.h;
    std::vector<unsigned char> o;
    put_le16(o, 0);
    put_le16(o, 1);  // icon
    put_le16(o, 1);  // one image
    o.push_back(img.w == 256 ? 0 : img.w);
    o.push_back(img.h == 256 ? 0 : img.h);
    o.push_back(0);  // no palette
    o.push_back(0);
    put_le16(o, 1);   // planes
    put_le16(o, 32);  // bits per pixel
    put_le32(o, bmp_size);
    put_le32(o, 22);  // offset of the bitmap
    put_le32(o, 40);
    put_le32(o, img.w);
    // The bitmap header counts both pictures stacked, while the directory entry above holds the
    // plain height.
    put_le32(o, img.h * 2);  // colour rows plus mask rows
    put_le16(o, 1);
    put_le16(o, 32);
    put_le32(o, 0);  // BI_RGB
    put_le32(o, 0);
    put_le32(o, 0);
    put_le32(o, 0);
    put_le32(o, 0);
    put_le32(o, 0);
    for (int y = img.h - 1; y >= 0; --y)
        for (int x = 0; x < img.w; ++x) {
            uint32_t c = img.at(x, y);
            o.push_back((c >> 8) & 0xFF);
            o.push_back((c >> 16) & 0xFF);
            o.push_back((c >> 24) & 0xFF);
            o.push_back(c & 0xFF);
        }
    // Only alpha 0 sets a mask bit; partly clear pixels are carried by the alpha byte alone.
    for (int y = img.h - 1; y >= 0; --y) {
        std::vector<unsigned char> row(size_t(mask_stride), 0);
        for (int x = 0; x < img.w; ++x)
            if ((img.at(x, y) & 0xFF) == 0) row[size_t(x / 8)] |= 0x80 >> (x % 8);
        o.insert(o.end(), row.begin(), row.end());
    }
    write_file(path, o);
}

Pixels read_png(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)),
                                 std::istreambuf_iterator<char>());
    if (d.size() < 8 || d[1] != 'P' || d[2] != 'N' || d[3] != 'G')
        throw std::runtime_error("not a png: " + path);
    size_t p = 8;
    int w = 0, h = 0, depth = 0, type = 0, interlace = 0;
    std::vector<unsigned char> z, plte, trns;
    while (p + 8 <= d.size()) {
        // A chunk is length, type, data and checksum, so it takes 12 bytes besides its data.
        uint32_t len = get_be32(&d[p]);
        std::string t(reinterpret_cast<const char*>(&d[p + 4]), 4);
        // A chunk that runs past the end stops the scan; a missing header or missing pixel data is
        // then rejected by the checks below.
        if (p + 12 + len > d.size()) break;
        const unsigned char* body = &d[p + 8];
        if (t == "IHDR") {
            w = int(get_be32(body));
            h = int(get_be32(body + 4));
            depth = body[8];
            type = body[9];
            interlace = body[12];
        } else if (t == "IDAT") {
            // The pixel data may be split over several chunks that form one zlib stream, so they
            // are joined before unpacking.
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
    // Bytes per pixel for each PNG colour type; an unknown type gives 0 and is refused below.
    int chans = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : type == 6 ? 4 : 0;
    if (w <= 0 || h <= 0 || depth != 8 || chans == 0 || interlace != 0)
        throw std::runtime_error("unsupported png: " + path);
    const size_t stride = size_t(w) * chans;
    // Each row has a filter byte in front: 2 x 2 RGB pixels unpack to (6 + 1) * 2 = 14 bytes, and
    // any other length is an error.
    std::vector<unsigned char> raw((stride + 1) * h);
    uLongf rawlen = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawlen, z.data(), static_cast<uLong>(z.size())) != Z_OK ||
        rawlen != raw.size())
        throw std::runtime_error("bad png data: " + path);
    // The row above the first one counts as zeros, which the filters rely on.
    std::vector<unsigned char> cur(stride), prev(stride, 0);
    Pixels img(w, h);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = &raw[y * (stride + 1)];
        int filter = row[0];
        for (size_t i = 0; i < stride; ++i) {
            // Neighbours of this byte in the same channel: a is to the left, b above and c above
            // left. Those left of the row's start count as 0.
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
                // The Paeth filter picks the neighbour closest to a + b - c. For 10, 20 and 12 the
                // estimate is 18, so b is used; ties go to a, then b.
                int pp = a + b - c, pa = std::abs(pp - a), pb = std::abs(pp - b),
                    pc = std::abs(pp - c);
                v = x + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
            }
            // Filter sums wrap at 256: 250 + 10 is stored as 4.
            cur[i] = static_cast<unsigned char>(v & 0xFF);
        }
        for (int x = 0; x < w; ++x) {
            const unsigned char* s = &cur[size_t(x) * chans];
            uint32_t r, g, b, a = 255;
            if (type == 3) {
                size_t k = s[0];
                // An index beyond the palette gives black instead of reading past its end.
                r = k * 3 + 2 < plte.size() ? plte[k * 3] : 0;
                g = k * 3 + 2 < plte.size() ? plte[k * 3 + 1] : 0;
                b = k * 3 + 2 < plte.size() ? plte[k * 3 + 2] : 0;
                // The transparency list may be shorter than the palette; the remaining entries
                // stay opaque.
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
        // The finished row becomes the one above for the next round. This has to wait until its
        // pixels have been read from cur.
        std::swap(cur, prev);
    }
    return img;
}

}  // namespace assetgen
