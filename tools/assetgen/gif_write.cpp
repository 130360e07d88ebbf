// The GIF writer: one palette, LZW-packed frames.
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "bytes.h"
#include "image_io.h"

namespace assetgen {
namespace {
// Packs variable-width LZW codes least-significant bit first, as GIF wants.
struct BitWriter {
    std::vector<unsigned char> bytes;
    uint32_t acc = 0;
    int nbits = 0;
    void put(unsigned code, int width) {
        acc |= uint32_t(code) << nbits;
        nbits += width;
        while (nbits >= 8) {
            bytes.push_back(acc & 0xFF);
            acc >>= 8;
            nbits -= 8;
        }
    }
    void flush() {
        if (nbits > 0) bytes.push_back(acc & 0xFF);
        acc = 0;
        nbits = 0;
    }
};

std::vector<unsigned char> lzw_encode(const std::vector<unsigned char>& idx, int min_code) {
    const unsigned clear = 1u << min_code, stop = clear + 1;
    BitWriter bw;
    std::unordered_map<uint32_t, unsigned> dict;
    unsigned next = stop + 1;
    int width = min_code + 1;
    bw.put(clear, width);
    if (idx.empty()) {
        bw.put(stop, width);
        bw.flush();
        return bw.bytes;
    }
    unsigned prefix = idx[0];
    for (size_t i = 1; i < idx.size(); ++i) {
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
            dict.clear();
            next = stop + 1;
            width = min_code + 1;
        } else if (next > (1u << width)) {
            ++width;  // the decoder widens one code after it added the entry
        }
        prefix = idx[i];
    }
    bw.put(prefix, width);
    bw.put(stop, width);
    bw.flush();
    return bw.bytes;
}
}  // namespace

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
            if (pal.size() >= 256) throw std::runtime_error("too many colours for gif: " + path);
            it = lookup.emplace(c, static_cast<unsigned char>(pal.size())).first;
            pal.push_back(c);
        }
        idx[i] = it->second;
    }
    int bits = 1;
    while ((1u << bits) < pal.size()) ++bits;
    pal.resize(size_t(1) << bits, 0x000000FF);

    std::vector<unsigned char> o = {'G', 'I', 'F', '8', '9', 'a'};
    put_le16(o, img.w);
    put_le16(o, img.h);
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
    int min_code = bits < 2 ? 2 : bits;
    o.push_back(static_cast<unsigned char>(min_code));
    auto data = lzw_encode(idx, min_code);
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = std::min<size_t>(255, data.size() - i);
        o.push_back(static_cast<unsigned char>(n));
        o.insert(o.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    o.push_back(0);     // block terminator
    o.push_back(0x3B);  // trailer
    write_file(path, o);
}

}  // namespace assetgen
